#include "dsp/GainAdjuster.h"

#include <algorithm>
#include <cstring>
#include <xmmintrin.h>

namespace {
const float cMinRatio = 0.1f;
} // namespace

GainAdjuster::GainAdjuster(wave::Environment* environment)
    : Filter(environment, 0), gain(environment, 1.0f) {
    gain.setLimits(-1.0f, 1.0f, 0.0f);
}

void GainAdjuster::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    if ((flags & wave::cMuteCall) || !out)
        return;
    const float* x = (in ? in : environment->getSilentBlock())->getData();
    float* y = out->getData();
    n = std::clamp(n, 0, out->getSize());
    if (!levelA || !levelB) {
        if (x != y)
            std::memcpy(y, x, sizeof(float) * size_t(n));
        return;
    }
    const wave::Block* blockA = levelA->pull(n, flags);
    const wave::Block* blockB = levelB->pull(n, flags);
    const float* a = (blockA ? blockA : environment->getSilentBlock())->getData();
    const float* b = (blockB ? blockB : environment->getSilentBlock())->getData();
    bool constant = false;
    const float* g = gain.getInterpolatedBlock(n, flags, constant)->getData();
    // Four samples at a time, each computed as the scalar form below computes it.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), minimum = _mm_set1_ps(cMinRatio);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 vb = _mm_loadu_ps(b + i);
        __m128 q = _mm_div_ps(_mm_loadu_ps(a + i), vb);
        // min(one, q) hands on a NaN q (the second operand), which max then turns into the
        // minimum; at 0.1 and at 1 both forms give the bound itself.
        __m128 limited = _mm_max_ps(_mm_min_ps(one, q), minimum);
        __m128 positive = _mm_cmpgt_ps(vb, zero);
        __m128 ratio = _mm_or_ps(_mm_and_ps(positive, limited), _mm_andnot_ps(positive, one));
        __m128 y4 = _mm_mul_ps(_mm_mul_ps(ratio, _mm_loadu_ps(x + i)), _mm_loadu_ps(g + i));
        _mm_storeu_ps(y + i, y4);
    }
    for (; i < n; ++i) {
        float ratio = 1.0f;
        if (b[i] > 0.0f) {
            float q = a[i] / b[i];
            ratio = q >= cMinRatio ? (q < 1.0f ? q : 1.0f) : cMinRatio; // NaN gives the minimum
        }
        y[i] = ratio * x[i] * g[i];
    }
}
