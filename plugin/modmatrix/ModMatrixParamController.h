#pragma once

#include "plugin/modmatrix/ModulationMatrixController.h"

class ModulationMatrixParameterSet;
class ModulationMatrixPlugin;
class ModulationSlotParameterSet;

// Edits the slots through their parameters, so that every edit is an ordinary parameter change:
// the host records and automates it, presets save it, and it reaches the matrix on the audio
// thread. Its getters see a set value at once, before the engine has applied it. Main thread.
class ModMatrixParamController final : public ModulationMatrix::Controller {
public:
    // On the plug-in's matrix, which must exist. Throws std::invalid_argument when the set's
    // slot count is not the matrix's.
    ModMatrixParamController(ModulationMatrixPlugin* plugin, ModulationMatrixParameterSet* set);

    // A grouped parameter update of the engine: the host and the editor hear of it once.
    void beginUpdate() override;
    void endUpdate() override;
    bool getSlotBypassed(int slot) const override;
    bool getSlotInverted(int slot) const override;
    // The level parameter's value, before its curve.
    float getSlotLevel(int slot) const override;
    int getSlotSource(int slot) const override;
    int getSlotTarget(int slot) const override;
    void setSlotBypassed(int slot, bool value) override;
    void setSlotInverted(int slot, bool value) override;
    void setSlotLevel(int slot, float level) override;
    void setSlotSource(int slot, int source) override;
    void setSlotTarget(int slot, int target) override;

private:
    // Slot arguments pass through the set's checked lookup.
    ModulationSlotParameterSet& slotAt(int slot) const;

    ModulationMatrixParameterSet* matrixParameters;
    ModulationMatrixPlugin* plugin;
};
