/*
 * Implements slot editing and the validity test on top of abstract per-slot getters and setters,
 * so the same logic serves whichever store holds the values. Operations such as moveSlot are built
 * from single-value setters, and later steps read back what earlier ones wrote. Validity is found
 * by walking from a slot to everything that influences its level or source, collecting targets in
 * the shared dependencies list; the slot is invalid if its own target turns up there.
 * InternalController supplies the getters and setters from the matrix's own slots and level
 * targets.
 */
#include "plugin/modmatrix/ModulationMatrixController.h"

#include <algorithm>

namespace {
// More than any matrix of this product needs; a larger matrix reserves one entry per target.
constexpr size_t cDependencyRoom = 256;
} // namespace

// Reads the target count, so the matrix must have its targets before it makes a controller. The
// walk lists a target once at most, so one entry per target is enough: 300 targets reserve 300, 40
// reserve 256.
ModulationMatrix::Controller::Controller(ModulationMatrix* matrix) : matrix(matrix) {
    dependencies.reserve(std::max(cDependencyRoom, static_cast<size_t>(matrix->getNumTargets())));
}

void ModulationMatrix::Controller::getSourceSlots(int source, std::vector<int>& slots) const {
    slots.clear();
    for (int i = 0; i < getNumSlots(); ++i)
        if (getSlotSource(i) == source)
            slots.push_back(i);
}

void ModulationMatrix::Controller::getTargetSlots(int target, std::vector<int>& slots) const {
    slots.clear();
    for (int i = 0; i < getNumSlots(); ++i)
        if (getSlotTarget(i) == target)
            slots.push_back(i);
}

// Bypass, inversion and level are ignored, so a free slot may still carry old settings;
// makeConnection overwrites them all.
bool ModulationMatrix::Controller::isSlotFree(int slot) const {
    return getSlotSource(slot) == -1 && getSlotTarget(slot) == -1;
}

void ModulationMatrix::Controller::clearSlot(int slot) {
    beginUpdate();
    setSlotSource(slot, -1);
    setSlotTarget(slot, -1);
    setSlotBypassed(slot, false);
    setSlotInverted(slot, false);
    setSlotLevel(slot, 0.0f);
    endUpdate();
}

void ModulationMatrix::Controller::makeConnection(int slot, int source, int target) {
    beginUpdate();
    setSlotSource(slot, source);
    setSlotTarget(slot, target);
    setSlotLevel(slot, 0.5f);
    setSlotBypassed(slot, false);
    setSlotInverted(slot, false);
    endUpdate();
}

// Level targets belong to the slot positions and stay put; only contents move. With slots 0 and 1
// owning level targets 10 and 11, a slot 2 aimed at 10 ends up aimed at 11, where the content it
// modulates now is.
void ModulationMatrix::Controller::swapSlot(int a, int b) {
    if (a == b)
        return;
    int levelA = matrix->getSlot(a)->getLevelTargetIndex();
    int levelB = matrix->getSlot(b)->getLevelTargetIndex();

    int source = getSlotSource(a);
    int target = getSlotTarget(a);
    bool inverted = getSlotInverted(a);
    bool bypassed = getSlotBypassed(a);
    float level = getSlotLevel(a);

    setSlotSource(a, getSlotSource(b));
    setSlotTarget(a, getSlotTarget(b));
    setSlotInverted(a, getSlotInverted(b));
    setSlotBypassed(a, getSlotBypassed(b));
    setSlotLevel(a, getSlotLevel(b));

    setSlotSource(b, source);
    setSlotTarget(b, target);
    setSlotInverted(b, inverted);
    setSlotBypassed(b, bypassed);
    setSlotLevel(b, level);

    // Runs over the swapped targets, so a slot that modulated its partner's level keeps doing so.
    // A slot without level target has no level to follow: -1 here would catch the empty slots.
    for (int i = 0; i < getNumSlots(); ++i) {
        int t = getSlotTarget(i);
        if (t == -1)
            continue;
        if (t == levelA)
            setSlotTarget(i, levelB);
        else if (t == levelB)
            setSlotTarget(i, levelA);
    }
}

// Moves by swapping neighbours, so each swap also redirects the slots aimed at their levels.
// Moving 1 to 3 turns A B C D into A C D B: slots 1 and 2 swap, then 2 and 3.
void ModulationMatrix::Controller::moveSlot(int from, int to) {
    if (from == to)
        return;
    beginUpdate();
    if (from < to) {
        for (int i = from; i < to; ++i)
            swapSlot(i, i + 1);
    } else {
        for (int i = from; i > to; --i)
            swapSlot(i, i - 1);
    }
    endUpdate();
}

