/*
 * Runs a popup menu with nested submenus as a modal loop. popup opens the first level, grabs
 * pointer and keyboard, and waits while handleEvent turns motion into pointerAt, which highlights
 * items and opens or closes submenu levels, and turns presses, releases and Escape into done and
 * picked. Each level is a window with its own item layout and scroll position; levels holds them
 * from the root menu to the deepest submenu. A timer drives expire to scroll a level too tall for
 * the screen. The picked item is clicked only after all levels are closed and the grabs released.
 */
#include "gui/x11/X11PopupMenu.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <climits>

#include "gui/Canvas.h"
#include "gui/Text.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11OwnWindow.h"
#include "gui/x11/X11Root.h"

namespace gui {

namespace {

constexpr int cItemHeight = 20;
constexpr int cSeparatorHeight = 9;
constexpr int cPadding = 4;      // above the first and below the last item
constexpr int cCheckColumn = 22; // the check mark's column, left of the texts
constexpr int cArrowColumn = 22; // the submenu arrow's column, right of the texts
constexpr int cStrip = 14;       // a scrolling level's arrow strips
constexpr int cMinimumWidth = 80;
constexpr int cTextSize = 10;
constexpr int cScrollInterval = 40; // milliseconds per step while resting on a strip
// One wheel notch moves three ordinary items, 60 pixels.
constexpr int cWheelStep = 3 * cItemHeight;

const Color cBackground(245, 245, 245, 255);
const Color cFrame(150, 150, 150, 255);
const Color cInk(0, 0, 0, 255);
const Color cDimmed(160, 160, 160, 255);
const Color cHighlight(56, 117, 215, 255);
const Color cHighlightInk(255, 255, 255, 255);
const Color cSeparator(205, 205, 205, 255);

// A small triangle pointing right (dx 1), up (dy -1) or down (dy 1), centred on c.
void drawArrow(const Canvas& canvas, const Point& c, int dx, int dy, Color color) {
    for (int k = -4; k <= 4; ++k) {
        // Runs from 1 at the ends to 5 in the middle. The right arrow's rows share their left
        // edge, the down arrow's columns their top; for the up arrow, 4 - length + 1 pushes short
        // columns down so that they share their bottom.
        const int length = 4 - std::abs(k) + 1;
        if (dx != 0)
            canvas.fillRect(Rect(Point(c.x - 2, c.y + k), length, 1), color);
        else if (dy < 0)
            canvas.fillRect(Rect(Point(c.x + k, c.y - 2 + (4 - length + 1)), 1, length), color);
        else
            canvas.fillRect(Rect(Point(c.x + k, c.y - 2), 1, length), color);
    }
}

} // namespace

// One open menu window. items, texts, tops and heights run in parallel, one entry per visible
// item, so an index here is not an index into the menu when hidden items precede it. tops count
// from the start of the content; itemRect turns them into window coordinates: in a scrolling level
// viewTop is 4 + 14 = 18, so an item at 40 with scroll 10 appears at 48.
struct X11PopupMenu::Level {
    explicit Level(X11Connection& connection) : window(connection) {}

    Menu* menu = nullptr;
    std::vector<MenuItem*> items;             // the shown ones
    std::vector<std::unique_ptr<Text>> texts; // null for separators
    std::vector<int> tops;                    // within the content
    std::vector<int> heights;
    int contentHeight = 0;
    int scroll = 0;
    int maxScroll = 0;
    bool scrolling = false;
    int highlighted = -1;
    int submenuOf = -1; // the item whose submenu is the next level
    X11OwnWindow window;

