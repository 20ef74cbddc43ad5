/*
 * Carries changes of a slot's host parameters into the matrix. Source, target, bypass and invert
 * each override updateValue, which fetches the matrix through getMatrix and calls the matching
 * setter of the slot. Without a matrix, or without that slot in it, the change reaches no slot and
 * only the parameter holds it.
 */
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include "dsp/Curves.h"

// Each update reads the parameter's value as it stands now, not the queued one: the matrix
// follows the parameters whatever order the changes arrived in.

ModulationSlotParameterSet::SourceParameter::SourceParameter(ModulationMatrixPlugin* plugin,
                                                             int slotIndex, const NameList* names)
    : Parameter<int>(plugin, slotIndex, "Source", names) {
    // The list already includes its placeholder, so three real names give the values 0 to 3. It
    // has to be filled before this runs, as the limits are not adjusted later.
    setLimits(0, static_cast<int>(names->size()) - 1, 0);
}

void ModulationSlotParameterSet::SourceParameter::updateValue(float) {
    // Value 0, the placeholder, becomes -1 and clears the source; value 3 selects source 2.
    if (ModulationMatrix* matrix = getMatrix())
        matrix->getSlot(slotIndex)->setSourceIndex(getTValue() - 1);
}

ModulationSlotParameterSet::TargetParameter::TargetParameter(ModulationMatrixPlugin* plugin,
                                                             int slotIndex, const NameList* names)
    : Parameter<int>(plugin, slotIndex, "Target", names) {
    setLimits(0, static_cast<int>(names->size()) - 1, 0);
}

void ModulationSlotParameterSet::TargetParameter::updateValue(float) {
    if (ModulationMatrix* matrix = getMatrix())
        matrix->getSlot(slotIndex)->setTargetIndex(getTValue() - 1);
}

ModulationSlotParameterSet::BypassParameter::BypassParameter(ModulationMatrixPlugin* plugin,
                                                             int slotIndex)
    : Parameter<bool>(plugin, slotIndex, "Bypassed") {
    setLimits(false, true, false);
    setValueNames("Normal,Bypassed");
}

void ModulationSlotParameterSet::BypassParameter::updateValue(float) {
    if (ModulationMatrix* matrix = getMatrix())
        matrix->getSlot(slotIndex)->setBypassed(getTValue());
}

ModulationSlotParameterSet::InvertParameter::InvertParameter(ModulationMatrixPlugin* plugin,
                                                             int slotIndex)
    : Parameter<bool>(plugin, slotIndex, "Inverted") {
    setLimits(false, true, false);
    setValueNames("Normal,Inverted");
}

void ModulationSlotParameterSet::InvertParameter::updateValue(float) {
    if (ModulationMatrix* matrix = getMatrix())
        matrix->getSlot(slotIndex)->setInverted(getTValue());
}

// Members are built in the order the class declares them, whatever the order of this list, so
// moving a declaration changes the parameter indices. The shown slot number is one higher than the
// index: slot 0 has "Slot 1 Level".
ModulationSlotParameterSet::ModulationSlotParameterSet(ModulationMatrixPlugin* plugin, int slot,
                                                       int levelTarget, const NameList* sourceNames,
                                                       const NameList* targetNames)
    : source(plugin, slot, sourceNames),
      level(plugin, "Slot " + intToStr(slot + 1) + " Level", levelTarget), bypassed(plugin, slot),
      inverted(plugin, slot), target(plugin, slot, targetNames) {
    level.transform.setFunction(potMeterCurve, nullptr);
}
