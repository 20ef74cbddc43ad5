/*
 * Keeps an ordered list of menu items that the menu owns and deletes, and passes clicks and popup
 * requests on as events.
 */
#include "gui/Menu.h"

#include <algorithm>

namespace gui {

const char* const MenuItem::cDivider = "-";

Menu::~Menu() {
    clear();
}

int Menu::add(MenuItem* item) {
    items.push_back(item);
    return int(items.size()) - 1;
}

void Menu::insert(int index, MenuItem* item) {
    // An index out of range moves to the nearer end: in a list of three items, -1 inserts at the
    // front and 10 appends.
    index = std::clamp(index, 0, int(items.size()));
    items.insert(items.begin() + index, item);
}

int Menu::addDivider() {
    return add(new MenuItem(MenuItem::cDivider));
}

void Menu::insertDivider(int index) {
    insert(index, new MenuItem(MenuItem::cDivider));
}

void Menu::clear() {
    // Taken off the list first: an item's destructor never sees a half-cleared list.
    std::vector<MenuItem*> old;
    old.swap(items);
    for (MenuItem* item : old)
        delete item;
}

MenuItem::MenuItem(const std::string& text) : text(nullptr, text) {}

MenuItem::MenuItem(const std::string& text, NotifyEvent::Handler* handler) : text(nullptr, text) {
    onClick = handler;
}

void MenuItem::click() {
    onClick(this);
}

void PopupMenu::popup(const Rect&) {
    onPopup(this);
}

} // namespace gui
