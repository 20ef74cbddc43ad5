#pragma once

#include <deque>
#include <string>
#include <vector>

#include "foundation/NotifyEvent.h"
#include "gui/UserInterface.h"
#include "gui/offscreen/ManualClock.h"
#include "gui/offscreen/OffscreenControl.h"

namespace gui {

// A user interface without a window: the tree paints into an offscreen bitmap, mouse events are
// injected in the order the window backend delivers them, timers run on a manual clock, and
// popup menus and message boxes take scripted answers.
class OffscreenInterface : public UserInterface {
public:
    struct MenuEntry {
        std::string text;
        int depth; // 0 for the top level, one more per submenu
        bool enabled;
        bool checked;
        bool separator;
    };
    struct ShownMenu {
        Rect area;   // the rectangle the menu was opened for, in window coordinates
        Point place; // its top-left corner
        std::vector<MenuEntry> entries; // as shown: hidden items left out
    };

    NotifyEvent onMouseUp; // fired with the root after every release it delivers

    explicit OffscreenInterface(const Rect& bounds);
    ~OffscreenInterface() override;

    void captureMouse(Control* control) override;
    Bitmap* createBitmap() override;
    PopupMenu* createPopupMenu() override;
    SaveDialog* createSaveDialog() override;                 // not available yet: null
    SelectFolderDialog* createSelectFolderDialog() override; // not available yet: null
    Text* createText() override;
    Timer* createTimer() override;
    Control* getWindow() override { return rootControl; }
    void showMessage(const std::string& text) override;

    OffscreenControl* getRootControl() const { return rootControl; }
    // Paints what is pending and returns the window's picture.
    Bitmap* render();

    // The mouse, in window coordinates. Each injected event also moves the pointer there.
    void injectMouseDown(const Point& p, ShiftState shift = 0);
    void injectMouseDrag(const Point& p, ShiftState shift = 0);
    void injectMouseUp(const Point& p, ShiftState shift = 0);
    void injectSwallowedMouseUp(ShiftState shift = 0);
    // Moves the pointer without an event; the hover poll notices it at its next tick.
    void movePointer(const Point& p) { pointer = p; }
    const Point& getPointer() const { return pointer; }
    // Moves the pointer and runs the hover poll at once.
    void hoverTo(const Point& p);

    ManualClock& getClock() { return clock; }
    void advanceTime(int milliseconds) { clock.advance(milliseconds); }

    // Answers for the popup menus to come, in order: the item indices from the top level down to
    // the picked item; an empty path (or no answer left) closes the menu without a choice.
    void answerMenu(const std::vector<int>& path) { menuAnswers.push_back(path); }
    const std::vector<ShownMenu>& getShownMenus() const { return shownMenus; }
    const std::vector<std::string>& getMessages() const { return messages; }

    // For the backend's own classes.
    std::vector<int> takeMenuAnswer();
    void menuShown(const ShownMenu& menu) { shownMenus.push_back(menu); }
    void rootControlDeleted(OffscreenControl* root);

private:
    ManualClock clock;
    OffscreenControl* rootControl = nullptr;
    Point pointer{-1, -1};
    std::deque<std::vector<int>> menuAnswers;
    std::vector<ShownMenu> shownMenus;
    std::vector<std::string> messages;
};

} // namespace gui
