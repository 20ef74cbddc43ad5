#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"

// An equaliser node after the Audio EQ Cookbook, with its own alpha; the coefficients follow every
// sample's frequency, bandwidth and gain. The output is limited to [-1, 1].
class EQFilter : public wave::Filter {
public:
    enum Type : int32_t {
        cLowPass = 0,
        cHighPass = 1,
        cBandPass = 2,
        cNotch = 3,
        cPeak = 4,
        cLowShelf = 5,
        cHighShelf = 6,
    };

    explicit EQFilter(wave::Environment* environment);

    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;
    // Another type leaves the coefficients as they are.
    void calculateCoefficients(float freq, float bandwidth, float gain);

    FloatParameterBus frequency; // Hz
    FloatParameterBus bandwidth;
    FloatParameterBus gain; // dB
    Property<int32_t> filterType;

private:
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float A = 1.0f, w0 = 0.0f, alpha = 0.0f;
    // Until a type is computed the node passes its input through.
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
};
