/*
 * Plays a popup menu without showing one. The visible tree is recorded first, then the next
 * scripted answer is followed level by level, and the item it ends on is clicked. A path that a
 * user could not follow ends in a MenuScriptError.
 */
#include "gui/offscreen/OffscreenPopupMenu.h"

#include "gui/offscreen/OffscreenInterface.h"

namespace gui {

namespace {

void listEntries(const Menu& menu, int depth, std::vector<OffscreenInterface::MenuEntry>& out) {
    for (int i = 0; i < menu.getCount(); ++i) {
        const MenuItem* item = menu.getItem(i);
        // A hidden submenu is skipped with its whole content, since the recursion comes later in
        // the loop.
        if (!item->visible)
            continue;
        out.push_back({item->text, depth, item->enabled, item->checkMark, item->isDivider()});
        if (item->getCount() > 0)
            listEntries(*item, depth + 1, out);
    }
}

// The item at one step of a scripted path; by text, the first shown item of that text.
MenuItem* findStep(const Menu& level, const OffscreenInterface::MenuAnswer& answer, size_t step) {
    if (!answer.byText) {
        // Indices count hidden items and separators too: with item 0 hidden and item 1 visible,
        // index 1 picks the entry shown first.
        const int index = answer.indices[step];
        if (index < 0 || index >= level.getCount())
            throw MenuScriptError("menu script: no item " + std::to_string(index));
        return level.getItem(index);
    }
    const std::string& text = answer.texts[step];
    MenuItem* hidden = nullptr;
    for (int i = 0; i < level.getCount(); ++i) {
        MenuItem* item = level.getItem(i);
        if (item->text.get() != text)
            continue;
        if (item->visible)
            return item;
        // Kept so that resolve can report the item as hidden rather than missing; a visible item
        // of the same text further down still wins.
        hidden = hidden ? hidden : item;
    }
    if (hidden)
        return hidden;
    throw MenuScriptError("menu script: no item \"" + text + "\"");
}

// The item the answer picks; null when it only opens a submenu or picks nothing.
MenuItem* resolve(const Menu& menu, const OffscreenInterface::MenuAnswer& answer) {
    const size_t steps = answer.byText ? answer.texts.size() : answer.indices.size();
    const Menu* level = &menu;
    MenuItem* item = nullptr;
    for (size_t step = 0; step < steps; ++step) {
        item = findStep(*level, answer, step);
        const std::string text = item->text;
        if (!item->visible)
            throw MenuScriptError("menu script: \"" + text + "\" is hidden");
        if (item->isDivider())
            throw MenuScriptError("menu script: a separator cannot be picked");
        if (!item->enabled)
            throw MenuScriptError("menu script: \"" + text + "\" is disabled");
        level = item;
    }
    // item is null for an empty path; with children it is a submenu, which cannot be the choice.
    if (!item || item->getCount() > 0)
        return nullptr;
    return item;
}

} // namespace

void OffscreenPopupMenu::popup(const Rect& area) {
    PopupMenu::popup(area); // the owner rebuilds the items here
    if (OffscreenControl* root = userInterface->getRootControl())
        root->prepareForMenu();

    OffscreenInterface::ShownMenu shown;
    shown.area = area;
    // Five below the area's bottom edge: a bottom of 20 gives a top of 25.
    shown.place = Point(area.left, area.bottom + 5);
    listEntries(*this, 0, shown.entries);
    // Recorded before the answer is resolved, so the menu is listed even when the script throws.
    userInterface->menuShown(shown);

    // The pick runs after the menu has closed.
    if (MenuItem* item = resolve(*this, userInterface->takeMenuAnswer()))
        item->click();
}

} // namespace gui
