/*
 * Reads and edits modulation slots through the plug-in's parameters instead of the matrix's own
 * slot fields. Each getter and setter finds one slot's parameter set through slotAt and reads or
 * assigns a single parameter there, while update groups are passed on to the plug-in. Source and
 * target are stored one higher than the index callers use, so none, which is -1 outside, is 0
 * inside.
 */
#include "plugin/modmatrix/ModMatrixParamController.h"

#include "plugin/modmatrix/ModulationMatrixParameterSet.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"

#include <stdexcept>

// Both pointers are dereferenced here and kept without ownership, so neither may be null and both
// must outlive the controller.
ModMatrixParamController::ModMatrixParamController(ModulationMatrixPlugin* plugin,
                                                   ModulationMatrixParameterSet* set)
    : Controller(plugin->getModulationMatrix()), matrixParameters(set), plugin(plugin) {
    // The validity walk reads the matrix's slots and the getters read the set's: both must agree.
    if (set->getNumSlots() != getMatrix()->getNumSlots())
        throw std::invalid_argument("the slot parameters do not match the matrix");
}

ModulationSlotParameterSet& ModMatrixParamController::slotAt(int slot) const {
    return *matrixParameters->at(slot);
}

void ModMatrixParamController::beginUpdate() {
    plugin->beginParameterUpdate();
}

void ModMatrixParamController::endUpdate() {
    plugin->endParameterUpdate();
}

bool ModMatrixParamController::getSlotBypassed(int slot) const {
    return slotAt(slot).bypassed.getTValue();
}

bool ModMatrixParamController::getSlotInverted(int slot) const {
    return slotAt(slot).inverted.getTValue();
}

float ModMatrixParamController::getSlotLevel(int slot) const {
    return slotAt(slot).level.getValue();
}

// Parameter value 0 reads as -1, no source; 4 reads as source 3.
int ModMatrixParamController::getSlotSource(int slot) const {
    return slotAt(slot).source.getTValue() - 1;
}

int ModMatrixParamController::getSlotTarget(int slot) const {
    return slotAt(slot).target.getTValue() - 1;
}

void ModMatrixParamController::setSlotBypassed(int slot, bool value) {
    slotAt(slot).bypassed = value;
}

void ModMatrixParamController::setSlotInverted(int slot, bool value) {
    slotAt(slot).inverted = value;
}

void ModMatrixParamController::setSlotLevel(int slot, float level) {
    slotAt(slot).level = level;
}

void ModMatrixParamController::setSlotSource(int slot, int source) {
    slotAt(slot).source = source + 1;
}

void ModMatrixParamController::setSlotTarget(int slot, int target) {
    slotAt(slot).target = target + 1;
}
