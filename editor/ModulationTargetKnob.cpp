/*
 * Delays a knob's turning after a press until it is clear that no double-click is meant. mouseDown
 * starts the timer, and mouseMove withholds moves from the base knob while it runs. Distance or
 * time stops it, and it stays off until the next press. A double-click opens the target's
 * connections on the drag stage, and mouseLeave closes them.
 */
#include "editor/ModulationTargetKnob.h"

#include "editor/GestureParts.h"
#include "editor/ModulationDragStage.h"
#include "editor/ModulationMatrixPluginInterface.h"
#include "foundation/System.h"
#include "gui/Timer.h"
#include "gui/UserInterface.h"

#include <cstdlib>

ModulationTargetKnob::ModulationTargetKnob(ModulationMatrixPluginInterface* editor,
                                           gui::Knob::Style* style)
    : gui::Knob(editor->getUserInterface(), style), editor(editor),
      timer(createGestureTimer(editor->getUserInterface(), getDoubleClickInterval(),
                               makeHandler(this, &ModulationTargetKnob::timerTimer))) {}

ModulationTargetKnob::~ModulationTargetKnob() {
    deleteGestureTimer(this, timer);
}

void ModulationTargetKnob::mouseDown(gui::MouseButton button, const gui::Point& point,
                                     gui::ShiftState shift) {
    gui::Knob::mouseDown(button, point, shift);
    pressPoint = point;
    // The view stays open until the pointer leaves, so further presses do not restart the timer.
    if (showingConnections)
        return;
    if (shift & gui::cDoubleClick) {
        timer->enabled = false;
        showingConnections = 1;
        editor->getDragStage()->showTargetConnections(this);
    } else {
        timer->enabled = false; // a full interval from this press, not from an earlier one
        timer->enabled = true;
    }
}

// The knob turns only once the pointer left the double-click distance or the interval passed,
// so that a double-click keeps the value.
void ModulationTargetKnob::mouseMove(const gui::Point& point, gui::ShiftState shift) {
    const int half = getDoubleClickDistance() / 2;
    // Measured from the press, not from the last move, so slow creeping counts too. With a
    // double-click distance of 4, half is 2 and a move of 3 pixels releases the knob.
    if (std::abs(point.x - pressPoint.x) > half || std::abs(point.y - pressPoint.y) > half)
        timer->enabled = false;
    if (showingConnections || timer->enabled)
        return;
    gui::Knob::mouseMove(point, shift);
}

void ModulationTargetKnob::mouseLeave() {
    gui::Knob::mouseLeave();
    if (!showingConnections)
        return;
    showingConnections = 0;
    editor->getDragStage()->showTargetConnections(nullptr);
}

void ModulationTargetKnob::timerTimer(void*) {
    // Stops itself after one tick; the next move then reaches the base knob.
    timer->enabled = false;
}
