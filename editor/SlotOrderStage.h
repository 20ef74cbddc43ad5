#pragma once

#include "gui/Control.h"
#include "gui/Geometry.h"

class ModulationMatrixPluginInterface;
class SlotOrderButton;

// The overlay of a slot-order drag: it covers the editor from (0, 0), so its coordinates are
// window coordinates, and starts invisible. A concrete stage becomes a child of the window,
// shows itself in beginOrder, follows the pointer and applies the move in endOrder.
class SlotOrderStage : public gui::Control {
public:
    explicit SlotOrderStage(ModulationMatrixPluginInterface* editor);
    ~SlotOrderStage() override;

    // Once, at the press: the pointer in stage coordinates and the handle, whose slot moves.
    virtual void beginOrder(const gui::Point& point, SlotOrderButton* button) = 0;
    // At every move of the drag.
    virtual void updateOrder(const gui::Point& point) = 0;
    // Once, at the release.
    virtual void endOrder() = 0;
};
