/*
 * Combines the blocks of several producers into one: by a chosen operation with a gain per input,
 * as a crossfade of two, or as a sum with fixed gains. A produce call pulls its inputs for n
 * samples and folds them into the output block one after another, so the order of the inputs
 * matters for difference and ratio. Both sums go through BlockSum, which names the block to hand
 * on; the other paths write into the given block or switch to the silent one. Mute calls pull no
 * input.
 */
#include "dsp/modulation/Mixer.h"

#include "dsp/kernels/VectorKernels.h"
#include "dsp/modulation/BlockSum.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const float cEpsilon = FLT_EPSILON;

// |first| / |gain × input| limited to 0 .. 1; 0 where the divisor is 0 (and where the quotient is
// not a number).
void divideLimited(const float* gain, const float* in, float* out, int n) {
    // out holds the dividend on entry and the quotient on return. With out 0.3, gain 0.5 and input
    // -1.2 the divisor is 0.6 and the result 0.5; with out 0.9 the quotient 1.5 is cut to 1.
    for (int i = 0; i < n; ++i) {
        float divisor = std::fabs(gain[i] * in[i]);
        float q = divisor != 0.0f ? out[i] / divisor : 0.0f;
        out[i] = q > 0.0f ? (q < 1.0f ? q : 1.0f) : 0.0f;
    }
}

} // namespace

// The count starts at 0 and is assigned in the body, when the inputs vector exists, so that
// propertyChange can fill it. EffectMixer's constructor relies on both inputs being there
// afterwards.
Mixer::Mixer(wave::Environment* environment, int numInputs)
    : Source(environment, 0), numberOfInputs(this, 0), mode(nullptr, cSum) {
    numberOfInputs = std::max(numInputs, 0);
}

Mixer::~Mixer() = default;

void Mixer::propertyChange(const AbstractProperty* property) {
    if (property != &numberOfInputs)
        return;
    // A negative count means none. Shrinking destroys the last inputs along with their gain buses;
    // the remaining ones keep their address, since the vector holds pointers, so a MixerInput*
    // stays usable while its index exists.
    size_t count = size_t(std::max(numberOfInputs.get(), 0));
    if (inputs.size() > count)
        inputs.resize(count);
    while (inputs.size() < count)
        inputs.push_back(std::make_unique<MixerInput>(environment));
}

void Mixer::produce(wave::Block* block, int n, int flags) {
    // The sum, by far the most common, and the largest magnitude go straight on: the other modes'
    // frame is not set up.
    if (!(flags & wave::cMuteCall)) {
        if (mode.get() == cSum) {
            produceAdd(block->getData(), n);
            return;
        }
        if (mode.get() == cAbsMaximum) {
            produceAbsMaximum(block, n, flags);
            return;
        }
    }
    produceOther(block, n, flags);
}

// The first input that delivers both blocks initializes the output, whatever its index: if input 0
// has no producer, input 1 becomes the minuend or dividend.
void Mixer::produceOther(wave::Block* block, int n, int flags) {
    const bool mute = flags & wave::cMuteCall;
    const int operation = mode.get();
    bool written = false;
    // A mute call pulls nothing and writes nothing.
    for (size_t k = 0; k < inputs.size() && !mute; ++k) {
        MixerInput& input = *inputs[k];
        if (!input.input)
            continue;
        const wave::Block* in = input.input->pull(n, flags);
        const wave::Block* gain = input.gain.getOutput()->pull(n, flags);
        if (!in || !gain)
            continue;
        const float* x = in->getData();
        const float* g = gain->getData();
        float* out = block->getData();
        if (!written) {
            if (operation == cRatio)
                vectorAbsFast(x, out, n);
            else
                vectorMultiplyFast(x, g, out, n);
            written = true;
            continue;
        }
        switch (operation) {
        // With inputs 1.0 and 0.25 and gains 1 and 2 this gives 1.0 - 0.5 = 0.5.
        case cDifference:
            for (int i = 0; i < n; ++i)
                out[i] -= g[i] * x[i];
            break;
        case cProduct:
            vectorMultiply3Fast(g, x, out, out, n);
            break;
        case cRatio:
            // Each further input divides the already limited result again.
            divideLimited(g, x, out, n);
            break;
        // For a mode without a case here the first product stays as it is, though the later inputs
        // have been pulled.
        default:
            break;
        }
    }
    if (!written)
        setCurrentBlock(environment->getSilentBlock());
    // Only silence is reported as constant; a written block counts as varying even if its inputs
    // were constant.
    setConstant(!written);
    markProduced();
}

void Mixer::produceAbsMaximum(wave::Block* block, int n, int flags) {
    // The largest magnitude takes no gain: the gain inputs are not pulled.
    float* out = block->getData();
    bool written = false;
    for (const auto& entry : inputs) {
        wave::Producer* producer = entry->input;
        const wave::Block* in = producer ? producer->pull(n, flags) : nullptr;
        if (!in)
            continue;
        // The first block replaces whatever out held, so old samples can't win the comparison.
        // Samples -0.7 and 0.4 give 0.7.
        if (written)
            vectorAbsMaxFast(in->getData(), out, out, n);
        else
            vectorAbsFast(in->getData(), out, n);
        written = true;
    }
    if (!written)
        setCurrentBlock(environment->getSilentBlock());
    setConstant(!written);
    markProduced();
}