int ModulationMatrix::Controller::selectFreeSlot(int first, int last) {
    // A range reaching past the slots is cut to them.
    first = std::max(first, 0);
    last = std::min(last, getNumSlots() - 1);
    int firstInvalid = -1;
    for (int i = first; i <= last; ++i) {
        // A free slot ends the search at once, even after an invalid one was seen. The fallback
        // may hold content, since a bypassed slot counts as invalid.
        if (isSlotFree(i))
            return i;
        if (firstInvalid == -1 && !isSlotValid(i))
            firstInvalid = i;
    }
    return firstInvalid;
}

bool ModulationMatrix::Controller::hasSourceSlots(int source) const {
    for (int i = 0; i < getNumSlots(); ++i)
        if (getSlotSource(i) == source)
            return true;
    return false;
}

bool ModulationMatrix::Controller::isSlotValid(int slot) {
    if (matrix->getSlot(slot)->getLevelTargetIndex() == -1)
        return false;
    if (getSlotSource(slot) == -1)
        return false;
    int target = getSlotTarget(slot);
    if (target == -1)
        return false;
    if (getSlotBypassed(slot))
        return false;
    // Example: slot 0 has level target 10 and aims at 20; slot 1 has level target 11, aims at 10,
    // and its source depends on 20. The walk collects 10, 11 and 20, so slot 0 is invalid.
    dependencies.clear();
    addSlotDependencies(slot);
    return isTargetValid(target);
}

// Also the walk's visited test. After an isSlotValid that returned before its walk, the list is
// still that of an earlier walk.
bool ModulationMatrix::Controller::isTargetValid(int target) const {
    return std::find(dependencies.begin(), dependencies.end(), target) == dependencies.end();
}

void ModulationMatrix::Controller::addSlotDependencies(int slot) {
    addTargetDependencies(matrix->getSlot(slot)->getLevelTargetIndex());
    int source = getSlotSource(slot);
    // getSource does not check its index, so a slot without a usable source adds only its level's
    // dependencies.
    if (source < 0 || source >= matrix->getNumSources())
        return;
    for (int target : matrix->getSource(source)->getTargetDependencies())
        addTargetDependencies(target);
}

void ModulationMatrix::Controller::addTargetDependencies(int target) {
    // No target feeds nothing; taking -1 in would pull in every empty slot.
    if (target == -1 || !isTargetValid(target))
        return;
    // Listed before the recursion, so a loop of slots ends when it meets this target again.
    // Bypassed slots aimed at the target are followed as well.
    dependencies.push_back(target);
    for (int j = 0; j < getNumSlots(); ++j)
        if (getSlotTarget(j) == target)
            addSlotDependencies(j);
}

bool ModulationMatrix::InternalController::getSlotBypassed(int slot) const {
    return getMatrix()->getSlot(slot)->isBypassed();
}

bool ModulationMatrix::InternalController::getSlotInverted(int slot) const {
    return getMatrix()->getSlot(slot)->isInverted();
}

float ModulationMatrix::InternalController::getSlotLevel(int slot) const {
    int level = getMatrix()->getSlot(slot)->getLevelTargetIndex();
    return level == -1 ? 0.0f : getMatrix()->getTarget(level)->getRawStaticValue();
}

int ModulationMatrix::InternalController::getSlotSource(int slot) const {
    return getMatrix()->getSlot(slot)->getSourceIndex();
}

int ModulationMatrix::InternalController::getSlotTarget(int slot) const {
    return getMatrix()->getSlot(slot)->getTargetIndex();
}

namespace {
void listSlots(const ModulationMatrix::SlotClient& client, std::vector<int>& slots) {
    slots.clear();
    for (const ModulationMatrix::Slot* s : client.getAssignedSlots())
        slots.push_back(s->getIndex());
}
} // namespace

// Indexes the source directly, so unlike the base version it cannot be asked for -1.
void ModulationMatrix::InternalController::getSourceSlots(int source,
                                                          std::vector<int>& slots) const {
    listSlots(*getMatrix()->getSource(source), slots);
}

void ModulationMatrix::InternalController::getTargetSlots(int target,
                                                          std::vector<int>& slots) const {
    listSlots(*getMatrix()->getTarget(target), slots);
}

void ModulationMatrix::InternalController::setSlotBypassed(int slot, bool value) {
    getMatrix()->getSlot(slot)->setBypassed(value);
}

void ModulationMatrix::InternalController::setSlotInverted(int slot, bool value) {
    getMatrix()->getSlot(slot)->setInverted(value);
}

// Without a level target the level is dropped, and getSlotLevel goes on returning 0.
void ModulationMatrix::InternalController::setSlotLevel(int slot, float level) {
    int target = getMatrix()->getSlot(slot)->getLevelTargetIndex();
    if (target != -1)
        getMatrix()->getTarget(target)->setStaticValue(level, cInterpolationGlide);
}

void ModulationMatrix::InternalController::setSlotSource(int slot, int source) {
    getMatrix()->getSlot(slot)->setSourceIndex(source);
}

void ModulationMatrix::InternalController::setSlotTarget(int slot, int target) {
    getMatrix()->getSlot(slot)->setTargetIndex(target);
}
