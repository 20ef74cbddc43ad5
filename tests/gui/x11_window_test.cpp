/*
 * Drives an editor window on an X server with synthetic input and compares what the server shows
 * and what the controls report with what is expected. Input goes in through the fixture's own
 * connection, so a test pumps the interface until the effect arrives, and often settles it
 * afterwards so that a surplus event has time to show. Positions are given in editor coordinates,
 * turned into screen coordinates for the pointer, and logged relative to the control. The later
 * tests cover handlers that delete the interface or a timer while it is calling them, and a host
 * window that no longer exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gui/offscreen/OffscreenInterface.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Interface.h"
#include "gui/x11/X11Root.h"
#include "support/ProbeControl.h"
#include "support/X11Fixture.h"

using namespace gui;
using guitest::Log;
using guitest::ProbeControl;

namespace {

// Each pixel a different colour, so a mixed-up channel or row shows.
class Gradient : public Control {
public:
    explicit Gradient(UserInterface* ui) : Control(ui) {}
    void paint(const Canvas& canvas) override {
        // The point (60, 20), for example, gets 300 % 256 = 44, 220 and 60 + 60 = 120.
        for (int y = 0; y < getClientRect().bottom; ++y)
            for (int x = 0; x < getClientRect().right; ++x)
                canvas.setPixel(Point(x, y),
                                Color(x * 5 % 256, y * 11 % 256, (x + 3 * y) % 256, 255));
    }
};

// The same tree on any interface.
void buildTree(UserInterface& ui, Log& log) {
    Gradient* gradient = new Gradient(&ui);
    gradient->parent = ui.getWindow();
    gradient->setBounds(10, 10, 120, 90);
    // With an alpha of 100 the veil lets the gradient show through where they overlap, so blending
    // is compared as well as plain copying.
    new ProbeControl(&ui, log, "veil", ui.getWindow(), Rect(60, 40, 200, 150),
                     Color(0, 0, 255, 100));
    new ProbeControl(&ui, log, "solid", ui.getWindow(), Rect(220, 20, 280, 180),
                     Color(250, 120, 10, 255));
}

class X11WindowTest : public guitest::X11Fixture {
protected:
    // The window's pixels against the offscreen picture of the same tree.
    void expectWindowShows(Bitmap& picture) {
        // The window is read once, and the loop takes its pixels from that reading instead of
        // asking the server for each.
        x.readWindow(ui->getEditorWindow(), cWidth, cHeight);
        for (int py = 0; py < cHeight; ++py)
            for (int px = 0; px < cWidth; ++px) {
                Color expected = picture.getPixel(Point(px, py));
                // Pixels read back from the window count as opaque, so the picture's own alpha is
                // taken out of the comparison.
                expected.a = 255;
                // The assertion leaves this helper at the first wrong pixel, which keeps a broken
                // picture from reporting thousands; the calling test goes on.
                ASSERT_EQ(x.readPixel(px, py), expected) << px << "," << py;
            }
    }
    // Keeps presses, releases and clicks in their order. Moves, enters and leaves depend on the
    // pointer's path and would make exact comparisons brittle.
    static Log actions(const Log& log) {
        Log kept;
        for (const std::string& entry : log)
            if (entry.rfind("down", 0) == 0 || entry.rfind("up", 0) == 0 ||
                entry.rfind("click", 0) == 0)
                kept.push_back(entry);
        return kept;
    }
};

TEST_F(X11WindowTest, TheWindowShowsTheOffscreenPictureAlsoWhereItWasNotDirty) {
    Log log;
    buildTree(*ui, log);
    OffscreenInterface offscreen{Rect(0, 0, cWidth, cHeight)};
    buildTree(offscreen, log);
    guitest::settle(*ui);
    // The offscreen tree is not touched again, so this picture also serves as the reference after
    // the window has been spoiled.
    Bitmap* picture = offscreen.render();
    expectWindowShows(*picture);
    expectWindowShows(*ui->getRootControl()->getBitmap());

    // Spoil part of the window behind the toolkit's back, then let the server expose it: the
    // area is not dirty, and is drawn from the bitmap all the same.
    Display* display = x.getDisplay();
    const Window window = ui->getEditorWindow();
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0xff00ff);
    XFillRectangle(display, window, gc, 50, 30, 100, 80);
    XFreeGC(display, gc);
    XSync(display, False);
    // Makes sure the spoiling took effect; without this the last comparison could pass with
    // nothing ever repaired.
    EXPECT_EQ(x.pixel(window, Point(70, 50)), Color(255, 0, 255, 255));
    // With no redraw pending, only the Expose event can bring the area back.
    EXPECT_TRUE(ui->getRootControl()->getRedrawRect().isEmpty());
    XClearArea(display, window, 50, 30, 100, 80, True); // no background: only the Expose
    XSync(display, False);
    guitest::settle(*ui);
    expectWindowShows(*picture);
}

TEST_F(X11WindowTest, AnInvalidatedControlReachesTheWindow) {
    Log log;
    ProbeControl* a = new ProbeControl(ui.get(), log, "A", ui->getWindow(), Rect(20, 20, 60, 60),
                                       Color(255, 0, 0, 255));
    guitest::settle(*ui);
    EXPECT_EQ(x.pixel(ui->getEditorWindow(), Point(30, 30)), Color(255, 0, 0, 255));
    // Hiding the control must invalidate the area it covered, so that the grey behind it is drawn
    // there.
    a->visible = false;
    guitest::settle(*ui);
    EXPECT_EQ(x.pixel(ui->getEditorWindow(), Point(30, 30)), Color(192, 192, 192, 255));
}

TEST_F(X11WindowTest, AnXTestClickFiresOnClickOnce) {
    Log log;
    new ProbeControl(ui.get(), log, "A", ui->getWindow(), Rect(20, 20, 80, 60));
    int releases = 0;
    struct Counter {
        int& n;
        void count(void*) { ++n; }
    } counter{releases};
    // The handler on the interface tells when the release has come through. Settling after that
    // gives a second click, if there were one, time to reach the log.
    ui->onMouseUp = makeHandler(&counter, &Counter::count);
    x.click(toScreen(Point(50, 40)));
    ASSERT_TRUE(guitest::pumpUntil(*ui, [&] { return releases > 0; }));
    guitest::settle(*ui);
    EXPECT_EQ(actions(log), Log({"down A 30,20", "up A 30,20", "click A"}));
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "move A 30,20"), 2); // before press and release
}

TEST_F(X11WindowTest, ADragLeavingTheWindowStaysWithThePressedControl) {
    Log log;
    new ProbeControl(ui.get(), log, "A", ui->getWindow(), Rect(20, 20, 80, 60));
    x.moveTo(toScreen(Point(50, 40)));
    x.button(1, true);
    // The position is still reported relative to the control at (20, 20): 400 - 20 = 380 and 350 -
    // 20 = 330, far outside its bounds.
    x.moveTo(toScreen(Point(400, 350))); // beyond the host's window
    x.button(1, false);
    ASSERT_TRUE(guitest::pumpUntil(
        *ui, [&] { return !actions(log).empty() && actions(log).back().rfind("up", 0) == 0; }));
    guitest::settle(*ui);
    // No click follows, because the button went up outside the control.
    EXPECT_EQ(actions(log), Log({"down A 30,20", "up A 380,330"}));
    EXPECT_NE(std::find(log.begin(), log.end(), "move A 380,330"), log.end());
}

TEST_F(X11WindowTest, TheWheelAndOtherButtonsAreNoPresses) {
    Log log;
    new ProbeControl(ui.get(), log, "A", ui->getWindow(), Rect(20, 20, 80, 60));
    x.moveTo(toScreen(Point(50, 40)));
    // In X the wheel arrives as buttons 4 and 5; 2 and 3 are the middle and right buttons.
    for (unsigned int b : {2u, 3u, 4u, 5u}) {
        x.button(b, true);
        x.button(b, false);
    }
    x.click(toScreen(Point(50, 40))); // a real one last, to know all arrived
    ASSERT_TRUE(guitest::pumpUntil(
        *ui, [&] { return !actions(log).empty() && actions(log).back() == "click A"; }));
    EXPECT_EQ(actions(log), Log({"down A 30,20", "up A 30,20", "click A"}));
}

TEST_F(X11WindowTest, ModifiersAndDoubleClicksReachThePress) {
    // Records the shift state of each press, where modifier keys and the double click mark are
    // combined as flags.
    struct ShiftProbe : Control {
        explicit ShiftProbe(UserInterface* ui) : Control(ui) {}
        std::vector<ShiftState> presses;
        void mouseDown(MouseButton, const Point&, ShiftState shift) override {
            presses.push_back(shift);
        }
    };
    ShiftProbe* probe = new ShiftProbe(ui.get());
    probe->parent = ui->getWindow();
    // The last two values are a width and a height: the probe reaches to (80, 60), so the click at
    // (70, 50) still hits it.
    probe->setBounds(20, 20, 60, 40);
    const Point at = toScreen(Point(40, 40));
    x.holdKey("Shift_L", true);
    x.click(at);
    x.click(at); // the second press of a double click
    // The key state belongs to the server, so each key is let go again before the next one is
    // tried.
    x.holdKey("Shift_L", false);
    x.holdKey("Control_L", true);
    x.click(toScreen(Point(70, 50))); // far enough: a new series
    x.holdKey("Control_L", false);
    ASSERT_TRUE(guitest::pumpUntil(*ui, [&] { return probe->presses.size() >= 3; }));
    EXPECT_EQ(probe->presses,
              std::vector<ShiftState>({cShiftKey, cShiftKey | cDoubleClick, cCommandKey}));
}

TEST_F(X11WindowTest, AClickHandlerMayDeleteTheInterface) {
    Log log;
    ProbeControl* a = new ProbeControl(ui.get(), log, "A", ui->getWindow(), Rect(20, 20, 80, 60));
    // Destroys the interface from inside its own event handling, through a reference to the
    // fixture's pointer.
    struct Killer {
        std::unique_ptr<X11Interface>& ui;
        bool done = false;
        void clicked(void*) {
            ui.reset();
            done = true;
        }
    } killer{ui};
    a->onClick = makeHandler(&killer, &Killer::clicked);
    x.click(toScreen(Point(50, 40)));
    // This reference dangles once the handler has run, so the check below looks at the pointer and
    // not at the object.
    X11Interface& raw = *ui;
    EXPECT_TRUE(guitest::pumpUntil(raw, [&] { return killer.done; }));
    EXPECT_EQ(ui, nullptr);
}

TEST_F(X11WindowTest, TimersRunOnTheEventLoopAndMayDeleteThemselves) {
    struct Counter {
        Timer* self = nullptr;
        int fired = 0;
        // The third tick deletes the timer while it is still calling this handler; self must not
        // be used after that.
        void tick(void*) {
            if (++fired == 3)
                delete self;
        }
    } counter;
    counter.self = ui->createTimer();
    counter.self->interval = 5;
    counter.self->onTimer = makeHandler(&counter, &Counter::tick);
    EXPECT_LE(ui->getTimeout(), 50); // only the hover poll: at most its period
    counter.self->enabled = true;
    EXPECT_LE(ui->getTimeout(), 5);
    ASSERT_TRUE(guitest::pumpUntil(*ui, [&] { return counter.fired == 3; }));
    // Each round may wait twice the timer's interval of 5, so a timer that was still alive would
    // fire again here.
    for (int i = 0; i < 5; ++i)
        ui->processEvents(10);
    EXPECT_EQ(counter.fired, 3);
}

} // namespace

namespace {

// A host window destroyed before the editor is made in it (another client destroyed it while the
// host opened the editor): the interface refuses it, and nothing it made is left behind (a
// sanitizer build's leak check ends the test program otherwise).
TEST_F(X11WindowTest, AHostWindowThatIsGoneIsRefused) {
    Display* display = x.getDisplay();
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, cWidth, cHeight, 0, 0, 0);
    XDestroyWindow(display, gone);
    // The interface uses a connection of its own, and X keeps no order between connections.
    // Waiting here makes sure the window is gone before its number is used.
    XSync(display, False);
    EXPECT_THROW(X11Interface(gone, Rect(0, 0, cWidth, cHeight)), std::runtime_error);
}

} // namespace
