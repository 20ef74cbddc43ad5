/*
 * Combines a level and a pan of the modulation matrix into a left and a right control signal. The
 * pair registers with both targets, and a change of either static value recomputes the two static
 * sources. Controllers made for the global scope or for a voice pull the two target controllers
 * for each block and choose the cheapest way to the result: pass the level on, use the static
 * sources, or run the law over every sample. They read the mode, slots and static sources through
 * their owner, so the pair must outlive them.
 */
#include "plugin/modmatrix/LevelPanTarget.h"

#include "dsp/kernels/VectorKernels.h"
#include "plugin/modmatrix/ModulationVoices.h"

#include <cmath>

namespace {
// A pan this close to 0 counts as centred. Both laws then give left = right = level, so nothing
// needs computing.
constexpr float cZeroPan = 1.1920929e-7f;

// The mode's law over n samples; the same kernels serve the static values with n = 1.
void applyLaw(LevelPanTarget::Mode mode, const float* level, const float* pan, float* left,
              float* right, int n, bool fast) {
    // In volume mode, level 0.8 with pan 0.5 gives left 0.4 and right 0.8: pan only lowers the
    // side it moves away from. In frequency mode, level 60 with pan 2 gives left 62 and right 58.
    if (mode == LevelPanTarget::cModeFrequency)
        (fast ? vectorLevelPanFreqFast : vectorLevelPanFreqCpp)(level, pan, left, right, n);
    else
        (fast ? vectorLevelPanVolumeFast : vectorLevelPanVolumeCpp)(level, pan, left, right, n);
}
} // namespace

LevelPanTarget::LevelPanTarget(wave::Environment* environment, ModulationMatrix* matrix,
                               int levelTarget, int panTarget, Mode mode)
    : Component(environment), leftStaticSource(environment, 0.0f),
      levelTarget(matrix->getTarget(levelTarget)), levelTargetIndex(levelTarget), mode(mode),
      panTarget(matrix->getTarget(panTarget)), panTargetIndex(panTarget),
      rightStaticSource(environment, 0.0f) {
    this->levelTarget->registerSecondaryTarget(this);
    this->panTarget->registerSecondaryTarget(this);
    // Left and right are values of the level's kind, so they take the limits of the level's class.
    // This comes before the first staticValueChanged, so that the initial values meet those limits
    // too.
    if (ModulationMatrix::TargetClass* c = this->levelTarget->getClass()) {
        float min = 0.0f, max = 0.0f, range = 0.0f;
        c->getLimits(min, max, range);
        leftStaticSource.parameter.setLimits(min, max, range);
        rightStaticSource.parameter.setLimits(min, max, range);
    }
    staticValueChanged();
}

LevelPanTarget::~LevelPanTarget() {
    // Another pair may have registered with the target since; its registration must stay.
    if (levelTarget->getSecondaryTarget() == this)
        levelTarget->registerSecondaryTarget(nullptr);
    if (panTarget->getSecondaryTarget() == this)
        panTarget->registerSecondaryTarget(nullptr);
}

void LevelPanTarget::staticValueChanged() {
    float level = levelTarget->getRawStaticValue();
    float pan = panTarget->getRawStaticValue();
    float left = 0.0f, right = 0.0f;
    // A single sample goes through the plain kernel, so static and modulated values follow the
    // same law.
    applyLaw(mode, &level, &pan, &left, &right, 1, false);
    leftStaticSource.parameter = left;
    rightStaticSource.parameter = right;
}

bool LevelPanTarget::hasNoSlots() const {
    return levelTarget->getNumAssignedSlots() == 0 && panTarget->getNumAssignedSlots() == 0;
}

LevelPanTarget::VoiceController* LevelPanTarget::createGlobalController(ModulationMatrix* matrix) {
    return new VoiceController(environment, matrix->getGlobalTargetController(levelTargetIndex),
                               matrix->getGlobalTargetController(panTargetIndex), this);
}

LevelPanTarget::VoiceController*
LevelPanTarget::createVoiceController(ModulationMatrix::VoiceMatrix* voice) {
    return new VoiceController(environment, voice->getTargetController(levelTargetIndex),
                               voice->getTargetController(panTargetIndex), this);
}

LevelPanTarget::VoiceController::VoiceController(wave::Environment* environment,
                                                 wave::Producer* levelController,
                                                 wave::Producer* panController,
                                                 LevelPanTarget* owner)
    : MultiProducer(environment, 2), levelController(levelController), panController(panController),
      owner(owner) {}

void LevelPanTarget::VoiceController::produce(wave::Block* const* blocks, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    // Both controllers are pulled before a path is chosen, because the choice depends on the pan
    // block and on whether it is constant.
    const wave::Block* level = levelController->pull(n, flags);
    const wave::Block* pan = panController->pull(n, flags);
    // A constant block is judged by its first sample alone. This test comes before the one for
    // slots, so a modulated level with a centred pan takes the short path too.
    if (panController->isConstant() && std::fabs(pan->getData()[0]) <= cZeroPan) {
        bool constant = levelController->isConstant();
        for (int i = 0; i < 2; ++i) {
            // Both outputs refer to the level controller's own block; nothing is copied into
            // blocks.
            setCurrentBlock(i, level);
            setOutputConstant(i, constant);
        }
        return;
    }
    // Reached only with a pan that is off centre or not constant.
    if (owner->hasNoSlots()) {
        // The static values are clamped to the level's class and glide by themselves.
        FloatParameterSource* sources[2] = {&owner->leftStaticSource, &owner->rightStaticSource};
        for (int i = 0; i < 2; ++i) {
            setCurrentBlock(i, sources[i]->pull(n, flags));
            setOutputConstant(i, sources[i]->isConstant());
        }
        return;
    }
    // At least one target has a slot, so the law runs over all n samples, here with the fast
    // kernels, and writes into the blocks passed in.
    applyLaw(owner->mode, level->getData(), pan->getData(), blocks[0]->getData(),
             blocks[1]->getData(), n, true);
    // An earlier call may have marked the outputs constant on one of the paths above.
    setOutputConstant(0, false);
    setOutputConstant(1, false);
}