    int getHeight() const { return window.getScreenRect().getHeight(); }
    int viewTop() const { return cPadding + (scrolling ? cStrip : 0); }
    int viewBottom() const { return getHeight() - cPadding - (scrolling ? cStrip : 0); }
    // In window coordinates.
    Rect itemRect(int i) const {
        return Rect(Point(0, viewTop() + tops[size_t(i)] - scroll),
                    window.getScreenRect().getWidth(), heights[size_t(i)]);
    }
};

X11PopupMenu::X11PopupMenu(X11Interface* userInterface) : userInterface(userInterface) {}

X11PopupMenu::~X11PopupMenu() {
    // The flag is set only while popup is inside its modal loop. popup returns at once when it
    // finds the flag raised, so the timer and the grabs have to be released here.
    if (deletedFlag) {
        // Deleted while open (by a timer): the loop ends without touching this object.
        *deletedFlag = true;
        userInterface->abandonModal(this);
        userInterface->getSchedule().cancel(this);
        if (!userInterface->isDisplayLost()) {
            XUngrabPointer(userInterface->getConnection().display, CurrentTime);
            XUngrabKeyboard(userInterface->getConnection().display, CurrentTime);
        }
    }
}

bool X11PopupMenu::isLevelShown(int level) const {
    return level >= 0 && level < getLevelCount() && levels[size_t(level)]->window.isShown();
}

Rect X11PopupMenu::getLevelScreenRect(int level) const {
    if (level < 0 || level >= getLevelCount())
        return Rect();
    return levels[size_t(level)]->window.getScreenRect();
}

// shownIndex counts visible items only. An item scrolled partly or wholly out of the view gives an
// empty rectangle.
Rect X11PopupMenu::getItemScreenRect(int level, int shownIndex) const {
    if (level < 0 || level >= getLevelCount())
        return Rect();
    const Level& l = *levels[size_t(level)];
    if (shownIndex < 0 || shownIndex >= int(l.items.size()))
        return Rect();
    const Rect r = l.itemRect(shownIndex);
    if (r.top < l.viewTop() || r.bottom > l.viewBottom())
        return Rect();
    return offsetRect(r, l.window.getScreenRect().getTopLeft());
}

void X11PopupMenu::popup(const Rect& area) {
    PopupMenu::popup(area); // the owner rebuilds the items here
    X11Root* root = userInterface->getRootControl();
    if (!root || userInterface->isDisplayLost())
        return;
    root->prepareForMenu();

    X11Connection& connection = userInterface->getConnection();
    Display* display = connection.display;
    done = false;
    picked = nullptr;
    moved = false;

    // The menu's top-left lies 5 pixels below the area, in screen coordinates.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, root->getWindowId(), connection.rootWindow, area.left,
                          area.bottom + 5, &x, &y, &child);
    Window rootReturn, childReturn;
    int rootX = 0, rootY = 0, windowX, windowY;
    unsigned int mask = 0;
    XQueryPointer(display, connection.rootWindow, &rootReturn, &childReturn, &rootX, &rootY,
                  &windowX, &windowY, &mask);
    // If button 1 is already down, its release will reach the menu and must not pick an item by
    // itself; handleEvent checks this together with moved.
    openingPress = (mask & Button1Mask) != 0;
    openedAt = pointer = Point(rootX, rootY);

    // INT_MIN says that there is no parent level to flip beside.
    openLevel(this, Point(x, y), INT_MIN);
    // The first level holds the grabs because it stays open for the whole loop; pointerAt closes
    // only levels below the one under the pointer. It is override-redirect, so mapping it needs no
    // window manager and it can be grabbed right away.
    const Window holder = levels.front()->window.getWindow();
    // With owner events off, events are reported relative to the holder even when the pointer is
    // over another level. That is why handleEvent works with root coordinates and levelAt instead
    // of the event's window.
    XGrabPointer(display, holder, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(display, holder, False, GrabModeAsync, GrabModeAsync, CurrentTime);

    bool deleted = false;
    // Points the destructor at a local variable, which can still be read after this object is
    // gone.
    deletedFlag = &deleted;
    const bool interfaceAlive = userInterface->runModal(*this);
    // Tested before anything else, since even reading a member would be wrong once the menu is
    // deleted.
    if (deleted)
        return;
    // Cleared before the click below, which may delete the menu when this local is no longer to be
    // written.
    deletedFlag = nullptr;
    if (!interfaceAlive) {
        // The connection went with the interface, and the windows with it.
        for (auto& level : levels)
            level->window.abandon();
        levels.clear();
        return;
    }
    // A scroll timer may still be running if the menu was dismissed while the pointer rested on a
    // strip.
    userInterface->getSchedule().cancel(this);
    const bool lost = userInterface->isDisplayLost();
    if (!lost) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
    }
    closeLevelsFrom(0);
    if (!lost)
        XFlush(display);

