/*
 * Turns a button into a selector whose entries live in a popup menu it owns. A clicked entry only
 * adjusts the position; propertyChange then calls updateSelected, which brings the caption and the
 * check marks into line. mouseDown opens a change with startChange and mouseUp closes it with
 * endChange.
 */
#include "gui/SelectButton.h"

#include "gui/Text.h"
#include "gui/UserInterface.h"

namespace gui {

SelectButton::SelectMenuItem::SelectMenuItem(SelectButton* button, int index,
                                             const std::string& text)
    : MenuItem(text), button(button), index(index) {}

// The index counts from 0, the position from minimum: with a minimum of 5, entry 2 sets position
// 7, and updateSelected subtracts the minimum again.
void SelectButton::SelectMenuItem::click() {
    button->adjustPosition(button->minimum + index);
}

SelectButton::SelectButton(UserInterface* userInterface, Style* style)
    : Button(userInterface, style), ValueEditor(this), menu(userInterface->createPopupMenu()) {
    popupMenu = menu;
}

SelectButton::~SelectButton() {
    delete menu;
}

void SelectButton::setHint(const std::string& hintText) {
    hint = hintText;
}

void SelectButton::addItem(const std::string& itemText) {
    if (menu)
        menu->add(new SelectMenuItem(this, menu->getCount(), itemText));
    updateSelected();
}

// A position outside the entries, as with an empty menu, gives an empty caption and no check mark.
void SelectButton::updateSelected() {
    const int count = menu ? menu->getCount() : 0;
    const int selected = position - minimum;
    if (text)
        text->text = selected >= 0 && selected < count ? menu->getItem(selected)->text.get() : "";
    for (int k = 0; k < count; ++k)
        menu->getItem(k)->checkMark = k == selected;
}

void SelectButton::propertyChange(const AbstractProperty* property) {
    if (beginPropertyChange(property)) {
        // A range change may have clamped the position without telling this handler.
        if (property == &position || property == &minimum || property == &maximum)
            updateSelected();
        endPropertyChange();
    }
    Button::propertyChange(property);
}

void SelectButton::mouseDown(MouseButton button, const Point& p, ShiftState shift) {
    startChange();
    Button::mouseDown(button, p, shift);
}

void SelectButton::mouseUp(MouseButton button, const Point& p, ShiftState shift) {
    // The base handler may run code that deletes this button, and endChange would then use a dead
    // object.
    LifeGuard guard(this);
    Button::mouseUp(button, p, shift);
    if (guard.isAlive())
        endChange();
}

} // namespace gui
