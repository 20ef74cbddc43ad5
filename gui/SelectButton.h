#pragma once

#include <string>

#include "gui/Button.h"
#include "gui/Menu.h"
#include "gui/ValueEditor.h"

namespace gui {

// A button that shows the selected entry of its own popup menu as its caption; the position
// selects the entry and the menu edits it, inside the press's start and end events.
class SelectButton : public Button, public ValueEditor {
public:
    class SelectMenuItem : public MenuItem {
    public:
        SelectMenuItem(SelectButton* button, int index, const std::string& text);
        void click() override; // selects this entry
        int getIndex() const { return index; }

    private:
        SelectButton* button;
        int index;
    };

    SelectButton(UserInterface* userInterface, Style* style);
    ~SelectButton() override;

    void propertyChange(const AbstractProperty* property) override;
    void mouseDown(MouseButton button, const Point& p, ShiftState shift) override;
    void mouseUp(MouseButton button, const Point& p, ShiftState shift) override;
    void setHint(const std::string& text) override;

    void addItem(const std::string& text);
    // The caption and the check marks follow the position.
    void updateSelected();
    PopupMenu* getMenu() const { return menu; }

private:
    PopupMenu* const menu; // owned; the button's popupMenu
};

} // namespace gui
