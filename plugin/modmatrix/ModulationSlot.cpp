/*
 * Keeps the links between slots, sources and targets consistent while settings change. A setter
 * moves the slot from the old client list to the new one, recomputes the flags of the slot and its
 * target, then the range of its level. Flag changes travel to the slot whose level is being
 * modulated; range changes travel the other way, to the slots that modulate this slot's level.
 */
#include "plugin/modmatrix/ModulationMatrix.h"

#include "plugin/modmatrix/ModulationMatrixController.h"

#include <algorithm>
#include <stdexcept>

void ModulationMatrix::SlotClient::removeSlot(Slot* slot) {
    // The remaining slots keep their order, and a slot that is not in the list changes nothing.
    slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
}

bool ModulationMatrix::SlotClient::hasValidAssignedSlots() const {
    return std::any_of(slots.begin(), slots.end(), [](const Slot* s) { return s->isValid(); });
}

void ModulationMatrix::Slot::setLevelTargetIndex(int target) {
    if (target < -1 || target >= matrix->getNumTargets())
        throw std::out_of_range("level target index");
    levelTargetIndex = target;
}

void ModulationMatrix::Slot::setSourceIndex(int source) {
    // Runs on the audio thread: an index the matrix does not have is taken as none rather than
    // reaching the arrays.
    if (source < 0 || source >= matrix->getNumSources())
        source = -1;
    if (source == sourceIndex)
        return;
    if (sourceIndex != -1)
        matrix->getSource(sourceIndex)->removeSlot(this);
    sourceIndex = source;
    if (source != -1)
        matrix->getSource(source)->addSlot(this);
    // The flags come before the range, because updateLevelRange does nothing for a slot that is
    // not marked valid.
    updateFlags();
    if (targetIndex != -1)
        matrix->getTarget(targetIndex)->updateFlags();
    updateLevelRange();
    matrix->updateInvalidSlots();
}

void ModulationMatrix::Slot::setTargetIndex(int target) {
    if (target < 0 || target >= matrix->getNumTargets())
        target = -1;
    if (target == targetIndex)
        return;
    if (targetIndex != -1) {
        // Looked up while targetIndex still holds the old target, since the search goes by that
        // index. Its flags are updated only after the removal, so that it no longer counts this
        // slot among its level's modulators.
        Slot* dependent = findDependentSlot();
        Target* old = matrix->getTarget(targetIndex);
        old->removeSlot(this);
        if (dependent) {
            dependent->updateFlags();
            if (dependent->targetIndex != -1)
                matrix->getTarget(dependent->targetIndex)->updateFlags();
        }
        old->updateFlags();
    }
    targetIndex = target;
    if (target != -1)
        matrix->getTarget(target)->addSlot(this);
    updateFlags();
    if (target != -1)
        matrix->getTarget(target)->updateFlags();
    updateLevelRange();
    matrix->updateInvalidSlots();
}

void ModulationMatrix::Slot::setBypassed(bool value) {
    if (value == bypassed)
        return;
    bypassed = value;
    updateFlags();
    if (targetIndex != -1)
        matrix->getTarget(targetIndex)->updateFlags();
    updateLevelRange();
}

void ModulationMatrix::Slot::setInverted(bool value) {
    if (value == inverted)
        return;
    inverted = value;
    updateLevelRange();
}

void ModulationMatrix::Slot::updateFlags() {
    valid = matrix->getInternalController()->isSlotValid(index);
    if (!valid)
        return;
    global = matrix->isSourceGlobal(sourceIndex);
    // A global source is not enough: one valid per-voice slot on the level makes the product
    // differ by voice. If slot 1 has a per-voice source and targets the level of slot 0, slot 0
    // becomes per-voice too.
    if (global) {
        for (const Slot* s : matrix->getTarget(levelTargetIndex)->getAssignedSlots()) {
            if (s->valid && !s->global) {
                global = false;
                break;
            }
        }
    }
    // The slot whose level this one modulates may change its global flag with it. Valid slots
    // never form a loop, so this chain ends.
    if (Slot* dependent = findDependentSlot()) {
        dependent->updateFlags();
        if (dependent->targetIndex != -1)
            matrix->getTarget(dependent->targetIndex)->updateFlags();
    }
}

void ModulationMatrix::Slot::updateLevelRange() {
    if (!valid)
        return;
    float range = matrix->getTarget(targetIndex)
                      ->getModulationRange(matrix->getSource(sourceIndex)->getClass());
    // Inversion lives only in the sign of the level's multiplier: a range of 2 becomes -2.
    if (inverted)
        range = -range;
    Target* level = matrix->getTarget(levelTargetIndex);
    level->setMultiplier(range);
    // Slots on this level are measured in this slot's range.
    for (int i = 0; i < level->getNumAssignedSlots(); ++i)
        level->getAssignedSlot(i)->updateLevelRange();
}

// Finds the valid slot whose level is this slot's target, or null if the target is no such level.
// The lowest slot index wins.
ModulationMatrix::Slot* ModulationMatrix::Slot::findDependentSlot() const {
    if (targetIndex == -1)
        return nullptr;
    for (int i = 0; i < matrix->getNumSlots(); ++i) {
        Slot* s = matrix->getSlot(i);
        if (s->valid && s->levelTargetIndex == targetIndex)
            return s;
    }
    return nullptr;
}
