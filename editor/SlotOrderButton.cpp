#include "editor/SlotOrderButton.h"

#include "editor/ModulationMatrixPluginInterface.h"
#include "editor/SlotOrderStage.h"

SlotOrderButton::SlotOrderButton(ModulationMatrixPluginInterface* editor, gui::Button::Style* style,
                                 int slot)
    : gui::Button(editor->getUserInterface(), style), slot(slot), editor(editor) {}

SlotOrderButton::~SlotOrderButton() = default;

void SlotOrderButton::mouseDown(gui::MouseButton button, const gui::Point& point,
                                gui::ShiftState shift) {
    gui::Button::mouseDown(button, point, shift);
    if (dragging)
        return;
    // On the stage, at the same window place, the handle is drawn above the strip.
    SlotOrderStage* stage = editor->getSlotOrderStage();
    savedParent = parent;
    parent = stage;
    setPosition(savedParent->getPosition() + getPosition());
    dragging = 1;
    lastPoint = getPosition() + point;
    stage->beginOrder(lastPoint, this);
}

// The window system reports the pointer again before every release; a report without motion
// is no move of the drag.
void SlotOrderButton::mouseMove(const gui::Point& point, gui::ShiftState shift) {
    if (!dragging) {
        gui::Button::mouseMove(point, shift);
        return;
    }
    const gui::Point stagePoint = getPosition() + point;
    if (stagePoint == lastPoint)
        return;
    lastPoint = stagePoint;
    editor->getSlotOrderStage()->updateOrder(stagePoint);
}

void SlotOrderButton::mouseUp(gui::MouseButton button, const gui::Point& point,
                              gui::ShiftState shift) {
    if (dragging) {
        dragging = 0;
        editor->getSlotOrderStage()->endOrder();
        setPosition(getPosition() - savedParent->getPosition());
        parent = savedParent;
    }
    gui::Button::mouseUp(button, point, shift);
}
