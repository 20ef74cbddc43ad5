/*
 * Keeps a toggle state and a value editor's position in step, for a single button or a radio
 * group. Alone, switching on sets position 1 and switching off sets 0; in a group, the position
 * less the minimum is the index of the member that is on. Both directions run through
 * propertyChange, and radioButtonClick also takes the other members' clicks.
 */
#include "gui/ToggleButton.h"

#include <algorithm>

namespace gui {

ToggleButton::ToggleButton(UserInterface* userInterface, Style* style)
    : Button(userInterface, style), ValueEditor(this) {
    toggle = true;
    maximum = 1;
}

void ToggleButton::setHint(const std::string& hintText) {
    hint = hintText;
}

void ToggleButton::propertyChange(const AbstractProperty* property) {
    if (beginPropertyChange(property)) {
        if (property == &on) {
            if (radioButtons.empty())
                adjustPosition(on ? 1 : 0);
            else
                radioButtonClick(static_cast<Control*>(this));
        } else if (property == &position || property == &minimum || property == &maximum) {
            // A range change may have clamped the position without telling this handler.
            if (radioButtons.empty())
                on = position != 0;
            else
                updateRadioButtons();
        }
        endPropertyChange();
    }
    Button::propertyChange(property);
}

void ToggleButton::mouseDown(MouseButton button, const Point& p, ShiftState shift) {
    startChange();
    Button::mouseDown(button, p, shift);
}

void ToggleButton::mouseUp(MouseButton button, const Point& p, ShiftState shift) {
    // A click handler may delete the button.
    LifeGuard guard(this);
    Button::mouseUp(button, p, shift);
    if (guard.isAlive())
        endChange();
}

void ToggleButton::addRadioButton(Button* button) {
    if (radioButtons.empty()) {
        // Entered before on is set, so that change is already handled as a group's and selects
        // index 0.
        radioButtons.push_back(this);
        on = true;
    }
    radioButtons.push_back(button);
    button->toggle = true;
    button->on = false;
    // Takes over the member's click event. This button needs no handler: a change of its on
    // reaches radioButtonClick through propertyChange.
    button->onClick = makeHandler(this, &ToggleButton::radioButtonClick);
    maximum = int(radioButtons.size()) - 1;
}

void ToggleButton::radioButtonClick(void* sender) {
    // Senders are controls: a member's click event, or this button itself.
    Control* control = static_cast<Control*>(sender);
    // Both sides are compared as Control pointers, the type the void pointer must have been made
    // from.
    auto it = std::find_if(radioButtons.begin(), radioButtons.end(),
                           [control](Button* b) { return static_cast<Control*>(b) == control; });
    if (it == radioButtons.end())
        return;
    adjustPosition(minimum + int(it - radioButtons.begin()));
    // Needed even when the position stays the same: if the selected member was switched off, this
    // puts it on again.
    updateRadioButtons();
}

void ToggleButton::updateRadioButtons() {
    for (std::size_t i = 0; i < radioButtons.size(); ++i)
        radioButtons[i]->on = int(i) == position - minimum;
}

} // namespace gui
