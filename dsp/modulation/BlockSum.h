#pragma once

#include "dsp/graph/WaveProducer.h"
#include "dsp/kernels/VectorKernels.h"

// The weighted sum of the mixers. A single input at unity gain is handed on as it is (its block,
// not a copy); everything else is summed into the output samples.
class BlockSum {
public:
    enum State { cNothing, cPending, cSum };

    BlockSum(float* out, int n) : out(out), n(n) {}

    // in at gain 1.
    void addUnity(const wave::Block* in, const wave::Producer* producer) {
        if (state == cNothing) {
            pending = in;
            pendingProducer = producer;
            state = cPending;
            return;
        }
        vectorAddFast(in->getData(), accumulator(), out, n);
    }
    // in × gain.
    void addScaled(const wave::Block* in, float gain) {
        if (state == cNothing) {
            vectorMultiplySFast(in->getData(), gain, out, n);
            state = cSum;
            return;
        }
        vectorMulSAddFast(in->getData(), gain, accumulator(), out, n);
    }
    // in × gain, sample by sample.
    void addWeighted(const wave::Block* in, const float* gain) {
        if (state == cNothing) {
            vectorMultiplyFast(in->getData(), gain, out, n);
            state = cSum;
            return;
        }
        vectorMulAddFast(in->getData(), gain, accumulator(), out, n);
    }

    // The block that holds the result: the pending input's, own (the output) for a sum, or the
    // silent block when nothing contributed; constant tells whether it holds one value.
    const wave::Block* result(const wave::Block* own, const wave::Environment* environment,
                              bool& constant) const {
        switch (state) {
        case cPending:
            constant = pendingProducer && pendingProducer->isConstant();
            return pending;
        case cSum:
            constant = false;
            return own;
        default:
            constant = true;
            return environment->getSilentBlock();
        }
    }

    State getState() const { return state; }
    // With one pending input: its block and the producer that made it.
    const wave::Block* getPending() const { return pending; }
    const wave::Producer* getPendingProducer() const { return pendingProducer; }

private:
    // What the next input is added to; from here on the sum lives in the output.
    const float* accumulator() {
        const float* acc = state == cPending ? pending->getData() : out;
        state = cSum;
        return acc;
    }

    float* out;
    int n;
    State state = cNothing;
    const wave::Block* pending = nullptr;
    const wave::Producer* pendingProducer = nullptr;
};
