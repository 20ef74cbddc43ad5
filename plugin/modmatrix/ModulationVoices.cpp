/*
 * Runs the per-voice side of the modulation matrix. A controller, when pulled, takes the matrix's
 * global sum for its target, adds the voice's own slots and limits the result. The gate decides
 * how long a voice counts as active: noteOn ramps it up and reports to the matrix, noteOff ramps
 * it down, and the tracker takes resting voices off the active list. Leaving the list does not
 * delete a voice.
 */
#include "plugin/modmatrix/ModulationVoices.h"

#include "dsp/kernels/VectorKernels.h"
#include "plugin/modmatrix/ModulationProducers.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float cIdleGate = 1.1920929e-7f;
} // namespace

ModulationMatrix::VoiceMatrix::VoiceMatrix(ModulationMatrix* matrix)
    : matrix(matrix), gate(matrix->getEnvironment(), 0.0f),
      sourceInputs(static_cast<size_t>(matrix->getNumSources()), nullptr) {
    int count = matrix->getNumTargets();
    // Reserving first means push_back need not allocate, so it cannot throw and leak a controller
    // just created.
    targetControllers.reserve(static_cast<size_t>(count));
    try {
        for (int t = 0; t < count; ++t)
            targetControllers.push_back(
                new TargetController(matrix->getEnvironment(), this, matrix->getTarget(t), t));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the controllers made so far
        // are deleted here.
        for (wave::Producer* controller : targetControllers)
            delete controller;
        throw;
    }
}

ModulationMatrix::VoiceMatrix::~VoiceMatrix() {
    std::vector<VoiceMatrix*>& active = matrix->activeVoices;
    // Without this the tracker would go on pulling the gate of a deleted voice.
    active.erase(std::remove(active.begin(), active.end(), this), active.end());
    for (wave::Producer* controller : targetControllers)
        delete controller;
}

void ModulationMatrix::VoiceMatrix::setSourceInput(int source, wave::Producer* input) {
    if (source >= 0 && source < static_cast<int>(sourceInputs.size()))
        sourceInputs[static_cast<size_t>(source)] = input;
}

void ModulationMatrix::VoiceMatrix::noteOn(float seconds) {
    gate.parameter.setInterpolated(1.0f, seconds * 1000.0f);
    matrix->noteOn(this);
}

void ModulationMatrix::VoiceMatrix::noteOff(float seconds) {
    gate.parameter.setInterpolated(0.0f, seconds * 1000.0f);
}

ModulationMatrix::VoiceMatrix::TargetController::TargetController(wave::Environment* environment,
                                                                  VoiceMatrix* voice,
                                                                  Target* target, int targetIndex)
    : Source(environment, 0), voice(voice), target(target), targetIndex(targetIndex) {}

void ModulationMatrix::VoiceMatrix::TargetController::produce(wave::Block* block, int n,
                                                              int flags) {
    if (flags & wave::cMuteCall)
        return;
    const ModulationMatrix* matrix = voice->getMatrix();
    wave::Producer* global = matrix->getModulationProducers()[static_cast<size_t>(targetIndex)];
    const wave::Block* globalBlock = global->pull(n, flags);
    // The voice has nothing to add, so the global block is handed on without a copy, together with
    // its constant state.
    if (target->isGlobalOnly()) {
        setCurrentBlock(globalBlock);
        setConstant(global->isConstant());
        return;
    }
    // The global producer summed the global slots without limiting; the voice adds its own.
    float* out = block->getData();
    const float* sum = globalBlock->getData();
    // The result is true when the sum was written to out. Otherwise sum still points at the global
    // block, and the limiter below fills out from there.
    if (modulation_detail::addSlotContributions(
            *target, false, matrix->getGlobalSourceInputs(), &voice->getSourceInputs(),
            voice->getTargetControllers(), sum, out, n, flags, false))
        sum = out;
    vectorLimitFast(sum, target->getMinimum(), target->getMaximum(), out, n);
    // Clears a constant state that an earlier global-only call may have left.
    setConstant(false);
}

bool ModulationMatrix::VoiceTracker::IsVoiceIdle::operator()(VoiceMatrix* voice) const {
    FloatParameterSource* gate = voice->getGate();
    // The pull comes first because isConstant describes the block just produced.
    const wave::Block* block = gate->pull(n, 0);
    // Both tests are needed: a gate starting its ramp has a first sample of 0 but is not constant,
    // and a held note is constant but at 1.
    return gate->isConstant() && std::fabs(block->getData()[0]) <= cIdleGate;
}

ModulationMatrix::VoiceTracker::VoiceTracker(wave::Environment* environment,
                                             std::vector<VoiceMatrix*>* voices)
    : Source(environment, 0), voices(voices) {}

void ModulationMatrix::VoiceTracker::produce(wave::Block*, int n, int) {
    // remove_if applies the test exactly once to each voice, so no gate is pulled twice here.
    voices->erase(std::remove_if(voices->begin(), voices->end(), IsVoiceIdle(n)), voices->end());
}
