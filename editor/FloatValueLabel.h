#pragma once

#include <memory>

#include "editor/GenericPluginInterface.h"
#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/Label.h"
#include "gui/Timer.h"

class FloatPluginParameter;
class FloatPluginParameterTransform;

// Shows a float parameter's display value with one decimal and edits it by a vertical drag or by
// tap tempo: a quick click arms tapping, and the next press sets the time since the first press.
// Every edit goes to the listener, framed by a start and an end call per press and release.
class FloatValueLabel : public gui::Label {
public:
    float dragStep = 1.0f;     // display units per 2 pixels of vertical drag
    float fineDragStep = 0.1f; // the same while Shift is held

    // Loads "TapDisplay.png" and takes its size; loader errors pass through.
    FloatValueLabel(gui::UserInterface* ui, FloatPluginParameter* parameter,
                    FloatPluginParameterTransform* transform,
                    GenericPluginInterface::InterfaceListener* listener);
    ~FloatValueLabel() override;

    void propertyChange(const AbstractProperty* property) override;
    void mouseDown(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override;
    void mouseMove(const gui::Point& p, gui::ShiftState shift) override;
    void mouseUp(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override;
    void paint(const gui::Canvas& canvas) override;

    void setTapping(bool on);
    bool isTapping() const { return tapping; }
    void tapCancelTimerTimer(void* sender);

    FloatPluginParameter* getParameter() const { return parameter; }
    gui::Bitmap* getTapDisplay() const { return tapDisplay.get(); }
    gui::Timer* getTapCancelTimer() const { return tapCancelTimer.get(); }

private:
    void shownTextChange(void* sender);

    bool dragging = false;
    int lastDragY = 0;
    GenericPluginInterface::InterfaceListener* listener;
    FloatPluginParameter* parameter;
    FloatPluginParameterTransform* transform;
    // Declared in the reverse order of deletion; held so that a failed load leaks nothing.
    std::unique_ptr<IntervalTimer> stopwatch;
    std::unique_ptr<gui::Timer> tapCancelTimer;
    std::unique_ptr<gui::Bitmap> tapDisplay;
    bool tapping = false;
    bool paintingWhole = false; // paint is setting the text of a label it draws whole
};