void Mixer::produceAdd(float* out, int n) {
    BlockSum sum(out, n);
    for (const auto& entry : inputs) {
        MixerInput& input = *entry;
        if (!input.input)
            continue;
        // The gain is pulled before the input because it decides whether the input is needed at
        // all. Its first sample stands for the whole block only if the gain is constant; a varying
        // gain that starts at 0 must still be applied sample by sample.
        wave::Producer* gainOutput = input.gain.getOutput();
        const wave::Block* gain = gainOutput->pull(n, wave::cNormalPull);
        if (!gain)
            continue;
        const bool constant = gainOutput->isConstant();
        const float g = gain->getData()[0];
        // A silent input costs nothing, not even its pull.
        if (constant && std::fabs(g) <= cEpsilon)
            continue;
        const wave::Block* in = input.input->pull(n, wave::cNormalPull);
        if (!in)
            continue;
        if (!constant)
            sum.addWeighted(in, gain->getData());
        else if (std::fabs(g - 1.0f) <= cEpsilon)
            sum.addUnity(in, input.input);
        else
            sum.addScaled(in, g);
    }
    bool constant = false;
    setCurrentBlock(sum.result(getOwnBlock(), environment, constant));
    setConstant(constant);
    markProduced();
}

EffectMixer::EffectMixer(wave::Environment* environment, wave::Producer* first,
                         wave::Producer* second)
    : Mixer(environment, 2), mix(environment, 0.0f) {
    mix.getParameter().setLimits(-1.0f, 1.0f, 0.0f);
    getInput(0)->input = first;
    getInput(1)->input = second;
}

void EffectMixer::produce(wave::Block* block, int n, int flags) {
    if (flags & wave::cMuteCall) {
        setCurrentBlock(environment->getSilentBlock());
        setConstant(true);
        markProduced();
        return;
    }
    wave::Producer* mixOutput = mix.getOutput();
    const wave::Block* mixBlock = mixOutput->pull(n, flags);
    // An input without producer reads silence.
    auto inputBlock = [&](int index) {
        // The index is checked because numberOfInputs is public and may have been set below 2
        // since construction.
        wave::Producer* producer = index < getInputCount() ? getInput(index)->input : nullptr;
        const wave::Block* in = producer ? producer->pull(n, flags) : nullptr;
        return (in ? in : environment->getSilentBlock())->getData();
    };
    const float* first = inputBlock(0);
    const float* second = inputBlock(1);
    float* out = block->getData();
    const float* m = (mixBlock ? mixBlock : environment->getSilentBlock())->getData();
    // One side is always at full level: a mix of 0.25 gives gains 0.75 and 1, a mix of -0.5 gives
    // 1 and 0.5. At 0 both are 1, so the sum can reach twice the level of one input.
    if (!mixBlock || mixOutput->isConstant()) {
        float g1 = m[0] >= 0.0f ? 1.0f - m[0] : 1.0f;
        float g2 = m[0] >= 0.0f ? 1.0f : 1.0f + m[0];
        vectorMultiplySFast(first, g1, out, n);
        // Adds onto the scaled first input that the previous call left in out, so the two calls
        // can't be swapped.
        vectorMulSAddFast(second, g2, out, out, n);
    } else {
        for (int i = 0; i < n; ++i) {
            float g1 = m[i] >= 0.0f ? 1.0f - m[i] : 1.0f;
            float g2 = m[i] >= 0.0f ? 1.0f : 1.0f + m[i];
            out[i] = first[i] * g1 + second[i] * g2;
        }
    }
    setConstant(false);
}

// Entries start without a producer and are skipped until setInput gives them one.
StaticMixer::StaticMixer(wave::Environment* environment, int n)
    : Source(environment, 0), inputs(size_t(std::max(n, 0))) {}

void StaticMixer::setInput(int index, wave::Producer* input, float gain) {
    if (index < 0 || size_t(index) >= inputs.size())
        return;
    inputs[size_t(index)] = {gain, input};
}

void StaticMixer::produce(wave::Block* block, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    BlockSum sum(block->getData(), n);
    for (const Input& entry : inputs) {
        if (!entry.input)
            continue;
        const wave::Block* in = entry.input->pull(n, wave::cNormalPull);
        if (!in)
            continue;
        if (std::fabs(entry.gain - 1.0f) <= cEpsilon)
            sum.addUnity(in, entry.input);
        else
            sum.addScaled(in, entry.gain);
    }
    bool constant = false;
    setCurrentBlock(sum.result(getOwnBlock(), environment, constant));
    setConstant(constant);
    markProduced();
}
