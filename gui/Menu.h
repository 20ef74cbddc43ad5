#pragma once

#include <string>
#include <vector>

#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"
#include "gui/Geometry.h"

namespace gui {

class MenuItem;

// An owned list of items in display order; an item with items of its own is a submenu.
class Menu {
public:
    Menu() = default;
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    MenuItem* getItem(int index) const { return items[index]; } // 0 <= index < getCount()
    int getCount() const { return int(items.size()); }
    int add(MenuItem* item);
    void insert(int index, MenuItem* item);
    int addDivider();
    void insertDivider(int index);
    void clear();

private:
    std::vector<MenuItem*> items;
};

class MenuItem : public Menu {
public:
    static const char* const cDivider; // the text that makes an item a separator line

    // Without owner: a shown menu changes only when it is built again.
    Property<std::string> text;
    Property<bool> checkMark{nullptr, false};
    Property<bool> enabled{nullptr, true};
    Property<bool> visible{nullptr, true};
    NotifyEvent onClick;

    MenuItem() = default;
    explicit MenuItem(const std::string& text);
    MenuItem(const std::string& text, NotifyEvent::Handler* onClick); // owns the handler

    bool isDivider() const { return text.get() == cDivider; }
    virtual void click();
};

// The root of a menu tree that can be shown below a rectangle. The platform subclass shows it;
// this base only announces it.
class PopupMenu : public Menu {
public:
    NotifyEvent onPopup; // the owner rebuilds the items here

    PopupMenu() = default;
    // area in root-control coordinates; returns when the menu is closed.
    virtual void popup(const Rect& area);
};

} // namespace gui
