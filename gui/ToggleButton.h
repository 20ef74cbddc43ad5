#pragma once

#include <string>
#include <vector>

#include "gui/Button.h"
#include "gui/ValueEditor.h"

namespace gui {

// A toggling button bound to a value editor: on exactly when the position is not 0. Start and
// end events frame every press, also one released outside.
class ToggleButton : public Button, public ValueEditor {
public:
    ToggleButton(UserInterface* userInterface, Style* style);

    void propertyChange(const AbstractProperty* property) override;
    void mouseDown(MouseButton button, const Point& p, ShiftState shift) override;
    void mouseUp(MouseButton button, const Point& p, ShiftState shift) override;
    void setHint(const std::string& text) override;

    // A radio group: the position selects the one member that is on. The first addition puts
    // this button in front of the group.
    void addRadioButton(Button* button);
    void radioButtonClick(void* sender);
    void updateRadioButtons();
    const std::vector<Button*>& getRadioButtons() const { return radioButtons; }

private:
    std::vector<Button*> radioButtons;
};

} // namespace gui
