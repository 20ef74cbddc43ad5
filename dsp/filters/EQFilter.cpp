#include "dsp/filters/EQFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

EQFilter::EQFilter(wave::Environment* environment)
    : wave::Filter(environment, 0), frequency(environment, 1000.0f), bandwidth(environment, 1.0f),
      gain(environment, 10.0f), filterType(nullptr, cLowShelf) {
    frequency.getParameter().setLimits(5.0f, 20000.0f, 0.0f);
    bandwidth.getParameter().setLimits(0.01f, 20.0f, 0.0f);
    gain.getParameter().setLimits(-36.0f, 36.0f, 0.0f);
}

void EQFilter::calculateCoefficients(float freq, float bw, float dB) {
    const float pi = std::numbers::pi_v<float>;
    w0 = 2.0f * pi * std::clamp(freq, 16.0f, 10000.0f) / environment->getSampleRate();
    alpha = std::sin(w0 * bw * 0.5f);
    const float cosW0 = std::cos(w0);
    const int32_t type = filterType;
    if (type >= cLowPass && type <= cNotch) {
        A = std::pow(10.0f, dB * 0.025f);
        a0 = 1.0f + alpha;
        a1 = -2.0f * cosW0;
        a2 = 1.0f - alpha;
    }
    switch (type) {
    case cLowPass:
        b0 = (1.0f - cosW0) / 2.0f;
        b1 = 1.0f - cosW0;
        b2 = b0;
        break;
    case cHighPass:
        b0 = (1.0f + cosW0) / 2.0f;
        b1 = -(1.0f + cosW0);
        b2 = b0;
        break;
    case cBandPass:
        b0 = bw * alpha;
        b1 = 0.0f;
        b2 = -bw * alpha;
        break;
    case cNotch:
        b0 = 1.0f;
        b1 = -2.0f * cosW0;
        b2 = 1.0f;
        break;
    case cPeak:
        A = std::sqrt(std::pow(10.0f, dB * 0.05f));
        b0 = 1.0f + alpha * A;
        b1 = -2.0f * cosW0;
        b2 = 1.0f - alpha * A;
        a0 = 1.0f + alpha / A;
        a1 = -2.0f * cosW0;
        a2 = 1.0f - alpha / A;
        break;
    case cLowShelf:
    case cHighShelf: {
        A = std::sqrt(std::pow(10.0f, dB * 0.05f));
        const float s = type == cLowShelf ? 1.0f : -1.0f; // the high shelf mirrors the cosine terms
        const float rootTerm = 2.0f * std::sqrt(A) * alpha;
        b0 = A * ((A + 1.0f) - s * (A - 1.0f) * cosW0 + rootTerm);
        b1 = s * 2.0f * A * ((A - 1.0f) - s * (A + 1.0f) * cosW0);
        b2 = A * ((A + 1.0f) - s * (A - 1.0f) * cosW0 - rootTerm);
        a0 = (A + 1.0f) + s * (A - 1.0f) * cosW0 + rootTerm;
        a1 = -s * 2.0f * ((A - 1.0f) + s * (A + 1.0f) * cosW0);
        a2 = (A + 1.0f) + s * (A - 1.0f) * cosW0 - rootTerm;
        break;
    }
    default:
        break;
    }
}

void EQFilter::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    const float* f = frequency.getOutput()->pull(n, flags)->getData();
    const float* b = bandwidth.getOutput()->pull(n, flags)->getData();
    const float* g = gain.getOutput()->pull(n, flags)->getData();
    const float* x = in ? in->getData() : environment->getSilentBlock()->getData();
    float* y = out->getData();
    for (int i = 0; i < n; ++i) {
        calculateCoefficients(f[i], b[i], g[i]);
        float v = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        // The limit also keeps the recursion bounded; NaN comes out at the lower limit.
        v = !(v >= -1.0f) ? -1.0f : (v < 1.0f ? v : 1.0f);
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = v;
        y[i] = v;
    }
}
