#pragma once

#include "dsp/filters/GenericFilter.h"

// A two-pole low-pass (Butterworth at peak 0) as a filter unit; the framework offers it beside the
// state-variable filter. Its coefficients follow the first sample of each call.
class BiQuadFilter : public GenericFilter::FilterUnit {
public:
    struct Coefficients {
        float c0, c1, c2, c3, c4;
    };

    explicit BiQuadFilter(wave::Environment* environment) : FilterUnit(environment) {}

    void filter(const float* in, float* out, const float* freq, const float* peak,
                const float* peakMute, int n, bool controlsConstant) override;
    bool isResponseSupported(GenericFilter::Response r) override {
        return r == GenericFilter::cLowPass;
    }
    bool isSlopeSupported(GenericFilter::Slope s) override {
        return s == GenericFilter::cSlope12dB;
    }
    // freq in log2 Hz, limited to 16 .. 10000 Hz.
    void calculateCoefficients(float freq, float peak, Coefficients& c);

private:
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
