/*
 * Runs samples through one second-order recursive section. Each call to filter derives five
 * coefficients from the first frequency and peak values and uses them for the whole block. The
 * last two inputs and outputs are kept between calls, so consecutive blocks join without a break
 * and one instance can serve only one signal.
 */
#include "dsp/filters/BiQuadFilter.h"

#include "dsp/Curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void BiQuadFilter::calculateCoefficients(float freq, float peak, Coefficients& c) {
    float f = std::min(std::max(expFreqToFreq(freq), 16.0f), 10000.0f);
    float t = std::tan(f * std::numbers::pi_v<float> / environment->getSampleRate());
    float k = response.get() == GenericFilter::cHighPass ? t : 1.0f / t;
    // Above a peak of about 1.014 the damping term turns negative and the filter would run away.
    if (!(peak <= 1.0f))
        peak = peak > 1.0f ? 1.0f : 0.0f;
    // The damping factor falls from 1.4142135 at peak 0 to 0.02 at peak 1, so it stays positive.
    float a = (1.4142135f - 1.3942136f * peak) * k;
    float b = k * k;
    c.c0 = 1.0f / (a + b + 1.0f);
    c.c2 = c.c0;
    c.c4 = (1.0f - a + b) * c.c0;
    if (response.get() == GenericFilter::cHighPass) {
        c.c1 = -2.0f * c.c0;
        c.c3 = 2.0f * (b - 1.0f) * c.c0;
    } else {
        c.c1 = 2.0f * c.c0;
        c.c3 = 2.0f * (1.0f - b) * c.c0;
    }
}

void BiQuadFilter::filter(const float* in, float* out, const float* freq, const float* peak,
                          const float* peakMute, int n, bool) {
    if (n <= 0)
        return;
    Coefficients c;
    calculateCoefficients(freq[0], peakMute ? peak[0] * peakMute[0] : peak[0], c);
    for (int i = 0; i < n; ++i) {
        float x = in[i];
        float y = c.c0 * x + c.c1 * x1 + c.c2 * x2 - c.c3 * y1 - c.c4 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
}
