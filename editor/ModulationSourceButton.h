#pragma once

#include "gui/Button.h"
#include "gui/Geometry.h"

class ModulationMatrixPluginInterface;

namespace gui {
class Timer;
}

// The draggable icon of one modulation source. A press dims the editor and lifts the target
// knobs; a drag beyond 4 pixels draws the way to a free slot and drops onto a knob; a
// double-click shows the source's connections. While a view runs the button sits on the drag
// stage, at the same place on screen. Its style's on overlay marks a source in use.
class ModulationSourceButton : public gui::Button {
public:
    enum Mode { cIdle = 0, cConnectionsView = 1, cDragPending = 2, cDragging = 3 };

    ModulationSourceButton(ModulationMatrixPluginInterface* editor, int sourceIndex);
    ~ModulationSourceButton() override;

    void mouseDown(gui::MouseButton button, const gui::Point& point,
                   gui::ShiftState shift) override;
    void mouseLeave() override;
    void mouseMove(const gui::Point& point, gui::ShiftState shift) override;
    void mouseUp(gui::MouseButton button, const gui::Point& point, gui::ShiftState shift) override;
    void paint(const gui::Canvas& canvas) override;

    void timerTimer(void* sender);
    // Moves onto the drag stage keeping the window place, and back.
    void placeOnDragStage();
    void restoreParent();
    // Ends whatever view the button runs.
    void endModulationView();

    int getSourceIndex() const { return sourceIndex; }
    int getMode() const { return mode; }
    gui::Timer* getTimer() const { return timer; }

private:
    bool pressed = false;
    ModulationMatrixPluginInterface* editor;
    gui::Control* savedParent = nullptr;
    int sourceIndex;
    gui::Point pressPoint{0, 0};
    int mode = cIdle;
    gui::Timer* timer; // the double-click window; belongs to the user interface
};
