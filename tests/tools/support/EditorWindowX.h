#pragma once

// plughost's editor window on an X server, as the tests drive it: found by its title, dragged
// on with XTest, its pixels read back once they have settled.

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace tools_test {

struct ShownWindow {
    unsigned long window = 0;
    int width = 0;
    int height = 0;
    int originX = 0; // its top-left on the screen
    int originY = 0;
};

// The top-level window titled `title`, or 0 while there is none.
unsigned long findWindow(Display* display, const std::string& title);
// Waits until the top-level window titled `title` is viewable with the editor inside it.
// False when it never is (the wait is a bound against a broken run, not a timing check).
bool waitForEditorWindow(Display* display, const std::string& title, ShownWindow& shown);

// The pointer away from every window, in the screen's bottom-right corner.
void movePointerAway(Display* display);
// An XTest press at (x, y) of the window, a drag of dy pixels in eight steps, a release, and
// the pointer away.
void dragVertically(Display* display, const ShownWindow& shown, int x, int y, int dy);

// The window's pixels as RGB once they stay the same for two rounds of 200 ms, with the lights
// that follow the running engine left out (maskLights); empty when they never settle.
std::vector<unsigned char> settledPixels(Display* display, const ShownWindow& shown);

// The top-level window titled `title`, or 0 while there is none.
unsigned long findTopLevelWindow(Display* display, const std::string& title);
// The editor's window inside the top-level window, or 0 while there is none.
unsigned long editorViewWindow(Display* display, unsigned long window);
// An XTest press and release at (x, y) of the window; the pointer stays there.
void clickAt(Display* display, const ShownWindow& shown, int x, int y);
// Waits until a popup menu (an override-redirect window) shows on the screen; where it shows,
// when `menu` is given.
bool waitForPopupMenu(Display* display, ShownWindow* menu = nullptr);

// The items of the editor's preset menu that open a dialog.
enum class PresetMenuItem { saveAs, changeFolder };
// Opens the editor's preset menu (its button in the window's top bar, as the layout places it)
// and clicks the item; false when the menu never showed.
bool pickPresetMenuItem(Display* display, const ShownWindow& shown, PresetMenuItem item);

// Asks the window to close as a window manager does.
void closeWindow(Display* display, unsigned long window);

} // namespace tools_test
