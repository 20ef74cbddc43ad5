/*
 * Three two-output units that pull their input signals one block at a time and either compute new
 * samples into the given blocks or hand an input block straight on. Inputs are read through one
 * helper, so an unconnected input counts as silence. A mute call returns before the outputs are
 * touched; otherwise each path also states whether its outputs are constant.
 */
#include "dsp/StereoUtilities.h"

#include "dsp/kernels/VectorKernels.h"

#include <cfloat>
#include <cmath>

namespace {

// The producer's current block after pulling it; silence for a missing producer or block.
const wave::Block* pulled(wave::Producer* producer, wave::Environment* environment, int n,
                          int flags, bool* constant = nullptr) {
    const wave::Block* block = producer ? producer->pull(n, flags) : nullptr;
    // Asked after the pull, so that the answer belongs to the block just returned. Silence holds
    // one value throughout and therefore counts as constant.
    if (constant)
        *constant = !block || producer->isConstant();
    return block ? block : environment->getSilentBlock();
}

} // namespace

LevelPanConverter::LevelPanConverter(wave::Environment* environment)
    : MultiProducer(environment, 2), level(environment, 1.0f), pan(environment, 0.0f) {
    level.getParameter().setLimits(0.0f, 100000.0f, 0.0f);
    // Within these limits neither 1 - max(pan, 0) nor 1 + min(pan, 0) can go below zero.
    pan.getParameter().setLimits(-1.0f, 1.0f, 0.0f);
}

void LevelPanConverter::produce(wave::Block* const* blocks, int n, int flags) {
    bool levelConstant = false, panConstant = false;
    const wave::Block* levelBlock =
        pulled(level.getOutput(), getEnvironment(), n, flags, &levelConstant);
    const wave::Block* panBlock = pulled(pan.getOutput(), getEnvironment(), n, flags, &panConstant);
    if (flags & wave::cMuteCall)
        return;
    // A constant block can be judged by its first sample. A pan that merely passes through zero at
    // sample 0 is not constant and takes the full computation.
    if (panConstant && std::fabs(panBlock->getData()[0]) <= FLT_EPSILON) {
        for (int i = 0; i < 2; ++i) {
            setCurrentBlock(i, levelBlock);
            setOutputConstant(i, levelConstant);
        }
        return;
    }
    vectorLevelPanVolumeFast(levelBlock->getData(), panBlock->getData(), blocks[0]->getData(),
                             blocks[1]->getData(), n);
    setOutputConstant(0, false);
    setOutputConstant(1, false);
}

StereoSpread::StereoSpread(wave::Environment* environment)
    : MultiProducer(environment, 2), spread(environment, 0.0f) {}

void StereoSpread::produce(wave::Block* const* blocks, int n, int flags) {
    const float* s = pulled(spread.getOutput(), getEnvironment(), n, flags)->getData();
    const float* left = pulled(leftInput, getEnvironment(), n, flags)->getData();
    const float* right = pulled(rightInput, getEnvironment(), n, flags)->getData();
    if (flags & wave::cMuteCall)
        return;
    float* out0 = blocks[0]->getData();
    float* out1 = blocks[1]->getData();
    for (int i = 0; i < n; ++i) {
        float side = (left[i] - right[i]) * 0.5f;
        float mid = left[i] - side;
        // With left 0.8 and right 0.2, side is 0.3 and mid 0.5. Spread 1.5 gives a mid gain of
        // 0.5, so the outputs are 0.25 + 0.45 = 0.7 and 0.25 - 0.45 = -0.2.
        float midGain = s[i] >= 1.0f ? 2.0f - s[i] : 1.0f;
        out0[i] = midGain * mid + s[i] * side;
        out1[i] = midGain * mid - s[i] * side;
    }
    setOutputConstant(0, false);
    setOutputConstant(1, false);
}

void MidSideConverter::produce(wave::Block* const* blocks, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    bool firstConstant = false, secondConstant = false;
    const wave::Block* first = pulled(firstInput, getEnvironment(), n, flags, &firstConstant);
    const wave::Block* second = pulled(secondInput, getEnvironment(), n, flags, &secondConstant);
    if (mode.get() == 0) {
        setCurrentBlock(0, first);
        setCurrentBlock(1, second);
        setOutputConstant(0, firstConstant);
        setOutputConstant(1, secondConstant);
        return;
    }
    const float* a = first->getData();
    const float* b = second->getData();
    float* out0 = blocks[0]->getData();
    float* out1 = blocks[1]->getData();
    if (mode.get() == 1) {
        for (int i = 0; i < n; ++i) {
            // The halving belongs to this direction only: 0.8 and 0.2 become mid 0.5 and side 0.3,
            // and the plain sum and difference below give 0.8 and 0.2 again.
            float side = (a[i] - b[i]) * 0.5f;
            out0[i] = a[i] - side;
            out1[i] = side;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            // Both results are taken before either is stored, so they stay right even if an output
            // shares its memory with an input.
            float sum = a[i] + b[i];
            float difference = a[i] - b[i];
            out0[i] = sum;
            out1[i] = difference;
        }
    }
    setOutputConstant(0, false);
    setOutputConstant(1, false);
}
