// Two units in series (the partner's lanes filtering this unit's nodes) in one kernel pass.
#include "dsp/filters/StateVariableFilter.h"

#include "dsp/kernels/SvfKernelsSerial.h"

bool StateVariableFilter::serialPartnerReady(const ParallelPass& pass) const {
    // Every lane active here implies four nodes here.
    if (!partner || partner == this || pass.laneMask != 0xF || !pass.tableClip ||
        partner->getFilterCount() != cMaxLanes || partner->clipTable.getTable().getSize() == 0)
        return false;
    const int64_t slice = environment->getBlockCounter();
    const GenericFilter* first = partner->getFilter(0);
    const GenericFilter::Slope slope = first->slope.get();
    const GenericFilter::Response response = first->response.get();
    for (int l = 0; l < cMaxLanes; ++l) {
        const GenericFilter* node = getFilter(l);
        const GenericFilter* next = partner->getFilter(l);
        // The partner's lane must see exactly this unit's frames of the same lane, and take the
        // settings that any of its nodes would hand the unit. A mute controller is asked only
        // where the partner pulls its lanes itself.
        if (next->getInput() != node || !node->storesFiltered() ||
            next->getLastBlockCounter() == slice || next->getMuteController() ||
            next->slope.get() != slope || next->response.get() != response)
            return false;
    }
    return true;
}

void StateVariableFilter::filterSerial(const ParallelPass& pass) {
    StateVariableFilter* other = partner;
    // The settings the partner's own nodes would have handed it.
    other->slope = other->getFilter(0)->slope;
    other->response = other->getFilter(0)->response;
    ParallelPass otherPass;
    // Its controls now: none of them depends on this unit's output.
    const bool otherRun = other->prepareParallel(pass.n, otherPass, false);
    if (otherRun) {
        const int row = 4 * environment->getMaxBlockSize();
        auto unit = [row](StateVariableFilter* f, const ParallelPass& p, float* out) {
            return FramesSerialUnit{out,
                                    p.stages,
                                    f->freqBlock.getData(),
                                    f->dampBlock.getData(),
                                    row,
                                    f->saturationBlock.getData(),
                                    f->runs.data(),
                                    f->lowStates,
                                    f->bandStates,
                                    p.inputScale,
                                    p.response,
                                    &p.clip};
        };
        float* frames = interleaveInputs(pass);
        vectorFilterSerialFramesFast(frames, unit(this, pass, frames),
                                     unit(other, otherPass, other->frameBlock.getData()), pass.n);
    } else {
        runParallel(pass);
    }
    finishParallel(pass);
    // This unit's nodes are produced now and hand on their filtered blocks: the partner's lanes
    // would pull exactly these.
    for (int l = 0; l < cMaxLanes; ++l)
        otherPass.inputs[l] = laneBlocks[l];
    other->finishParallel(otherPass);
    other->servedSlice = environment->getBlockCounter();
}
