/*
 * Shows a message with an OK button in a window of its own and blocks until it is dismissed. The
 * constructor prepares the texts; run sizes the box from them, places it over the host's window,
 * paints it, maps it and enters the interface's modal loop. That loop passes events to
 * handleEvent, which repaints the button as it is pressed and sets done, the flag isDone reports
 * to end the loop. Nothing clears done again, so one object serves one run.
 */
#include "gui/x11/X11MessageBox.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

#include "gui/Canvas.h"
#include "gui/Text.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11OwnWindow.h"

namespace gui {

namespace {

constexpr int cMargin = 20;
constexpr int cTextWidth = 320; // longer texts wrap
constexpr int cMinimumTextWidth = 200;
constexpr int cTextSize = 10;
constexpr int cButtonWidth = 80;
constexpr int cButtonHeight = 26;

const Color cBackground(236, 236, 236, 255);
const Color cInk(0, 0, 0, 255);
const Color cButtonFrame(120, 120, 120, 255);
const Color cButtonFace(250, 250, 250, 255);
const Color cButtonPressed(200, 200, 200, 255);

} // namespace

X11MessageBox::X11MessageBox(X11Interface* userInterface, const std::string& message)
    : userInterface(userInterface), text(userInterface->createText()),
      okCaption(userInterface->createText()),
      window(std::make_unique<X11OwnWindow>(userInterface->getConnection())) {
    text->size = cTextSize;
    text->text = message;
    // Only a text wider than cTextWidth gets a limit; a shorter one keeps its natural width, from
    // which run derives the width of the box.
    if (text->getWidth() > cTextWidth) {
        text->widthMode = 2;
        text->maxWidth = cTextWidth;
    }
    okCaption->size = cTextSize;
    okCaption->text = "OK";
}

X11MessageBox::~X11MessageBox() = default;

bool X11MessageBox::isShown() const {
    return window->isShown();
}

Rect X11MessageBox::getScreenRect() const {
    return window->getScreenRect();
}

Rect X11MessageBox::getOkButtonScreenRect() const {
    return offsetRect(okButton, window->getScreenRect().getTopLeft());
}

bool X11MessageBox::run() {
    X11Connection& connection = userInterface->getConnection();
    if (connection.isLost())
        return true; // nobody would see it
    Display* display = connection.display;
    // A text 150 wide and 16 high gives a box of 200 + 40 = 240 by 20 + 16 + 20 + 26 + 20 = 102,
    // with the button's top-left at (140, 56).
    const int width = std::max(text->getWidth(), cMinimumTextWidth) + 2 * cMargin;
    const int height = cMargin + text->getHeight() + cMargin + cButtonHeight + cMargin;
    okButton = Rect(Point(width - cMargin - cButtonWidth, height - cMargin - cButtonHeight),
                    cButtonWidth, cButtonHeight);

    // Centred over the host's window, kept on the screen.
    const Window owner = Window(userInterface->getTopLevelWindow());
    // The screen is the fallback: over keeps this value when the host's window can no longer be
    // queried.
    Rect over = connection.getScreenRect();
    {
        X11ErrorTrap trap(connection);
        XWindowAttributes attributes;
        Window child;
        int x = 0, y = 0;
        if (XGetWindowAttributes(display, owner, &attributes) &&
            XTranslateCoordinates(display, owner, connection.rootWindow, 0, 0, &x, &y, &child))
            over = Rect(Point(x, y), attributes.width, attributes.height);
    }
    const Rect screen = connection.getScreenRect();
    // The inner max keeps the upper bound from falling below 0 for a box larger than the screen,
    // as std::clamp requires; such a box starts at 0.
    const int left =
        std::clamp(over.left + (over.getWidth() - width) / 2, 0, std::max(screen.right - width, 0));
    const int top = std::clamp(over.top + (over.getHeight() - height) / 2, 0,
                               std::max(screen.bottom - height, 0));

    window->create(Rect(Point(left, top), width, height), false,
                   ButtonPressMask | ButtonReleaseMask | KeyPressMask);
    const Window w = window->getWindow();
    XSetTransientForHint(display, w, owner);
    XChangeProperty(display, w, connection.wmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&connection.wmWindowTypeDialog), 1);
    XSetWMProtocols(display, w, &connection.wmDeleteWindow, 1);
    // A fixed size where the window manager would otherwise choose.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PMinSize | PMaxSize;
    hints->x = left;
    hints->y = top;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, w, hints);
    XFree(hints);
    // Painted before mapping, so the bitmap is complete when the first Expose copies it to the
    // window.
    paint();
    XMapRaised(display, w);

    if (!userInterface->runModal(*this)) {
        // The interface took the connection with it. Clearing the window's handle keeps the
        // window's destructor from using that connection, and userInterface must not be touched
        // from here on.
        window->abandon();
        return false;
    }
    window->destroy();
    return true;
}

void X11MessageBox::paint() {
    X11Bitmap& bitmap = window->getBitmap();
    Canvas* canvas = bitmap.getCanvas();
    Canvas::State state(canvas);
    canvas->opacity = 255;
    canvas->fillRect(bitmap.getRect(), cBackground);
    canvas->drawText(text.get(), Point(cMargin, cMargin), 255);
    canvas->fillRect(okButton, cButtonFrame);
    // The face lies one pixel inside the rectangle filled just before, which leaves that pixel
    // visible as the frame.
    canvas->fillRect(
        Rect(okButton.left + 1, okButton.top + 1, okButton.right - 1, okButton.bottom - 1),
        pressedOnOk ? cButtonPressed : cButtonFace);
    okCaption->color = cInk;
    canvas->drawText(okCaption.get(),
                     Point(okButton.left + (okButton.getWidth() - okCaption->getWidth()) / 2,
                           okButton.top + (okButton.getHeight() - okCaption->getHeight()) / 2),
                     255);
    window->drawAll();
}

bool X11MessageBox::isOnOk(int x, int y) const {
    return okButton.contains(Point(x, y));
}

bool X11MessageBox::handleEvent(XEvent& event) {
    // Refusing events of other windows lets the editor's drawing events travel on to the editor.
    if (event.xany.window != window->getWindow())
        return false;
    switch (event.type) {
    case ButtonPress:
        if (event.xbutton.button == Button1 && isOnOk(event.xbutton.x, event.xbutton.y)) {
            pressedOnOk = true;
            paint();
        }
        return true;
    case ButtonRelease:
        // X keeps sending events to the window that got the press until the release, so the
        // release may lie outside the button or the box. It then cancels the click and the button
        // is repainted unpressed.
        if (event.xbutton.button == Button1 && pressedOnOk) {
            pressedOnOk = false;
            if (isOnOk(event.xbutton.x, event.xbutton.y))
                done = true;
            else
                paint();
        }
        return true;
    case KeyPress: {
        // Index 0 asks for the key's unshifted symbol, so modifiers held with Return make no
        // difference.
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_Return || key == XK_KP_Enter)
            done = true;
        return true;
    }
    case ClientMessage:
        // The window manager's close request carries the protocol atom in the first data item;
        // other client messages are swallowed without effect.
        if (Atom(event.xclient.data.l[0]) == userInterface->getConnection().wmDeleteWindow)
            done = true;
        return true;
    default:
        return window->handleWindowEvent(event);
    }
}

} // namespace gui