    // The pick runs after the menu has closed.
    MenuItem* item = picked;
    picked = nullptr;
    if (item)
        item->click();
}

// Builds and shows one level for menu with its top-left wished at a point. besideLeft is the right
// edge to use when the level has to flip to the left of its parent, or INT_MIN for the first
// level.
void X11PopupMenu::openLevel(Menu* menu, const Point& at, int besideLeft) {
    X11Connection& connection = userInterface->getConnection();
    auto level = std::make_unique<Level>(connection);
    level->menu = menu;
    int width = cMinimumWidth;
    for (int i = 0; i < menu->getCount(); ++i) {
        MenuItem* item = menu->getItem(i);
        if (!item->visible)
            continue;
        level->items.push_back(item);
        level->tops.push_back(level->contentHeight);
        std::unique_ptr<Text> text;
        if (item->isDivider()) {
            level->heights.push_back(cSeparatorHeight);
        } else {
            level->heights.push_back(cItemHeight);
            text.reset(userInterface->createText());
            text->size = cTextSize;
            text->text = item->text.get();
            width = std::max(width, cCheckColumn + text->getWidth() + cArrowColumn);
        }
        // Separators push a null text too, which keeps the indices of the parallel vectors
        // aligned.
        level->texts.push_back(std::move(text));
        level->contentHeight += level->heights.back();
    }

    const Rect screen = connection.getScreenRect();
    int height = level->contentHeight + 2 * cPadding;
    if (height > screen.getHeight()) {
        height = screen.getHeight();
        level->scrolling = true;
        // The content height minus the view between the strips. Forty items of 20 make 800; on a
        // screen 600 high the view is 600 - 8 - 28 = 564, so scroll can reach 236.
        level->maxScroll = level->contentHeight - (height - 2 * cPadding - 2 * cStrip);
    }
    int left = at.x;
    // Past the right edge a submenu flips to its parent's left: with besideLeft 902 and width 120
    // it starts at 782. The first level is instead pushed back until it ends at the screen's edge.
    if (left + width > screen.right)
        left = besideLeft != INT_MIN ? besideLeft - width : screen.right - width;
    left = std::max(left, 0);
    const int top = std::max(std::min(at.y, screen.bottom - height), 0);

    level->window.create(Rect(Point(left, top), width, height), true,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask);
    const Window window = level->window.getWindow();
    XChangeProperty(connection.display, window, connection.wmWindowType, XA_ATOM, 32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&connection.wmWindowTypePopupMenu), 1);
    paintLevel(*level);
    XMapRaised(connection.display, window);
    levels.push_back(std::move(level));
}

// Destroys levels from the deepest up to and including index; removing a level destroys its
// window. The level that is now deepest forgets its submenu, so pointing at the same item can open
// it again.
void X11PopupMenu::closeLevelsFrom(int index) {
    while (int(levels.size()) > std::max(index, 0))
        levels.pop_back();
    if (index > 0)
        levels[size_t(index - 1)]->submenuOf = -1;
}

