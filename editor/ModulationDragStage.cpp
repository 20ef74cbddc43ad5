/*
 * Draws the modulation views and carries a drag from a source button to a new connection. The mode
 * decides what paint shows, and the start methods set it before preparing the target layer and
 * making the stage visible. A drag runs beginDrag, then updateDrag for each movement, then
 * endDrag; the first updateDrag picks the slot that the rest of the drag uses. After a successful
 * drop the timer keeps the finished line on screen for a moment before finishDrag hides the stage.
 * Connection views use no timer and end when their show method is called with null.
 */
#include "editor/ModulationDragStage.h"

#include "editor/GestureParts.h"
#include "editor/ModulationMatrixPluginInterface.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Timer.h"
#include "gui/UserInterface.h"
#include "plugin/modmatrix/ModMatrixParamController.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int cDropDisplayMs = 800;
constexpr int cHitEverywhere = 240; // the default threshold: the stage catches every press
constexpr int cHitNowhere = 255;
const char* const cNoFreeSlotMessage =
    "No free slots are available. Clear one or more slots and try again.";
} // namespace

// The initializers use the editor parameter, which hides the member of the same name, so they do
// not depend on the order of the members. The editor must already know its matrix plug-in here,
// because the controller is fetched once and kept.
ModulationDragStage::ModulationDragStage(ModulationMatrixPluginInterface* editor,
                                         ModulationTargetLayer* layer)
    : gui::Control(editor->getUserInterface()),
      controller(editor->getMatrixPlugin()->getModMatrixController()),
      dotBitmap(editor->getUserInterface()->createBitmap()), editor(editor), targetLayer(layer),
      timer(createGestureTimer(editor->getUserInterface(), cDropDisplayMs,
                               makeHandler(this, &ModulationDragStage::timerTimer))) {
    coverEditor(this, editor);
}

ModulationDragStage::~ModulationDragStage() {
    delete dotBitmap;
    deleteGestureTimer(this, timer);
}

void ModulationDragStage::showSourceConnections(ModulationSourceButton* button) {
    mode = button ? cShowingConnections : cIdle;
    initializeSourceFeedback(button);
}

// Until the first updateDrag the stage is visible but paints nothing, since paint has no branch
// for cDragBegun.
void ModulationDragStage::beginDrag(ModulationSourceButton* button) {
    mode = cDragBegun;
    initializeSourceFeedback(button);
}

void ModulationDragStage::showTargetConnections(ModulationTargetKnob* knob) {
    mode = knob ? cShowingConnections : cIdle;
    initializeTargetFeedback(knob);
}

void ModulationDragStage::initializeSourceFeedback(ModulationSourceButton* button) {
    if (!button) {
        targetLayer->restore();
        sourceButton = nullptr;
        visible = false;
        return;
    }
    // A drop still on display would otherwise let the timer call finishDrag in the middle of the
    // new drag, clearing sourceButton and hiding the stage.
    timer->enabled = false;
    sourceButton = button;
    mouseOpacityThreshold = cHitEverywhere; // the stage catches every press beside the button
    sourceCenter = dragPoint = button->getClientCenter() + button->getPosition();
    startView();
}

void ModulationDragStage::initializeTargetFeedback(ModulationTargetKnob* knob) {
    if (!knob) {
        targetLayer->restore();
        targetKnob = nullptr;
        mouseOpacityThreshold = cHitEverywhere;
        visible = false;
        return;
    }
    timer->enabled = false;
    // drawConnections tests sourceButton first, so one left over would be drawn in place of the
    // knob's connections.
    sourceButton = nullptr; // a drop still on display shows no longer
    targetKnob = knob;
    startView();
    // The knob under the stage keeps the pointer.
    mouseOpacityThreshold = cHitNowhere;
}

void ModulationDragStage::startView() {
    // Measured at the start of each view, because the bitmap can be loaded or changed through
    // getDotBitmap after construction. Halves are cut: a dot 11 wide gives an offset of 5.
    dotOffset = gui::Point(dotBitmap->getWidth() / 2, dotBitmap->getHeight() / 2);
    targetLayer->prepare();
    visible = true;
    invalidate(); // a new view replaces whatever was drawn
}

void ModulationDragStage::updateDrag(const gui::Point& point) {
    // Each dot's rectangle grown by the line width: a dot smaller than the line, or an empty
    // one, would leave the ends of the old line on screen.
    const int grow = std::max(0, lineWidth.get());
    auto area = [this, grow](const gui::Point& p) {
        const gui::Rect r = getDotRect(p);
        return gui::Rect(r.left - grow, r.top - grow, r.right + grow, r.bottom + grow);
    };
    // Only the line from the slot to the pointer moves during a drag. The union of its fixed end
    // with the old and the new pointer position covers both the line to erase and the line to
    // draw. With a 10 by 10 dot at (100, 50) and a line width of 3, the left edge is 95 and grows
    // to 92.
    gui::Rect dirty = area(slotTargetPos);
    dirty.setUnion(area(dragPoint));
    dirty.setUnion(area(point));
    dragPoint = point;
    if (mode == cDragging) {
        invalidate(dirty);
    } else {
        // The first step only. The slot stays the same until the drop, and the whole stage is
        // repainted because the line from the source to the slot appears now as well.
        selectFreeSlot();
        mode = cDragging;
        invalidate();
    }
    // Without a slot there is nothing to connect, so the layer is not told about the movement.
    if (slot != -1)
        targetLayer->updateDrag(point);
}

