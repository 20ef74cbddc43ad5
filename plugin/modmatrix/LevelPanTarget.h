#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveMultiProducer.h"
#include "plugin/modmatrix/ModulationMatrix.h"

// Joins a level target and a pan target of the matrix into a left and a right control value.
// It is the secondary target of both and keeps the unmodulated left and right values ready, so
// that a pair without slots costs no computation.
class LevelPanTarget : public ModulationMatrix::SecondaryTarget, public wave::Component {
public:
    enum Mode : int32_t {
        // left = level - max(pan, 0) x level, right = level + min(pan, 0) x level; pan in -1..1.
        cModeVolume = 0,
        // left = level + pan, right = level - pan: opposite shifts in exponential units.
        cModeFrequency = 1,
    };

    // Two outputs, 0 left and 1 right, computed from a level and a pan controller (not owned).
    class VoiceController : public wave::MultiProducer {
    public:
        VoiceController(wave::Environment* environment, wave::Producer* levelController,
                        wave::Producer* panController, LevelPanTarget* owner);
        void produce(wave::Block* const* blocks, int n, int flags) override;

    private:
        wave::Producer* levelController;
        wave::Producer* panController;
        LevelPanTarget* owner;
    };

    LevelPanTarget(wave::Environment* environment, ModulationMatrix* matrix, int levelTarget,
                   int panTarget, Mode mode);
    LevelPanTarget(const LevelPanTarget&) = delete;
    LevelPanTarget& operator=(const LevelPanTarget&) = delete;

    // Glides the static left and right values to the law's result for the raw static values.
    void staticValueChanged() override;
    // Leaves both targets, so that a later change of their static values tells nobody.
    virtual ~LevelPanTarget();

    // New controllers owned by the caller, deleted before this pair and the matrix.
    VoiceController* createGlobalController(ModulationMatrix* matrix);
    VoiceController* createVoiceController(ModulationMatrix::VoiceMatrix* voice);

    Mode getMode() const { return mode; }
    FloatParameterSource* getLeftStaticSource() { return &leftStaticSource; }
    FloatParameterSource* getRightStaticSource() { return &rightStaticSource; }

private:
    // Neither target has a slot aimed at it.
    bool hasNoSlots() const;

    FloatParameterSource leftStaticSource;
    ModulationMatrix::Target* levelTarget;
    int32_t levelTargetIndex;
    Mode mode;
    ModulationMatrix::Target* panTarget;
    int32_t panTargetIndex;
    FloatParameterSource rightStaticSource;
};
