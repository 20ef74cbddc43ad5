#pragma once

#include <memory>
#include <vector>

#include "gui/Menu.h"
#include "gui/TimerSchedule.h"
#include "gui/x11/X11Interface.h"

namespace gui {

class MenuItem;

// A popup menu drawn by our rasteriser, one override-redirect window per open level. It holds
// the pointer and keyboard while open; hovering an item with items of its own opens its
// submenu, a release over an item picks it, and a press outside every level or Escape
// dismisses the menu. The release of the press that opened the menu is taken by the menu and
// picks nothing unless the pointer moved onto an item first. A level taller than the screen
// scrolls: with the wheel, or while the pointer rests on its arrow strips.
class X11PopupMenu : public PopupMenu,
                     private X11Interface::ModalHandler,
                     private TimerSchedule::Client {
public:
    explicit X11PopupMenu(X11Interface* userInterface);
    ~X11PopupMenu() override;

    void popup(const Rect& area) override;

    // While the menu is open (from its timers, say): the levels, the top one first, and where
    // the shown items (hidden ones left out, separators counted) lie on the screen. An item
    // scrolled out of view has an empty rectangle.
    int getLevelCount() const { return int(levels.size()); }
    bool isLevelShown(int level) const;
    Rect getLevelScreenRect(int level) const;
    Rect getItemScreenRect(int level, int shownIndex) const;

private:
    struct Level;

    bool handleEvent(_XEvent& event) override;
    bool isDone() override { return done; }
    void expire() override;

    void openLevel(Menu* menu, const Point& at, int besideLeft);
    void closeLevelsFrom(int index);
    void paintLevel(Level& level);
    void pointerAt(const Point& screenPoint);
    void scrollLevel(Level& level, int by);
    int levelAt(const Point& screenPoint) const;
    int itemAt(const Level& level, const Point& screenPoint) const;

    X11Interface* userInterface;
    std::vector<std::unique_ptr<Level>> levels;
    bool done = false;
    MenuItem* picked = nullptr;
    bool openingPress = false; // the button that opened the menu is still down
    bool moved = false;        // the pointer moved since the menu opened
    Point openedAt;
    Point pointer;
    bool* deletedFlag = nullptr;
};

} // namespace gui