// Tries the editor's preferred range first and then all slots, so a full preferred range does not
// stop a connection while another slot is free. A result of -1 means none was found, and the
// stored slot positions are then left as they were.
void ModulationDragStage::selectFreeSlot() {
    int first = 0;
    int last = 0;
    editor->getPreferredSlotRange(first, last);
    slot = controller->selectFreeSlot(first, last);
    if (slot == -1)
        slot = controller->selectFreeSlot(0, controller->getNumSlots() - 1);
    if (slot != -1)
        readSlotPositions();
}

void ModulationDragStage::readSlotPositions() {
    slotSourcePos = editor->getSlotSourcePos(slot);
    slotTargetPos = editor->getSlotTargetPos(slot);
}

void ModulationDragStage::endDrag() {
    // Read before restore, so the drop does not depend on what restore does to the selection.
    const int target = targetLayer->getSelectedTargetIndex();
    targetLayer->restore();
    if (target == -1 || !sourceButton) {
        finishDrag();
    } else {
        editor->makeConnection(slot, sourceButton->getSourceIndex(), target);
        // Connecting may show another bank, which moves the slot.
        readSlotPositions();
        invalidate();
        // The mode stays cDragging and sourceButton stays set, so paint goes on drawing the new
        // connection until the timer fires.
        timer->enabled = true;
    }
    // A press released without movement is still in cDragBegun and gets no message; slot may then
    // hold the result of an earlier drag.
    if (mode == cDragging && slot == -1)
        getUserInterface()->showMessage(cNoFreeSlotMessage);
}

void ModulationDragStage::finishDrag() {
    // endDrag can get here while a connection view is shown, and that view must stay until its own
    // show method ends it.
    if (mode == cShowingConnections)
        return;
    sourceButton = nullptr;
    visible = false;
}

void ModulationDragStage::timerTimer(void*) {
    // Disabled first, so that each drop gets a single display period.
    timer->enabled = false;
    finishDrag();
}

gui::Rect ModulationDragStage::getDotRect(const gui::Point& point) const {
    return gui::Rect(point - dotOffset, dotBitmap->getWidth(), dotBitmap->getHeight());
}

void ModulationDragStage::paint(const gui::Canvas& canvas) {
    if (mode == cShowingConnections)
        drawConnections(canvas);
    else if (mode == cDragging && slot != -1)
        drawDragFeedback(canvas);
}

void ModulationDragStage::drawLine(const gui::Canvas& canvas, const gui::Point& from,
                                   const gui::Point& to) {
    canvas.drawLine(from, to, lineColor, float(lineWidth.get()));
}

void ModulationDragStage::drawDot(const gui::Canvas& canvas, const gui::Point& point) {
    canvas.drawBitmap(dotBitmap, point - dotOffset, 255);
}

// The lines come first so that the dots cover their ends. No line joins the two slot points, so
// the slot itself forms the gap between them.
void ModulationDragStage::drawDragFeedback(const gui::Canvas& canvas) {
    drawLine(canvas, sourceCenter, slotSourcePos);
    drawLine(canvas, slotTargetPos, dragPoint);
    drawDot(canvas, slotSourcePos);
    drawDot(canvas, slotTargetPos);
    drawDot(canvas, dragPoint);
}

// Queried on every paint: the views are short and the slots may change under them.
void ModulationDragStage::drawConnections(const gui::Canvas& canvas) {
    std::vector<int> slots;
    if (sourceButton) {
        controller->getSourceSlots(sourceButton->getSourceIndex(), slots);
        const gui::Point p = sourceButton->getClientCenter() + sourceButton->getPosition();
        // All lines of this view start at the one source button. A source used in two valid slots
        // gives four lines and six dots.
        for (int s : slots) {
            if (!controller->isSlotValid(s))
                continue;
            const gui::Point a = editor->getSlotSourcePos(s);
            const gui::Point b = editor->getSlotTargetPos(s);
            const gui::Point k = editor->getDragTargetPos(controller->getSlotTarget(s));
            drawLine(canvas, p, a);
            drawLine(canvas, b, k);
            drawDot(canvas, a);
            drawDot(canvas, b);
            drawDot(canvas, k);
        }
    } else if (targetKnob) {
        controller->getTargetSlots(targetLayer->getTargetIndex(targetKnob), slots);
        for (int s : slots) {
            if (!controller->isSlotValid(s))
                continue;
            // Here the source differs from slot to slot, so its button is looked up each time.
            const gui::Point source = editor->getSourceButtonPos(controller->getSlotSource(s));
            const gui::Point a = editor->getSlotSourcePos(s);
            const gui::Point b = editor->getSlotTargetPos(s);
            const gui::Point k = editor->getDragTargetPos(controller->getSlotTarget(s));
            drawLine(canvas, source, a);
            drawDot(canvas, a);
            drawDot(canvas, source);
            drawLine(canvas, b, k);
            drawDot(canvas, b);
            drawDot(canvas, k);
        }
    }
}
