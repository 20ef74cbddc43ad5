#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "plugin/modmatrix/ModulationMatrix.h"

#include <vector>

// One sounding voice: its own source signals, a gate for its presence, and a controller per
// target that adds the voice's own (non-global) slots to the target's global value.
class ModulationMatrix::VoiceMatrix {
public:
    class TargetController : public wave::Source {
    public:
        TargetController(wave::Environment* environment, VoiceMatrix* voice, Target* target,
                         int targetIndex);
        void produce(wave::Block* block, int n, int flags) override;

    private:
        VoiceMatrix* voice;
        Target* target;
        int32_t targetIndex;
    };

    explicit VoiceMatrix(ModulationMatrix* matrix);
    VoiceMatrix(const VoiceMatrix&) = delete;
    VoiceMatrix& operator=(const VoiceMatrix&) = delete;
    // Leaves the matrix's active list.
    ~VoiceMatrix();

    // The voice's signal of a source; an index outside the matrix is ignored.
    void setSourceInput(int source, wave::Producer* input);
    // The gate ramps to 1 over the time given and the voice becomes active.
    void noteOn(float seconds);
    // The gate ramps to 0; the voice tracker drops the voice once the gate rests there.
    void noteOff(float seconds);

    ModulationMatrix* getMatrix() const { return matrix; }
    FloatParameterSource* getGate() { return &gate; }
    wave::Producer* getSourceInput(int source) const {
        return sourceInputs[static_cast<size_t>(source)];
    }
    const std::vector<wave::Producer*>& getSourceInputs() const { return sourceInputs; }
    wave::Producer* getTargetController(int target) const {
        return targetControllers[static_cast<size_t>(target)];
    }
    const std::vector<wave::Producer*>& getTargetControllers() const { return targetControllers; }

private:
    ModulationMatrix* matrix;
    FloatParameterSource gate;
    std::vector<wave::Producer*> sourceInputs;
    std::vector<wave::Producer*> targetControllers; // owned
};
