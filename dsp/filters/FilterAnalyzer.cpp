#include "dsp/filters/FilterAnalyzer.h"

#include <xmmintrin.h>

FilterAnalyzer::FilterAnalyzer(wave::Environment* environment)
    : wave::Filter(environment, 0), time(nullptr, 20.0f), threshold(this, 0.005f),
      inverseThreshold(1.0f / 0.005f) {
    enableResetNotifications();
}

void FilterAnalyzer::propertyChange(const AbstractProperty* property) {
    if (property == &threshold)
        inverseThreshold = 1.0f / threshold.get();
}

void FilterAnalyzer::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    float coefficient = 1000.0f / (time.get() * environment->getSampleRate());
    // A time shorter than a sample would overshoot; the follower then just takes the input.
    if (!(coefficient <= 1.0f))
        coefficient = 1.0f;
    else if (coefficient < 0.0f)
        coefficient = 0.0f;
    const float* x = in ? in->getData() : environment->getSilentBlock()->getData();
    float* y = out->getData();
    const float limit = threshold.get();
    float l = level;
    // The follower's chain alone first, then its outputs mapped four at a time.
    for (int i = 0; i < n; ++i) {
        l = l + (x[i] - l) * coefficient;
        y[i] = l;
    }
    level = l;
    const __m128 vLimit = _mm_set1_ps(limit), vInverse = _mm_set1_ps(inverseThreshold),
                 one = _mm_set1_ps(1.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(y + i);
        const __m128 reached = _mm_cmpge_ps(v, vLimit); // false for NaN, as below
        _mm_storeu_ps(y + i, _mm_or_ps(_mm_and_ps(reached, one),
                                       _mm_andnot_ps(reached, _mm_mul_ps(v, vInverse))));
    }
    for (; i < n; ++i)
        y[i] = y[i] >= limit ? 1.0f : y[i] * inverseThreshold;
    setConstant(false);
}
