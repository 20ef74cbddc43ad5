#pragma once

#include "foundation/Property.h"
#include "gui/Color.h"
#include "gui/Control.h"
#include "gui/Geometry.h"
#include "plugin/modmatrix/ModulationMatrix.h"

class ModulationMatrixPluginInterface;
class ModulationSourceButton;
class ModulationTargetKnob;
class ModulationTargetLayer;

namespace gui {
class Bitmap;
class Timer;
} // namespace gui

// The overlay above everything that runs the modulation views: it draws a source's or a
// target's connections, or during a drag the line from the source to the chosen slot and on to
// the pointer, with a dot at each end, and drops a new connection onto the highlighted knob. Its
// coordinates are window coordinates.
class ModulationDragStage : public gui::Control {
public:
    enum Mode { cIdle = 0, cShowingConnections = 1, cDragBegun = 2, cDragging = 3 };

    Property<gui::Color> lineColor{nullptr, gui::Color(255, 255, 255, 255)};
    Property<int> lineWidth{nullptr, 3};

    ModulationDragStage(ModulationMatrixPluginInterface* editor, ModulationTargetLayer* layer);
    ~ModulationDragStage() override;

    void paint(const gui::Canvas& canvas) override;

    // A null button or knob ends the view.
    void showSourceConnections(ModulationSourceButton* button);
    void beginDrag(ModulationSourceButton* button);
    void showTargetConnections(ModulationTargetKnob* knob);
    // One drag step to a stage point; the first chooses the slot.
    void updateDrag(const gui::Point& point);
    // The drop.
    void endDrag();
    void selectFreeSlot();
    void finishDrag();
    void timerTimer(void* sender);
    gui::Rect getDotRect(const gui::Point& point) const;

    // The dot drawn at each line end, owned; empty draws no dots.
    gui::Bitmap* getDotBitmap() const { return dotBitmap; }
    int getMode() const { return mode; }
    int getSlot() const { return slot; }
    gui::Timer* getTimer() const { return timer; }

private:
    void initializeSourceFeedback(ModulationSourceButton* button);
    void initializeTargetFeedback(ModulationTargetKnob* knob);
    void startView();
    void readSlotPositions();
    void drawDragFeedback(const gui::Canvas& canvas);
    void drawConnections(const gui::Canvas& canvas);
    void drawLine(const gui::Canvas& canvas, const gui::Point& from, const gui::Point& to);
    void drawDot(const gui::Canvas& canvas, const gui::Point& point);

    ModulationMatrix::Controller* controller;
    gui::Bitmap* dotBitmap;
    gui::Point dotOffset{0, 0};
    ModulationMatrixPluginInterface* editor;
    gui::Point dragPoint{0, 0};
    int slot = -1;
    gui::Point slotSourcePos{0, 0};
    gui::Point slotTargetPos{0, 0};
    ModulationSourceButton* sourceButton = nullptr;
    ModulationTargetKnob* targetKnob = nullptr;
    gui::Point sourceCenter{0, 0};
    int mode = cIdle;
    ModulationTargetLayer* targetLayer;
    gui::Timer* timer; // belongs to the user interface
};
