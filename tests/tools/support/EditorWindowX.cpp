/*
 * Drives an editor window on an X server and reads its pixels back. waitForEditorWindow comes
 * first: it fills the ShownWindow whose origin turns window coordinates into the screen
 * coordinates XTest needs, and dragVertically, clickAt and settledPixels work from it. Picking a
 * preset menu item chains a click, a wait for the popup and a second click inside it. Waits poll
 * for a bounded number of rounds, so a missing window ends in false or an empty result.
 */
#include "tools/support/EditorWindowX.h"

#include "tools/support/EditorView.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tools_test {
namespace {

// Bounds that only keep a broken run from hanging the test, not timing checks.
bool waitFor(const std::function<bool()>& done) {
    // Up to 1000 rounds of 10 ms, about 10 seconds of sleep. The condition runs once more after
    // the loop, even when it has just held, so it must bear being repeated; that last answer is
    // returned.
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// The window's pixels as RGB, width x height from its top-left.
std::vector<unsigned char> windowPixels(Display* display, Window window, int width, int height) {
    std::vector<unsigned char> rgb;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red is taken from bits 16 to 23, green from 8 to 15 and blue from the lowest 8:
            // 0x336699 gives 0x33, 0x66, 0x99.
            unsigned long p = XGetPixel(image, x, y);
            rgb.insert(rgb.end(),
                       {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)(p)});
        }
    XDestroyImage(image);
    return rgb;
}

} // namespace

// Looks at the root's direct children and compares the whole title. Xlib allocates the child list
// and each name, so they are freed here with XFree.
unsigned long findWindow(Display* display, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

bool waitForEditorWindow(Display* display, const std::string& title, ShownWindow& shown) {
    Window window = 0;
    if (!waitFor([&] { return (window = findWindow(display, title)) != 0; }))
        return false;
    XWindowAttributes attributes{};
    // Both conditions must hold in the same round: a child window exists and the top-level window
    // is viewable. attributes keeps the size from the last round, which reaches shown only on
    // success.
    if (!waitFor([&] {
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            XQueryTree(display, window, &root, &parent, &children, &count);
            if (children)
                XFree(children);
            XGetWindowAttributes(display, window, &attributes);
            return count > 0 && attributes.map_state == IsViewable;
        }))
        return false;
    shown.window = window;
    shown.width = attributes.width;
    shown.height = attributes.height;
    Window child = 0;
    // The position in attributes is relative to the parent window; translating (0, 0) to the root
    // gives the place on the screen.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &shown.originX,
                          &shown.originY, &child);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

void movePointerAway(Display* display) {
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, -1, DisplayWidth(display, screen) - 1,
                         DisplayHeight(display, screen) - 1, 0);
    XSync(display, False);
}

void dragVertically(Display* display, const ShownWindow& shown, int x, int y, int dy) {
    XTestFakeMotionEvent(display, -1, shown.originX + x, shown.originY + y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int step = 1; step <= 8; ++step) {
        // Computed from the start at each step, so rounding does not add up: a dy of 20 gives 2,
        // 5, 7, 10, 12, 15, 17, 20.
        XTestFakeMotionEvent(display, -1, shown.originX + x, shown.originY + y + dy * step / 8, 0);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    movePointerAway(display);
}

std::vector<unsigned char> settledPixels(Display* display, const ShownWindow& shown) {
    // Three pictures alike in a row end it; a change starts the count again (the rounds are a
    // bound only against a window that never settles).
    std::vector<unsigned char> last;
    int alike = 0;
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<unsigned char> now =
            windowPixels(display, shown.window, shown.width, shown.height);
        if (!now.empty())
            maskLights(now, shown.width);
        // The first picture meets an empty last and counts 0, an equal second counts 1, an equal
        // third 2. A failed read gives an empty picture and sets the count back to 0.
        alike = !now.empty() && now == last ? alike + 1 : 0;
        if (alike == 2)
            return now;
        last = std::move(now);
    }
    return {};
}

unsigned long editorViewWindow(Display* display, unsigned long window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    // XQueryTree lists children from the bottom of the stack up, so with several this is the
    // lowest.
    const Window view = count > 0 ? children[0] : 0;
    if (children)
        XFree(children);
    return view;
}

void clickAt(Display* display, const ShownWindow& shown, int x, int y) {
    XTestFakeMotionEvent(display, -1, shown.originX + x, shown.originY + y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

bool waitForPopupMenu(Display* display, ShownWindow* menu) {
    return waitFor([&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool shown = false;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return false;
        for (unsigned int i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes{};
            shown = XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.override_redirect && attributes.map_state == IsViewable;
            // The window is a child of the root, so its x and y are already screen coordinates.
            if (shown && menu)
                *menu = ShownWindow{children[i], attributes.width, attributes.height, attributes.x,
                                    attributes.y};
        }
        if (children)
            XFree(children);
        return shown;
    });
}

bool pickPresetMenuItem(Display* display, const ShownWindow& shown, PresetMenuItem item) {
    clickAt(display, shown, 451, 20);
    ShownWindow menu;
    if (!waitForPopupMenu(display, &menu))
        return false;
    // The menu ends "-", "Save As...", "-", "View Bank/Program Numbers", "Change Preset
    // Folder...": items 20 pixels high, separators 9, below them 4 pixels of padding.
    const int aboveBottom = item == PresetMenuItem::changeFolder ? 4 + 10 : 4 + 20 + 20 + 9 + 10;
    // aboveBottom reaches the middle of the item: 14 for the last one, and 63 for "Save As...",
    // past two items and a separator. In a menu 200 pixels high the click falls at y 186 or 137.
    clickAt(display, menu, menu.width / 2, menu.height - aboveBottom);
    return true;
}

void closeWindow(Display* display, unsigned long window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // This is a request: with no event mask it goes to the client that made the window, and the
    // window stays until that client acts on it.
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

} // namespace tools_test
