#pragma once

#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"

// A two-pole low-pass (a state-variable filter with damping 2); with rectify on it follows the
// envelope of its input.
//
// Smoothers may be joined into a group of up to four: the first one pulled then pulls the others'
// inputs too and computes all of them in one loop, each lane exactly as alone, so that their
// serial chains overlap. A member's input must not depend on another member's output.
class SignalSmoother : public wave::Filter, public PropertyOwner {
public:
    static constexpr int cMaxGroup = 4;

    explicit SignalSmoother(wave::Environment* environment);
    ~SignalSmoother() override;
    SignalSmoother(const SignalSmoother&) = delete;
    SignalSmoother& operator=(const SignalSmoother&) = delete;

    // Joins the smoothers (count up to cMaxGroup, all on one environment) into one group; they
    // leave any group they were in. A member that is destroyed leaves its group.
    static void group(SignalSmoother* const* members, int count);

    void resetState() override;
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;
    void propertyChange(const AbstractProperty* property) override;
    // Computes the coefficient from the frequency and the sample rate of this moment.
    void updateFrequency();

    float getCoefficient() const { return coefficient; }

    Property<float> frequency; // Hz
    Property<int> rectify;     // 1: the absolute value of the input is smoothed

private:
    void leaveGroup();
    // Filters this member and every other member not yet produced in this slice.
    void filterGroup(const float* x, float* y, int n, int flags);

    SignalSmoother* members[cMaxGroup] = {}; // the group, this one among them
    int memberCount = 0;
    float band = 0.0f;
    float coefficient = 0.0f;
    float low = 0.0f;
};
