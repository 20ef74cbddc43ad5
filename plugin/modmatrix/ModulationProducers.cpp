/*
 * Computes the value of each modulation target, one slice of n samples at a time. A
 * GlobalTargetController pulls the modulation producer of its target, or mixes the values of the
 * active voices; the modulation producers add source times level of the slots to a start value
 * through addSlotContributions. A level is itself a target, so pulling one can run another
 * producer of the same list. Where nothing modulates, an existing block is handed on instead of
 * being copied, and the constant flag is set along with it.
 */
#include "plugin/modmatrix/ModulationProducers.h"

#include "dsp/kernels/VectorKernels.h"
#include "plugin/modmatrix/ModulationVoices.h"

bool modulation_detail::addSlotContributions(const ModulationMatrix::Target& target, bool global,
                                             const std::vector<wave::Producer*>& sourceInputs,
                                             const std::vector<wave::Producer*>* voiceSourceInputs,
                                             const std::vector<wave::Producer*>& levelProducers,
                                             const float* acc, float* out, int n, int flags,
                                             bool start) {
    // Tells the first contributor from the later ones. While it is false, nothing has been written
    // to out, and the callers rely on that to show another block instead.
    bool contributed = false;
    for (const ModulationMatrix::Slot* slot : target.getAssignedSlots()) {
        if (!slot->isValid() || slot->isGlobal() != global)
            continue;
        // A valid slot has a source and a level target inside the matrix.
        size_t source = static_cast<size_t>(slot->getSourceIndex());
        // A voice's own input takes precedence, and a null entry in its list falls back to the
        // shared input of the same source. Without a voice list the shared inputs are used
        // directly.
        wave::Producer* input = voiceSourceInputs ? (*voiceSourceInputs)[source] : nullptr;
        if (!input)
            input = sourceInputs[source];
        wave::Producer* level = levelProducers[static_cast<size_t>(slot->getLevelTargetIndex())];
        if (!input || !level)
            continue;
        // Both are pulled before either result is tested. A slot that lacks one of the blocks is
        // skipped and does not count as a contributor.
        const wave::Block* inputBlock = input->pull(n, flags);
        const wave::Block* levelBlock = level->pull(n, flags);
        if (!inputBlock || !levelBlock)
            continue;
        const float* x = inputBlock->getData();
        const float* l = levelBlock->getData();
        // The first product overwrites out, so the caller need not clear it.
        if (start && !contributed) {
            // A constant level has the same value throughout the block, so its first sample serves
            // as a scalar factor.
            if (level->isConstant())
                vectorMultiplySFast(x, l[0], out, n);
            else
                vectorMultiplyFast(x, l, out, n);
        } else {
            // The first contributor adds to acc, later ones to what out already holds. With 0.5 in
            // acc, a slot of 1.0 x 0.2 gives 0.7, and a second of -1.0 x 0.1 brings it to 0.6.
            const float* sum = contributed ? out : acc;
            if (level->isConstant())
                vectorMulSAddFast(x, l[0], sum, out, n);
            else
                vectorMulAddFast(x, l, sum, out, n);
        }
        contributed = true;
    }
    return contributed;
}

ModulationMatrix::GlobalModulationProducer::GlobalModulationProducer(
    wave::Environment* environment, Target* target,
    const std::vector<wave::Producer*>* sourceInputs,
    const std::vector<wave::Producer*>* modulationProducers)
    : Source(environment, 0), modulationProducers(modulationProducers), sourceInputs(sourceInputs),
      target(target) {}

void ModulationMatrix::GlobalModulationProducer::produce(wave::Block* block, int n, int flags) {
    // The resting static value's block, which pulling its source would hand out unchanged: the
    // pull is left out, and with no slot (a slot's level, read each slice) everything else too.
    const wave::Block* resting =
        (flags & wave::cMuteCall) ? nullptr : target->getStaticValue().getRestingBlock(n);
    // The constant flag set here is what lets a slot that uses this target as its level take the
    // scalar path in addSlotContributions.
    if (resting && target->getNumAssignedSlots() == 0) {
        setCurrentBlock(resting);
        setConstant(true);
        return;
    }
    produceSum(block, resting, n, flags);
}

void ModulationMatrix::GlobalModulationProducer::produceSum(wave::Block* block,
                                                            const wave::Block* resting, int n,
                                                            int flags) {
    wave::Producer* staticSource = target->getStaticValueSource();
    const wave::Block* staticBlock = resting ? resting : staticSource->pull(n, flags);
    bool contributed = false;
    if (target->getNumAssignedSlots() > 0)
        contributed = modulation_detail::addSlotContributions(
            *target, true, *sourceInputs, nullptr, *modulationProducers, staticBlock->getData(),
            block->getData(), n, flags, false);
    if (!contributed) {
        // No copy: the static value's own block is the output.
        setCurrentBlock(staticBlock);
        // The flag has to describe the block being shown: a resting block is constant, a pulled
        // one is whatever its source reports.
        setConstant(resting || staticSource->isConstant());
        return;
    }
    // With a maximum of 1.0, a static 0.9 plus 0.4 comes out as 1.0 here. If the target also has
    // per-voice slots, the sum of 1.3 is passed on unlimited.
    if (target->isGlobalOnly())
        vectorLimitFast(block->getData(), target->getMinimum(), target->getMaximum(),
                        block->getData(), n);
    // A sum counts as varying even if its inputs were constant, so readers use the whole block.
    setConstant(false);
}

