#pragma once

#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"

// A two-pole low-pass (a state-variable filter with damping 2); with rectify on it follows the
// envelope of its input.
class SignalSmoother : public wave::Filter, public PropertyOwner {
public:
    explicit SignalSmoother(wave::Environment* environment);

    void resetState() override;
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;
    void propertyChange(const AbstractProperty* property) override;
    // Computes the coefficient from the frequency and the sample rate of this moment.
    void updateFrequency();

    float getCoefficient() const { return coefficient; }

    Property<float> frequency; // Hz
    Property<int> rectify;     // 1: the absolute value of the input is smoothed

private:
    float band = 0.0f;
    float coefficient = 0.0f;
    float low = 0.0f;
};
