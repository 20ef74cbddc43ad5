#include "dsp/GainAdjuster.h"

#include <algorithm>
#include <cstring>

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
    for (int i = 0; i < n; ++i) {
        float ratio = 1.0f;
        if (b[i] > 0.0f) {
            float q = a[i] / b[i];
            ratio = q >= cMinRatio ? (q < 1.0f ? q : 1.0f) : cMinRatio; // NaN gives the minimum
        }
        y[i] = ratio * x[i] * g[i];
    }
}
