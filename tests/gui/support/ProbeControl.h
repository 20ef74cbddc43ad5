/*
 * Reports each mouse event it receives as a line made of the event, its name and, for presses,
 * moves and releases, the point. Controls sharing one log leave a single ordered trace that shows
 * which of them got an event and in what order. The public fields set the opacity it reports,
 * silence its move lines and count its resizes.
 */
#pragma once

// A control that writes what happens to it into a shared log, for routing tests through the
// headless interface.

#include <string>
#include <vector>

#include "gui/Canvas.h"
#include "gui/Control.h"

namespace guitest {

using Log = std::vector<std::string>;

inline std::string pointText(const gui::Point& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

class ProbeControl : public gui::Control {
public:
    ProbeControl(gui::UserInterface* ui, Log& log, const std::string& name,
                 gui::Control* parentControl, const gui::Rect& area, gui::Color fill = gui::Color())
        : gui::Control(ui), log(log), name(name), fill(fill) {
        parent = parentControl;
        setBounds(area.left, area.top, area.getWidth(), area.getHeight());
        onClick = makeHandler(this, &ProbeControl::clicked);
    }

    int opacityAt = 255;
    bool logMoves = true;
    int resizedCount = 0;

    int getOpacityAt(const gui::Point&) override { return opacityAt; }
    void mouseDown(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override {
        log.push_back("down " + name + " " + pointText(p));
        // The line is logged first, so lines that the base handling leads to come after it.
        gui::Control::mouseDown(button, p, shift);
    }
    void mouseMove(const gui::Point& p, gui::ShiftState shift) override {
        if (logMoves)
            log.push_back("move " + name + " " + pointText(p));
        gui::Control::mouseMove(p, shift);
    }
    void mouseUp(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override {
        log.push_back("up " + name + " " + pointText(p));
        gui::Control::mouseUp(button, p, shift);
    }
    // Enter and leave stop here, while presses, moves and releases go on to the base class.
    void mouseEnter() override { log.push_back("enter " + name); }
    void mouseLeave() override { log.push_back("leave " + name); }
    void resized() override { ++resizedCount; }
    void paint(const gui::Canvas& canvas) override {
        if (fill.a != 0)
            canvas.fillRect(getClientRect(), fill);
    }

private:
    void clicked(void*) { log.push_back("click " + name); }

    // Held by reference, so the log must outlive the control.
    Log& log;
    std::string name;
    gui::Color fill;
};

} // namespace guitest
