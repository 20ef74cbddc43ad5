#pragma once

#include <deque>
#include <string>
#include <vector>

#include "foundation/NotifyEvent.h"
#include "gui/PlatformDialogs.h"
#include "gui/UserInterface.h"
#include "gui/offscreen/ManualClock.h"
#include "gui/offscreen/OffscreenControl.h"

namespace gui {

// A user interface without a window: the tree paints into an offscreen bitmap, mouse events are
// injected in the order the window backend delivers them, timers run on a manual clock, and
// popup menus, file dialogs and message boxes take scripted answers and are recorded.
class OffscreenInterface : public UserInterface, private MessageBoxHost {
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
    struct ShownDialog {
        enum Kind { cSave, cSelectFolder };
        Kind kind;
        std::string startFolder; // "" when it opened at the default place
        std::string title;       // folder dialogs only
        std::string filter;      // save dialogs only: description|pattern|...
    };

    NotifyEvent onMouseUp; // fired with the root after every release it delivers

    explicit OffscreenInterface(const Rect& bounds);
    ~OffscreenInterface() override;

    void captureMouse(Control* control) override;
    Bitmap* createBitmap() override;
    PopupMenu* createPopupMenu() override;
    SaveDialog* createSaveDialog() override;
    SelectFolderDialog* createSelectFolderDialog() override;
    Text* createText() override;
    Timer* createTimer() override;
    Control* getWindow() override { return rootControl; }
    void showMessage(const std::string& text) override;

    OffscreenControl* getRootControl() const { return rootControl; }
    // Paints what is pending and returns the window's picture.
    Bitmap* render();
    // Renders and writes the window's picture as an RGB PNG (the window ignores alpha); false
    // when it cannot be written.
    bool saveScreenshot(const std::string& path);

    // The mouse, in window coordinates. Each injected event also moves the pointer there.
    void injectMouseDown(const Point& p, ShiftState shift = 0);
    void injectMouseDrag(const Point& p, ShiftState shift = 0);
    void injectMouseUp(const Point& p, ShiftState shift = 0);
    // The button went up while someone else held the mouse.
    void injectSwallowedMouseUp(ShiftState shift = 0);
    // Moves the pointer without an event; the hover poll notices it at its next tick.
    void movePointer(const Point& p) { pointer = p; }
    const Point& getPointer() const { return pointer; }
    // Moves the pointer and runs a hover poll tick at once.
    void hoverTo(const Point& p);
    // The pointer left the window.
    void leaveWindow() { hoverTo(Point(-1, -1)); }

    ManualClock& getClock() { return clock; }
    void advanceTime(int milliseconds) { clock.advance(milliseconds); }

    // Answers for the popup menus to come, in order, resolved when the menu is shown (after its
    // onPopup): the item indices, or the item texts, from the top level down to the picked
    // item. An empty path, a path that ends on a submenu, or no answer left closes the menu
    // without a choice. A path through a missing, hidden, disabled or separator item throws
    // MenuScriptError out of the popup, failing the test.
    void answerMenu(const std::vector<int>& path);
    void answerMenuByText(const std::vector<std::string>& texts);
    void dismissMenu() { answerMenu({}); }
    const std::vector<ShownMenu>& getShownMenus() const { return shownMenus; }

    // Answers for the file dialogs to come, in order: the chosen path (a save dialog's folder
    // and typed name, before the extension rule) or a cancel; no answer left cancels.
    void answerDialog(const std::string& chosenPath);
    void cancelDialog();
    const std::vector<ShownDialog>& getShownDialogs() const { return shownDialogs; }

    const std::vector<std::string>& getMessages() const { return messages; }

    // For the backend's own classes.
    struct MenuAnswer {
        bool byText = false;
        std::vector<int> indices;
        std::vector<std::string> texts;
    };
    MenuAnswer takeMenuAnswer();
    void menuShown(const ShownMenu& menu) { shownMenus.push_back(menu); }
    bool takeDialogAnswer(const ShownDialog& shown, std::string& chosenPath);
    void rootControlDeleted(OffscreenControl* root);

private:
    void showMessageBox(const std::string& text) override;

    ManualClock clock;
    OffscreenControl* rootControl = nullptr;
    Point pointer{-1, -1};
    std::deque<MenuAnswer> menuAnswers;
    std::vector<ShownMenu> shownMenus;
    struct DialogAnswer {
        bool confirm;
        std::string path;
    };
    std::deque<DialogAnswer> dialogAnswers;
    std::vector<ShownDialog> shownDialogs;
    std::vector<std::string> messages;
};

} // namespace gui
