/*
 * Turns presses on a source icon into one of two views on the drag stage: the lines of a possible
 * drag, or the source's existing connections. The mode field carries the state from mouseDown
 * through mouseMove to mouseUp, mouseLeave or the timer, and the views they close go through
 * endModulationView. The timer marks the time in which a second click may follow; while it runs, a
 * released button keeps its view. The button is reparented to the stage during a view, so each
 * start has to be matched by one end that puts it back.
 */
#include "editor/ModulationSourceButton.h"

#include "editor/GestureParts.h"
#include "editor/ModulationDragStage.h"
#include "editor/ModulationMatrixPluginInterface.h"
#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Timer.h"
#include "gui/UserInterface.h"
#include "plugin/modmatrix/ModMatrixParamController.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"

#include <cstdlib>

namespace {
constexpr int cDragThreshold = 4; // pixels on either axis before a press becomes a drag
} // namespace

ModulationSourceButton::ModulationSourceButton(ModulationMatrixPluginInterface* editor,
                                               int sourceIndex)
    : gui::Button(editor->getUserInterface(), editor->getSourceButtonStyle()), editor(editor),
      sourceIndex(sourceIndex),
      timer(createGestureTimer(editor->getUserInterface(), getDoubleClickInterval(),
                               makeHandler(this, &ModulationSourceButton::timerTimer))) {}

ModulationSourceButton::~ModulationSourceButton() {
    // The timer belongs to the user interface, but its handler points at this button, so it must
    // go before the button does.
    deleteGestureTimer(this, timer);
}

void ModulationSourceButton::mouseDown(gui::MouseButton button, const gui::Point& point,
                                       gui::ShiftState shift) {
    gui::Button::mouseDown(button, point, shift);
    pressed = true;
    editor->hideWelcomeHint();
    if (mode == cConnectionsView) {
        endModulationView();
        return;
    }
    // A running timer means the first press's view is still up. Ending it puts the button back in
    // its container and in idle mode, so the second press starts like a first one.
    if (timer->enabled)
        endModulationView(); // the second click of a double-click
    else if (mode != cIdle)
        return;
    editor->sourceButtonPressed();
    // Other mouse buttons are reported to the editor but start no view.
    if (button != gui::cPrimaryButton)
        return;
    pressPoint = point;
    placeOnDragStage();
    if (shift & gui::cDoubleClick) {
        mode = cConnectionsView;
        editor->getDragStage()->showSourceConnections(this);
    } else {
        mode = cDragPending;
        editor->getDragStage()->beginDrag(this);
        timer->enabled = true;
    }
}

void ModulationSourceButton::mouseMove(const gui::Point& point, gui::ShiftState shift) {
    if (mode == cIdle) {
        gui::Button::mouseMove(point, shift);
        return;
    }
    // A press at x = 10 is still a click at 14 and becomes a drag at 15. If the button is already
    // up, the same distance ends the view kept for a second click.
    if (mode == cDragPending && (std::abs(point.x - pressPoint.x) > cDragThreshold ||
                                 std::abs(point.y - pressPoint.y) > cDragThreshold)) {
        if (pressed) {
            mode = cDragging;
            // From here mouseUp sees the timer off and ends the drag, however quick it was.
            timer->enabled = false;
        } else {
            endModulationView();
        }
    }
    // The button's position is in stage coordinates by now, so the sum is the pointer on the
    // stage.
    if (mode == cDragging)
        editor->getDragStage()->updateDrag(point + getPosition());
}

void ModulationSourceButton::mouseUp(gui::MouseButton button, const gui::Point& point,
                                     gui::ShiftState shift) {
    // A quick click keeps its view until the timer, so that a second click can still come.
    if ((mode == cDragPending || mode == cDragging) && !timer->enabled)
        endModulationView();
    pressed = false;
    gui::Button::mouseUp(button, point, shift);
}

void ModulationSourceButton::mouseLeave() {
    gui::Button::mouseLeave();
    // While the mouse button is held, leaving the icon ends no drag, because a drop happens
    // outside it.
    if (mode == cConnectionsView || ((mode == cDragPending || mode == cDragging) && !pressed))
        endModulationView();
}

void ModulationSourceButton::timerTimer(void*) {
    // A press held longer than the interval keeps its view; mouseUp then finds the timer off and
    // ends it.
    if (!pressed)
        endModulationView();
    timer->enabled = false;
}

void ModulationSourceButton::paint(const gui::Canvas& canvas) {
    gui::Button::paint(canvas);
    gui::Bitmap* inUse = getStyle()->overlayOn;
    if (inUse->getWidth() < 1 || inUse->getHeight() < 1)
        return;
    if (editor->getMatrixPlugin()->getModMatrixController()->hasSourceSlots(sourceIndex))
        canvas.drawBitmap(inUse, gui::Point(0, 0), 255);
}

// Both keep a second call harmless, so that a view ended twice cannot shift the button.
void ModulationSourceButton::placeOnDragStage() {
    if (savedParent)
        return;
    savedParent = parent;
    parent = editor->getDragStage();
    // A button at (20, 10) in a container at (100, 50) goes to (120, 60); restoreParent subtracts
    // the same offset.
    setPosition(savedParent->getPosition() + getPosition());
}

void ModulationSourceButton::restoreParent() {
    if (!savedParent)
        return;
    setPosition(getPosition() - savedParent->getPosition());
    parent = savedParent;
    savedParent = nullptr;
}

void ModulationSourceButton::endModulationView() {
    timer->enabled = false;
    restoreParent();
    // The mode selects which view the stage closes, so it may be reset only after this call.
    if (mode == cConnectionsView)
        editor->getDragStage()->showSourceConnections(nullptr);
    else
        editor->getDragStage()->endDrag();
    mode = cIdle;
    editor->reservedModulationHook();
}