// Repaints the whole level into its bitmap from the current highlight and scroll, so callers
// change the state first and then call this.
void X11PopupMenu::paintLevel(Level& level) {
    X11Bitmap& bitmap = level.window.getBitmap();
    Canvas* canvas = bitmap.getCanvas();
    Canvas::State state(canvas);
    canvas->opacity = 255;
    const Rect all = bitmap.getRect();
    canvas->fillRect(all, cFrame);
    canvas->fillRect(Rect(1, 1, all.right - 1, all.bottom - 1), cBackground);

    {
        Canvas::State view(canvas);
        // Items scrolled partly out of the view are cut off here instead of running into the
        // strips or the frame.
        canvas->clip = Rect(1, level.viewTop(), all.right - 1, level.viewBottom());
        for (size_t i = 0; i < level.items.size(); ++i) {
            const Rect r = level.itemRect(int(i));
            if (r.bottom <= level.viewTop() || r.top >= level.viewBottom())
                continue;
            const MenuItem* item = level.items[i];
            if (item->isDivider()) {
                canvas->fillRect(Rect(8, r.top + r.getHeight() / 2, all.right - 8,
                                      r.top + r.getHeight() / 2 + 1),
                                 cSeparator);
                continue;
            }
            const bool lit = int(i) == level.highlighted;
            if (lit)
                canvas->fillRect(Rect(1, r.top, all.right - 1, r.bottom), cHighlight);
            const Color ink = lit ? cHighlightInk : item->enabled ? cInk : cDimmed;
            const int middle = r.top + r.getHeight() / 2;
            if (item->checkMark) {
                canvas->drawLine(Point(7, middle), Point(10, middle + 4), ink, 2.0f);
                canvas->drawLine(Point(10, middle + 4), Point(16, middle - 4), ink, 2.0f);
            }
            Text* text = level.texts[i].get();
            if (!(text->color.get() == ink))
                text->color = ink;
            canvas->drawText(text, Point(cCheckColumn, middle - text->getHeight() / 2), 255);
            if (item->getCount() > 0)
                drawArrow(*canvas, Point(all.right - cArrowColumn / 2, middle), 1, 0, ink);
        }
    }
    if (level.scrolling) {
        // An arrow appears only while there is content left to scroll to in its direction.
        if (level.scroll > 0)
            drawArrow(*canvas, Point(all.right / 2, cPadding + cStrip / 2), 0, -1, cInk);
        if (level.scroll < level.maxScroll)
            drawArrow(*canvas, Point(all.right / 2, all.bottom - cPadding - cStrip / 2), 0, 1,
                      cInk);
    }
    level.window.drawAll();
}

// Searches from the deepest level, because a submenu overlaps its parent by two pixels and lies on
// top of it.
int X11PopupMenu::levelAt(const Point& screenPoint) const {
    for (size_t i = levels.size(); i-- > 0;)
        if (levels[i]->window.getScreenRect().contains(screenPoint))
            return int(i);
    return -1;
}

// Gives -1 on the padding and the strips, even where a scrolled item continues beneath them.
// Separators and disabled items are found as well, so callers check for those themselves.
int X11PopupMenu::itemAt(const Level& level, const Point& screenPoint) const {
    const Point p = screenPoint - level.window.getScreenRect().getTopLeft();
    if (p.y < level.viewTop() || p.y >= level.viewBottom())
        return -1;
    for (size_t i = 0; i < level.items.size(); ++i)
        if (level.itemRect(int(i)).contains(p))
            return int(i);
    return -1;
}

void X11PopupMenu::scrollLevel(Level& level, int by) {
    // maxScroll stays 0 for a level that fits the screen, so the wheel has no effect there. At
    // either end the value does not change and no repaint is made.
    const int scroll = std::clamp(level.scroll + by, 0, level.maxScroll);
    if (scroll == level.scroll)
        return;
    level.scroll = scroll;
    paintLevel(level);
}

// Brings highlight, scroll timer and submenus in line with a pointer position in screen
// coordinates.
void X11PopupMenu::pointerAt(const Point& screenPoint) {
    // Remembered for expire, which has no event to take a position from while the pointer rests.
    pointer = screenPoint;
    TimerSchedule& schedule = userInterface->getSchedule();
    const int index = levelAt(screenPoint);
    if (index < 0) {
        schedule.cancel(this);
        // Only the deepest level loses its highlight; the items leading to open submenus stay lit.
        Level& deepest = *levels.back();
        if (deepest.highlighted != -1) {
            deepest.highlighted = -1;
            paintLevel(deepest);
        }
        return;
    }
    Level& level = *levels[size_t(index)];
    const int y = screenPoint.y - level.window.getScreenRect().top;
    // The padding beside a strip counts as part of it, so scrolling also works at the very edge of
    // the window.
    const bool onStrip = level.scrolling && (y < level.viewTop() || y >= level.viewBottom());
    // A timer already running is left alone while the pointer moves about on the strip.
    if (onStrip && !schedule.isScheduled(this))
        schedule.schedule(this, cScrollInterval);
    else if (!onStrip)
        schedule.cancel(this);

    const int i = itemAt(level, screenPoint);
    MenuItem* item = i >= 0 ? level.items[size_t(i)] : nullptr;
    const bool selectable = item && item->enabled && !item->isDivider();
    const int lit = selectable ? i : -1;
    if (lit != level.highlighted) {
        level.highlighted = lit;
        paintLevel(level);
    }
    // On padding or a strip an open submenu stays, and pointing at the item it belongs to must not
    // open it a second time.
    if (i < 0 || i == level.submenuOf)
        return;
    // Another item of this level: a submenu opened from this level closes.
    if (level.submenuOf != -1)
        closeLevelsFrom(index + 1);
    // The submenu starts cPadding above the item, so its first item lines up with it: for an item
    // at screen y 300 the window starts at 296 and its first item at 300. Moving it in by 2 pixels
    // on either side makes the windows overlap, leaving no gap for the pointer to cross.
    if (selectable && item->getCount() > 0) {
        level.submenuOf = i;
        const Rect r = offsetRect(level.itemRect(i), level.window.getScreenRect().getTopLeft());
        const Rect frame = level.window.getScreenRect();
        openLevel(item, Point(frame.right - 2, r.top - cPadding), frame.left + 2);
    }
}

