/*
 * Keeps the list of drop targets and moves their knobs between their own containers and this
 * layer. prepare lifts each registered knob and restore lands it again, with positions converted
 * so that it stays in place on screen. One knob may stand in several records, so moving is decided
 * by the knob's current parent and not by the record. selectedTarget is a position in the list and
 * drives the highlight, so it must be cleared before records are removed.
 */
#include "editor/ModulationTargetLayer.h"

#include "editor/GestureParts.h"
#include "editor/ModulationMatrixPluginInterface.h"
#include "gui/Canvas.h"
#include "gui/Color.h"
#include "gui/Knob.h"

ModulationTargetLayer::ModulationTargetLayer(ModulationMatrixPluginInterface* editor)
    : gui::Control(editor->getUserInterface()) {
    coverEditor(this, editor);
}

ModulationTargetLayer::~ModulationTargetLayer() = default;

void ModulationTargetLayer::paint(const gui::Canvas& canvas) {
    // About a quarter black, so the editor beneath stays recognizable.
    canvas.fillRect(getClientRect(), gui::Color(0, 0, 0, 64));
}

void ModulationTargetLayer::registerTarget(int targetIndex, gui::Knob* knob) {
    if (!knob) {
        unregisterTarget(targetIndex);
        return;
    }
    // A knob registered again while it is lifted keeps the container it came from.
    gui::Control* knobParent = knob->parent;
    if (const Target* lifted = knobParent == this ? findRecord(knob) : nullptr)
        knobParent = lifted->parent;
    // Compared in container coordinates, so registering gives the same result whether or not the
    // layer is shown.
    const gui::Rect bounds = restingBounds(knob, knobParent);
    // A knob that lies on a larger one of the same container moves the larger one's line end
    // below itself, so that both ends stay visible.
    for (std::size_t i = targets.size(); i-- > 0;) {
        // Searches from the newest record back and stops at another container, so the knobs of one
        // container must be registered in a row, the larger before the smaller.
        Target& record = targets[i];
        if (record.parent != knobParent)
            break;
        const gui::Rect old = restingBounds(record.knob, record.parent);
        if (old.equals(bounds))
            continue;
        if (old.contains(bounds.getTopLeft())) {
            // With heights 60 and 20 the line end moves down by 80 / 4 - 1 = 19, from the centre
            // at 30 to 49.
            record.connectionPoint.y += (old.getHeight() + bounds.getHeight()) / 4 - 1;
            break;
        }
    }
    targets.push_back(Target{knob, knobParent, targetIndex, knob->getClientCenter()});
    // While the layer is shown, a new knob has to join the lifted ones at once, or it would stay
    // under the dimming until the next prepare.
    if (visible)
        lift(targets.back());
}

void ModulationTargetLayer::unregisterTarget(int targetIndex) {
    // Removing records shifts positions in the list, so the selection is dropped first, whichever
    // target goes.
    if (selectedTarget != -1) {
        targets[std::size_t(selectedTarget)].knob->active = false;
        selectedTarget = -1;
    }
    std::vector<Target> kept;
    for (const Target& record : targets) {
        if (record.targetIndex != targetIndex)
            kept.push_back(record);
        else if (record.knob->parent.get() == this && !hasOtherRecord(record))
            land(record); // not left stranded on the layer
    }
    targets.swap(kept);
}

// A knob is lifted and landed once, however many records name it, so it never moves twice by
// its container's offset; a second prepare or restore changes nothing.
void ModulationTargetLayer::lift(const Target& record) {
    if (record.knob->parent.get() == this)
        return;
    const gui::Point at = record.knob->getPosition();
    record.knob->parent = this;
    // A knob at (30, 40) in a container at (200, 100) goes to (230, 140). land subtracts the
    // container's position again.
    record.knob->setPosition(record.parent->getPosition() + at);
}

void ModulationTargetLayer::land(const Target& record) {
    if (record.knob->parent.get() != this)
        return;
    record.knob->setPosition(record.knob->getPosition() - record.parent->getPosition());
    record.knob->parent = record.parent;
}

// While lifted a knob's bounds are window coordinates; knobs are compared in their container's.
gui::Rect ModulationTargetLayer::restingBounds(gui::Knob* knob, gui::Control* container) const {
    if (knob->parent.get() != this)
        return knob->bounds;
    return gui::offsetRect(knob->bounds, -container->getPosition());
}

const ModulationTargetLayer::Target* ModulationTargetLayer::findRecord(gui::Knob* knob) const {
    // The first record wins for a knob with several targets. The pointer holds only until the list
    // changes.
    for (const Target& record : targets)
        if (record.knob == knob)
            return &record;
    return nullptr;
}

bool ModulationTargetLayer::hasOtherRecord(const Target& record) const {
    // Records of the same target do not count, because unregisterTarget drops them in the same
    // pass.
    for (const Target& other : targets)
        if (&other != &record && other.knob == record.knob &&
            other.targetIndex != record.targetIndex)
            return true;
    return false;
}

void ModulationTargetLayer::prepare() {
    for (const Target& record : targets)
        lift(record);
    visible = true;
}

void ModulationTargetLayer::restore() {
    // The selection is lost here, so a drop has to read getSelectedTargetIndex before restoring.
    if (selectedTarget != -1) {
        targets[std::size_t(selectedTarget)].knob->active = false;
        selectedTarget = -1;
    }
    for (const Target& record : targets)
        land(record);
    visible = false;
}

void ModulationTargetLayer::updateDrag(const gui::Point& point) {
    gui::Control* hit = controlAtPos(point);
    int index = -1;
    // A hit on anything but a registered knob leaves the index at -1, which clears the highlight.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].knob == hit) {
            index = int(i);
            break;
        }
    }
    if (index == selectedTarget)
        return;
    if (selectedTarget != -1)
        targets[std::size_t(selectedTarget)].knob->active = false;
    selectedTarget = index;
    if (index != -1)
        targets[std::size_t(index)].knob->active = true;
}

int ModulationTargetLayer::getTargetIndex(gui::Knob* knob) const {
    const Target* record = findRecord(knob);
    return record ? record->targetIndex : -1;
}

int ModulationTargetLayer::getSelectedTargetIndex() const {
    return selectedTarget == -1 ? -1 : targets[std::size_t(selectedTarget)].targetIndex;
}

gui::Point ModulationTargetLayer::getDragTargetPos(int targetIndex) const {
    // The sum is a window position only while the knob is lifted; at rest it is relative to the
    // container. An unknown target gives (0, 0).
    for (const Target& record : targets)
        if (record.targetIndex == targetIndex)
            return record.knob->getPosition() + record.connectionPoint;
    return gui::Point(0, 0);
}
