#include "gui/offscreen/OffscreenPopupMenu.h"

#include "gui/offscreen/OffscreenInterface.h"

namespace gui {

namespace {

void listEntries(const Menu& menu, int depth, std::vector<OffscreenInterface::MenuEntry>& out) {
    for (int i = 0; i < menu.getCount(); ++i) {
        const MenuItem* item = menu.getItem(i);
        if (!item->visible)
            continue;
        out.push_back({item->text, depth, item->enabled, item->checkMark, item->isDivider()});
        if (item->getCount() > 0)
            listEntries(*item, depth + 1, out);
    }
}

// The item the answer names, when a user could pick it: every step shown and enabled, the last
// neither a separator nor a submenu.
MenuItem* resolve(const Menu& menu, const std::vector<int>& path) {
    const Menu* level = &menu;
    MenuItem* item = nullptr;
    for (int index : path) {
        if (index < 0 || index >= level->getCount())
            return nullptr;
        item = level->getItem(index);
        if (!item->visible || !item->enabled || item->isDivider())
            return nullptr;
        level = item;
    }
    if (!item || item->getCount() > 0)
        return nullptr;
    return item;
}

} // namespace

void OffscreenPopupMenu::popup(const Rect& area) {
    PopupMenu::popup(area);
    if (OffscreenControl* root = userInterface->getRootControl())
        root->prepareForMenu();

    OffscreenInterface::ShownMenu shown;
    shown.area = area;
    shown.place = Point(area.left, area.bottom + 5);
    listEntries(*this, 0, shown.entries);
    userInterface->menuShown(shown);

    // The pick runs after the menu has closed.
    if (MenuItem* item = resolve(*this, userInterface->takeMenuAnswer()))
        item->click();
}

} // namespace gui