// Scrolls by half an item, 10 pixels, per timer step in the direction of the strip under the
// pointer, and stops the timer once the pointer is on neither strip.
void X11PopupMenu::expire() {
    const int index = levelAt(pointer);
    if (index < 0) {
        userInterface->getSchedule().cancel(this);
        return;
    }
    Level& level = *levels[size_t(index)];
    const int y = pointer.y - level.window.getScreenRect().top;
    if (level.scrolling && y < level.viewTop())
        scrollLevel(level, -cItemHeight / 2);
    else if (level.scrolling && y >= level.viewBottom())
        scrollLevel(level, cItemHeight / 2);
    else
        userInterface->getSchedule().cancel(this);
}

// Takes pointer and key events whatever window they name, so none reaches the editor while the
// menu is open. Other events are offered to each level's window and refused if none owns them.
bool X11PopupMenu::handleEvent(XEvent& event) {
    switch (event.type) {
    case MotionNotify: {
        const Point p(event.xmotion.x_root, event.xmotion.y_root);
        // Once set, moved stays set for this popup, even if the pointer comes back to where it
        // started.
        if (!(p == openedAt))
            moved = true;
        pointerAt(p);
        return true;
    }
    case ButtonPress: {
        const Point p(event.xbutton.x_root, event.xbutton.y_root);
        const int index = levelAt(p);
        // X reports wheel turns as presses of buttons 4 and 5. They are handled before the
        // dismissal test, so turning the wheel outside the menu does not close it.
        if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
            if (index >= 0)
                scrollLevel(*levels[size_t(index)],
                            event.xbutton.button == Button4 ? -cWheelStep : cWheelStep);
            return true;
        }
        if (index < 0)
            done = true; // a press outside every level dismisses the menu
        return true;
    }
    case ButtonRelease: {
        if (event.xbutton.button != Button1)
            return true;
        // Only the first release of button 1 can belong to the opening press. If the pointer has
        // moved since, that release counts, which allows press, drag and release on an item in one
        // gesture.
        const bool opening = openingPress;
        openingPress = false;
        if (opening && !moved)
            return true; // the release of the press that opened the menu
        const Point p(event.xbutton.x_root, event.xbutton.y_root);
        const int index = levelAt(p);
        if (index < 0)
            return true;
        const int i = itemAt(*levels[size_t(index)], p);
        if (i < 0)
            return true;
        MenuItem* item = levels[size_t(index)]->items[size_t(i)];
        // An item with a submenu is not picked: its submenu opens by pointing, and a click on it
        // leaves the menu open. The same holds for disabled items and separators.
        if (item->enabled && !item->isDivider() && item->getCount() == 0) {
            picked = item;
            done = true;
        }
        return true;
    }
    case KeyPress:
        // Escape ends the whole menu with all its levels, and picked stays null, so nothing is
        // clicked.
        if (XLookupKeysym(&event.xkey, 0) == XK_Escape)
            done = true;
        return true;
    case KeyRelease:
    case EnterNotify:
    case LeaveNotify:
        return true;
    default:
        // The levels' Expose events arrive here, and each window copies its own bitmap.
        for (auto& level : levels)
            if (level->window.handleWindowEvent(event))
                return true;
        return false;
    }
}

} // namespace gui
