#pragma once

#include "gui/Geometry.h"
#include "gui/Knob.h"

class ModulationMatrixPluginInterface;

namespace gui {
class Timer;
}

// A knob that is also a drop target. After a press it does not turn until the pointer moved more
// than 2 pixels or a double-click interval passed, so that a double-click, which shows the
// connections into its target, leaves its value alone.
class ModulationTargetKnob : public gui::Knob {
public:
    ModulationTargetKnob(ModulationMatrixPluginInterface* editor, gui::Knob::Style* style);
    ~ModulationTargetKnob() override;

    void mouseDown(gui::MouseButton button, const gui::Point& point,
                   gui::ShiftState shift) override;
    void mouseLeave() override;
    void mouseMove(const gui::Point& point, gui::ShiftState shift) override;

    void timerTimer(void* sender);

    bool isShowingConnections() const { return showingConnections != 0; }
    gui::Timer* getTimer() const { return timer; }

private:
    ModulationMatrixPluginInterface* editor;
    gui::Point pressPoint{0, 0};
    int showingConnections = 0;
    gui::Timer* timer; // belongs to the user interface
};
