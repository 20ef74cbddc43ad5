/*
 * Sums a list of stereo sources, each scaled by its gain signal and a fixed pan, into two output
 * blocks. The first source that is not skipped overwrites the blocks and later ones add to them,
 * so they need no clearing beforehand. If every source is skipped, the silent block takes their
 * place.
 */
#include "dsp/UnisonMixer.h"

#include "dsp/kernels/VectorKernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

UnisonMixer::UnisonMixer(wave::Environment* environment, int reservedSources)
    : MultiProducer(environment, 2) {
    // A negative count must become 0 first, as converting it to size_t would ask for an enormous
    // capacity.
    sources.reserve(size_t(std::max(reservedSources, 0)));
}

void UnisonMixer::addSource(wave::Producer* gain, wave::Producer* left, wave::Producer* right,
                            float pan) {
    // Follows the field order of Source, not the parameter order; all three pointers have the same
    // type, so a mix-up would still compile.
    sources.push_back({left, right, gain, pan});
}

void UnisonMixer::produce(wave::Block* const* blocks, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    const wave::Block* silent = getEnvironment()->getSilentBlock();
    // A missing producer or block reads as constant silence.
    auto pulled = [&](wave::Producer* producer, bool& constant) {
        const wave::Block* block = producer ? producer->pull(n, flags) : nullptr;
        constant = !block || producer->isConstant();
        return block ? block->getData() : silent->getData();
    };
    float* out0 = blocks[0]->getData();
    float* out1 = blocks[1]->getData();
    bool written = false;
    for (const Source& source : sources) {
        bool leftConstant = false, rightConstant = false, gainConstant = false;
        const float* left = pulled(source.left, leftConstant);
        const float* right = pulled(source.right, rightConstant);
        if (leftConstant && rightConstant && std::fabs(left[0]) <= FLT_EPSILON &&
            std::fabs(right[0]) <= FLT_EPSILON)
            continue;
        const float* gain = pulled(source.gain, gainConstant);
        // A pan of -0.25 gives left 1 and right 0.75; the far side is lowered and the near side is
        // never raised.
        float leftGain = source.pan >= 0.0f ? 1.0f - source.pan : 1.0f;
        float rightGain = source.pan >= 0.0f ? 1.0f : 1.0f + source.pan;
        if (written) {
            vectorMul2MulSAddFast(gain, left, leftGain, out0, out0, n);
            vectorMul2MulSAddFast(gain, right, rightGain, out1, out1, n);
        } else {
            vectorMul2MulSFast(gain, left, leftGain, out0, n);
            vectorMul2MulSFast(gain, right, rightGain, out1, n);
            written = true;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!written)
            setCurrentBlock(i, silent);
        setOutputConstant(i, !written);
    }
}
