#pragma once

#include "gui/Button.h"
#include "gui/Geometry.h"

class ModulationMatrixPluginInterface;

// The handle of a shown slot: a press lifts it onto the editor's slot-order stage at the same
// window place, and the stage hears the begin, every move and the end of the drag.
class SlotOrderButton : public gui::Button {
public:
    SlotOrderButton(ModulationMatrixPluginInterface* editor, gui::Button::Style* style, int slot);
    ~SlotOrderButton() override;

    void mouseDown(gui::MouseButton button, const gui::Point& point,
                   gui::ShiftState shift) override;
    void mouseMove(const gui::Point& point, gui::ShiftState shift) override;
    void mouseUp(gui::MouseButton button, const gui::Point& point, gui::ShiftState shift) override;

    bool isOrdering() const { return dragging != 0; }

    // The slot the handle moves; the slot strip rewrites it when it shows another bank.
    int slot;

private:
    ModulationMatrixPluginInterface* editor;
    gui::Control* savedParent = nullptr;
    int dragging = 0;
    gui::Point lastPoint; // the pointer last reported, in stage coordinates
};
