#pragma once

// A control that opens a popup menu on the press the way the toolkit's buttons do: it gives up
// the mouse capture, shows the menu modally, then ends the press with a release of its own.

#include <string>
#include <vector>

#include "ProbeControl.h"
#include "gui/Control.h"
#include "gui/Menu.h"
#include "gui/UserInterface.h"

namespace guitest {

class MenuButton : public gui::Control {
public:
    MenuButton(gui::UserInterface* ui, Log& log, gui::Control* parentControl, const gui::Rect& area,
               gui::PopupMenu* menu)
        : gui::Control(ui), log(log), menu(menu) {
        parent = parentControl;
        setBounds(area.left, area.top, area.getWidth(), area.getHeight());
        onClick = makeHandler(this, &MenuButton::clicked);
    }

    void mouseDown(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override {
        log.push_back("down button " + pointText(p));
        getUserInterface()->captureMouse(nullptr);
        popup(menu);
        mouseUp(button, p, shift);
    }
    void mouseUp(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override {
        log.push_back("up button " + pointText(p));
        gui::Control::mouseUp(button, p, shift);
    }

private:
    void clicked(void*) { log.push_back("click button"); }

    Log& log;
    gui::PopupMenu* menu;
};

// Menu items that write their clicks into a log.
class MenuLog {
public:
    explicit MenuLog(Log& log) : log(log) {}
    gui::MenuItem* add(gui::Menu& parentMenu, const std::string& text) {
        auto* item = new Item(log, text);
        parentMenu.add(item);
        return item;
    }

private:
    class Item : public gui::MenuItem {
    public:
        Item(Log& log, const std::string& text) : gui::MenuItem(text), log(log) {}
        void click() override {
            log.push_back("pick " + text.get());
            gui::MenuItem::click();
        }

    private:
        Log& log;
    };
    Log& log;
};

} // namespace guitest
