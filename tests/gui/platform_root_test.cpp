/*
 * Tests the root control that joins the control tree to an offscreen bitmap: which area it holds
 * as needing redrawing, what render() paints, and how it handles the pressed mouse state.
 * Invalidations from controls gather in the root's redraw rectangle, and a drawing repaints that
 * area and empties it, apart from what is raised while it paints. Tests read single pixels to tell
 * repainted areas from untouched ones, and use the log of ProbeControl to follow mouse events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/Menu.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "support/ProbeControl.h"

using namespace gui;
using guitest::Log;
using guitest::ProbeControl;

namespace {

const Color cGrey(192, 192, 192, 255);
const Color cRed(255, 0, 0, 255);
const Color cBlue(0, 0, 255, 255);

TEST(PlatformRoot, TheFirstDrawingPaintsEverythingInTheRootsGrey) {
    OffscreenInterface ui{Rect(0, 0, 40, 30)};
    EXPECT_EQ(ui.getRootControl()->getRedrawRect(), Rect(0, 0, 40, 30));
    Bitmap* picture = ui.render();
    EXPECT_EQ(picture->getWidth(), 40);
    EXPECT_EQ(picture->getHeight(), 30);
    EXPECT_EQ(picture->getPixel(Point(0, 0)), cGrey);
    // Right and bottom edges are exclusive, so (39, 29) is the last pixel of a 40 by 30 window.
    EXPECT_EQ(picture->getPixel(Point(39, 29)), cGrey);
    EXPECT_TRUE(ui.getRootControl()->getRedrawRect().isEmpty());
}

TEST(PlatformRoot, TheBackgroundBitmapReplacesTheGreyAtTheTopLeft) {
    OffscreenInterface ui{Rect(0, 0, 40, 30)};
    Bitmap* background = ui.createBitmap();
    background->resize(40, 30);
    background->fillRect(Rect(40, 30), cBlue);
    // Drawn after the blue, so red stays in the top left 10 by 10 pixels and blue shows elsewhere.
    background->fillRect(Rect(0, 0, 10, 10), cRed);
    ui.setBackgroundBitmap(background);
    Bitmap* picture = ui.render();
    EXPECT_EQ(picture->getPixel(Point(5, 5)), cRed);
    EXPECT_EQ(picture->getPixel(Point(20, 20)), cBlue);
}

TEST(PlatformRoot, ResizingTheRootResizesItsBitmapAndRepaintsIt) {
    OffscreenInterface ui{Rect(0, 0, 40, 30)};
    ui.render();
    ui.getWindow()->bounds = Rect(0, 0, 64, 48);
    EXPECT_EQ(ui.getRootControl()->getRedrawRect(), Rect(0, 0, 64, 48));
    Bitmap* picture = ui.render();
    EXPECT_EQ(picture->getWidth(), 64);
    EXPECT_EQ(picture->getHeight(), 48);
    // This pixel lies outside the old 40 by 30 picture, so grey here shows that the bitmap grew
    // and that the new part was painted.
    EXPECT_EQ(picture->getPixel(Point(63, 47)), cGrey);
}

TEST(PlatformRoot, OnlyTheDirtyAreaIsRepainted) {
    OffscreenInterface ui{Rect(0, 0, 100, 100)};
    Log log;
    ProbeControl* a = new ProbeControl(&ui, log, "A", ui.getWindow(), Rect(10, 10, 30, 30), cRed);
    ui.render();
    // Paint over the picture behind the tree's back; only the invalidated area is redone.
    ui.getRootControl()->getBitmap()->fillRect(Rect(0, 0, 100, 100), cBlue);
    // The rectangle is in the control's own coordinates; its position (10, 10) is added on the way
    // to the root, giving 10, 10, 15, 15.
    a->invalidate(Rect(0, 0, 5, 5));
    EXPECT_EQ(ui.getRootControl()->getRedrawRect(), Rect(10, 10, 15, 15));
    Bitmap* picture = ui.render();
    EXPECT_EQ(picture->getPixel(Point(12, 12)), cRed);
    // Inside the control but outside the dirty area, so the blue painted by hand must still be
    // there.
    EXPECT_EQ(picture->getPixel(Point(20, 20)), cBlue);
}

// A control whose painting invalidates another one, as a caption that changes its width mode
// while it paints does. The invalidation must survive the drawing that raised it.
class InvalidatingPainter : public Control {
public:
    InvalidatingPainter(UserInterface* ui, Control* other) : Control(ui), other(other) {}
    void paint(const Canvas& canvas) override {
        canvas.fillRect(getClientRect(), cRed);
        // Raises the invalidation once, so that a later paint of this control does not leave the
        // root dirty again.
        if (!done) {
            done = true;
            other->invalidate();
        }
    }

private:
    Control* other;
    bool done = false;
};

class ColourSwitch : public Control {
public:
    explicit ColourSwitch(UserInterface* ui) : Control(ui) {}
    // A plain member: assigning it invalidates nothing, so a new colour shows only after something
    // else causes a repaint.
    Color colour = cRed;
    void paint(const Canvas& canvas) override { canvas.fillRect(getClientRect(), colour); }
};

TEST(PlatformRoot, InvalidationsRaisedWhilePaintingStayPending) {
    OffscreenInterface ui{Rect(0, 0, 100, 100)};
    ColourSwitch* target = new ColourSwitch(&ui);
    target->parent = ui.getWindow();
    target->setBounds(50, 50, 20, 20);
    InvalidatingPainter* painter = new InvalidatingPainter(&ui, target);
    painter->parent = ui.getWindow();
    painter->setBounds(0, 0, 20, 20);
    ui.render();
    // The painter ran before the target, which the same drawing then painted red; the target's
    // invalidation is still pending for the next drawing.
    EXPECT_EQ(ui.getRootControl()->getRedrawRect(), Rect(50, 50, 70, 70));
    target->colour = cBlue;
    Bitmap* picture = ui.render();
    // Blue can come only from the invalidation left over by the first drawing, since changing the
    // colour raised none.
    EXPECT_EQ(picture->getPixel(Point(60, 60)), cBlue);
    EXPECT_TRUE(ui.getRootControl()->getRedrawRect().isEmpty());
}

TEST(PlatformRoot, AMenuFlushesPendingDrawingAndEndsThePressedState) {
    OffscreenInterface ui{Rect(0, 0, 100, 100)};
    Log log;
    ProbeControl* a = new ProbeControl(&ui, log, "A", ui.getWindow(), Rect(10, 10, 30, 30), cRed);
    ui.render();
    // Leaves the root pressed, and the next line leaves it dirty: the two states that opening a
    // menu has to clear.
    ui.injectMouseDown(Point(20, 20));
    a->invalidate();
    std::unique_ptr<PopupMenu> menu(ui.createPopupMenu());
    struct Observer {
        OffscreenInterface& ui;
        Rect pending;
        // Not a state the test expects, so a callback that never ran would show up in the
        // comparison below.
        int state = -1;
        void popped(void*) {
            pending = ui.getRootControl()->getRedrawRect();
            state = ui.getRootControl()->getMouseState();
        }
    } observer{ui, Rect()};
    // onPopup comes first, before the root is prepared.
    menu->onPopup = makeHandler(&observer, &Observer::popped);
    menu->popup(Rect(10, 10, 30, 30));
    EXPECT_EQ(observer.pending, Rect(10, 10, 30, 30));
    EXPECT_EQ(observer.state, OffscreenControl::cPressed);
    // No render() was called since the invalidation, so popup() itself did the drawing.
    EXPECT_TRUE(ui.getRootControl()->getRedrawRect().isEmpty());
    // No button release was injected either; the pointer is still over the window, so the state
    // falls back to inside.
    EXPECT_EQ(ui.getRootControl()->getMouseState(), OffscreenControl::cInside);
}

TEST(PlatformRoot, APressWhoseHolderVanishedClicksNothingOnRelease) {
    OffscreenInterface ui{Rect(0, 0, 200, 100)};
    Log log;
    ProbeControl* a = new ProbeControl(&ui, log, "A", ui.getWindow(), Rect(10, 10, 50, 50));
    new ProbeControl(&ui, log, "B", ui.getWindow(), Rect(100, 10, 150, 50));
    ui.injectMouseDown(Point(20, 20));
    a->releaseMouseCapture(); // let go without a release
    // Drops the entries of the press, leaving those that the release causes.
    log.clear();
    ui.injectMouseUp(Point(120, 20)); // over B, which never saw the press
    // The release acts as a mere move from A to B: there is no button or click entry for B. The
    // position is in B's coordinates, 120 - 100 and 20 - 10.
    EXPECT_EQ(log, Log({"leave A", "enter B", "move B 20,10"}));
}

} // namespace