ModulationMatrix::GlobalAudioProducer::GlobalAudioProducer(
    wave::Environment* environment, Target* target,
    const std::vector<wave::Producer*>* sourceInputs,
    const std::vector<wave::Producer*>* modulationProducers)
    : Source(environment, 0), modulationProducers(modulationProducers), sourceInputs(sourceInputs),
      target(target) {}

void ModulationMatrix::GlobalAudioProducer::produce(wave::Block* block, int n, int flags) {
    // The null acc is allowed because start is true: the first contributor writes its product
    // alone and later ones add to out.
    bool contributed = modulation_detail::addSlotContributions(
        *target, true, *sourceInputs, nullptr, *modulationProducers, nullptr, block->getData(), n,
        flags, true);
    // Without a contributor the own block still holds old data, so the environment's silent block
    // is shown in its place.
    if (!contributed) {
        setCurrentBlock(environment->getSilentBlock());
        setConstant(true);
        return;
    }
    setConstant(false);
}

ModulationMatrix::GlobalTargetController::GlobalTargetController(
    wave::Environment* environment, const std::vector<wave::Producer*>* modulationProducers,
    const std::vector<VoiceMatrix*>* voices, Target* target, int targetIndex)
    : Source(environment, 0), modulationProducers(modulationProducers), target(target),
      targetIndex(targetIndex), voices(voices) {
    // The producer list must already have an entry for targetIndex when the controller is made,
    // since this call reads it.
    producerReplaced();
}

void ModulationMatrix::GlobalTargetController::producerReplaced() {
    previousBlock = nullptr;
    // The type is tested once here, so that each slice only reads a flag. A null entry or a
    // producer of another type gives false, which rules out the shortcut in produce.
    staticPassThrough = dynamic_cast<GlobalModulationProducer*>(
                            (*modulationProducers)[static_cast<size_t>(targetIndex)]) != nullptr;
}

bool ModulationMatrix::GlobalTargetController::followsSampleClock() const {
    return staticOnly();
}

void ModulationMatrix::GlobalTargetController::produce(wave::Block* block, int n, int flags) {
    if (!(flags & wave::cMuteCall) && staticOnly()) {
        // What the chain through the modulation producer and the static value would hand out,
        // without running it: most targets have no slot and rest most of the time.
        if (const wave::Block* resting = target->getStaticValue().getRestingBlock(n)) {
            setCurrentBlock(resting);
            setConstant(true);
            // Remembered so that a mute call after this slice can show the same block again.
            previousBlock = resting;
            return;
        }
    }
    produceChain(block, n, flags);
}

void ModulationMatrix::GlobalTargetController::produceChain(wave::Block* block, int n, int flags) {
    if (flags & wave::cMuteCall) {
        // Whoever calls made the own block current; the last slice's block stays.
        if (previousBlock)
            setCurrentBlock(previousBlock);
        return;
    }
    // A target that is global only has one value for all voices, so the voices are skipped and the
    // shared producer is enough.
    if (!target->isGlobalOnly() && !voices->empty()) {
        produceVoices(block, n, flags);
        return;
    }
    wave::Producer* producer = (*modulationProducers)[static_cast<size_t>(targetIndex)];
    const wave::Block* result = producer->pull(n, flags);
    setCurrentBlock(result);
    setConstant(producer->isConstant());
    previousBlock = result;
}

void ModulationMatrix::GlobalTargetController::produceVoices(wave::Block* block, int n, int flags) {
    float* out = block->getData();
    bool first = true;
    // Each voice's value is weighted by its gate and the largest product is kept for each sample:
    // 0.8 x 0.5 and 0.3 x 1.0 give 0.4. The caller makes sure that there is at least one voice, as
    // out would otherwise stay unwritten.
    for (VoiceMatrix* voice : *voices) {
        const wave::Block* gate = voice->getGate()->pull(n, flags);
        const wave::Block* value = voice->getTargetController(targetIndex)->pull(n, flags);
        if (first)
            vectorMultiplyFast(value->getData(), gate->getData(), out, n);
        else
            vectorMultiplyMaxFast(value->getData(), gate->getData(), out, out, n);
        first = false;
    }
    setConstant(false);
    previousBlock = block;
}
