/*
 * Delivers a delay time signal from one of two sources, chosen by syncMode at each produce call.
 * In Free mode it passes on the delay time input; otherwise it multiplies syncTime by the offset
 * input and limits the product. sync is what moves syncTime, and it does nothing in Free mode, so
 * it has to be called after a note value is chosen as well as after a tempo change.
 */
#include "engine/DelayTimeController.h"

#include "dsp/kernels/VectorKernels.h"
#include "engine/EngineConstants.h"

#include <cmath>

namespace {
// The time of each sync mode's note value at 1 BPM, in ms.
constexpr float cSyncNumerators[] = {0.0f, 120000.0f, 60000.0f, 30000.0f, 15000.0f};
constexpr int cSyncModeCount = int(sizeof(cSyncNumerators) / sizeof(cSyncNumerators[0]));
constexpr float cTempoEpsilon = 1.1920929e-7f;
} // namespace

DelayTimeController::DelayTimeController(wave::Environment* environment, wave::Producer* delayTime,
                                         wave::Producer* offset)
    : Producer(environment, 0), syncMode(nullptr, DelaySync::Free), syncTime(nullptr),
      delayTimeInput(delayTime), offsetInput(offset) {
    syncTime = new FloatParameterSource(environment, 0.0f);
    syncTime->parameter.setLimits(cMinDelayTime, cMaxDelayTime, 0.0f);
    syncTime->parameter.initialize();
}

DelayTimeController::~DelayTimeController() {
    delete syncTime;
}

void DelayTimeController::sync(float tempo) {
    int mode = int(syncMode.get());
    // Written as a negated comparison so that a NaN tempo also returns here, along with one too
    // near zero to divide by.
    if (mode <= 0 || mode >= cSyncModeCount || !(std::fabs(tempo) > cTempoEpsilon))
        return;
    // Mode 2 at 120 BPM gives 60000 / 120 = 500 ms.
    syncTime->parameter = cSyncNumerators[mode] / tempo;
}

void DelayTimeController::produce(wave::Block* out, int n, int flags) {
    if (syncMode.get() == DelaySync::Free) {
        // The target's block itself, not a copy.
        const wave::Block* block = delayTimeInput->pull(n, flags);
        setCurrentBlock(block);
        setConstant(delayTimeInput->isConstant());
        markProduced();
        return;
    }
    const wave::Block* offset = offsetInput->pull(n, flags);
    const wave::Block* time = syncTime->pull(n, flags);
    if (!offset || !time)
        return;
    float* o = out->getData();
    vectorMultiplyFast(time->getData(), offset->getData(), o, n);
    // The offset can carry a time past the range even when syncTime is within it: 4000 ms times 2
    // is 8000, cut to 5000.
    vectorLimitFast(o, cMinDelayTime, cMaxDelayTime, o, n);
    // A glide of syncTime makes the product vary even while the offset rests.
    setConstant(offsetInput->isConstant() && syncTime->isConstant());
}
