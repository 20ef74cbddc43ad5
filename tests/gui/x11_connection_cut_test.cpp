// The backend's own windows, a message box and a popup menu's levels, when the connection to the
// X server is cut while they are on the screen or at any step of their opening and first
// drawing: the call ends as dismissed, and the interface lives on, sending nothing more. The
// process's I/O error handler returns, as a host that outlives its display sets it; the editor
// reaches the server through a proxy that cuts only its connection, the host's stays.

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/Menu.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Interface.h"
#include "gui/x11/X11MessageBox.h"
#include "gui/x11/X11PopupMenu.h"
#include "support/CuttingXProxy.h"
#include "support/MenuButton.h"
#include "support/OwnXServer.h"
#include "support/X11Fixture.h"

using namespace gui;
using guitest::Log;
using guitest::MenuLog;
using guitest::Script;

namespace {

// The editor's display, and its next request number when its loss was found.
Display* watched = nullptr;
unsigned long lostAtRequest = 0;

int noteLoss(Display* display) {
    if (display == watched)
        lostAtRequest = XNextRequest(display);
    return 0;
}

// A call the loss should end that is still running after a bound far above its time under the
// sanitizers ends the test program, saying which: a hang fails instead of holding the suite.
class HangGuard {
public:
    explicit HangGuard(std::string call) : call(std::move(call)), watch([this] { run(); }) {}
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            returned = true;
        }
        changed.notify_one();
        watch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(60), [this] { return returned; })) {
            std::fprintf(stderr, "%s did not return after the connection was cut\n", call.c_str());
            std::_Exit(1);
        }
    }

    const std::string call;
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    std::thread watch;
};

enum class Kind { MessageBox, PopupMenu };

class X11ConnectionCut : public ::testing::Test {
protected:
    static constexpr int cWidth = 300;
    static constexpr int cHeight = 200;
    // The menu's button, in the editor: the menu opens 5 pixels below it.
    static inline const Rect cButton{20, 10, 100, 30};

    OwnXServer server;
    Display* host = nullptr;
    Window hostWindow = 0;
    XIOErrorHandler previous = nullptr;
    std::unique_ptr<CuttingXProxy> proxy;
    std::unique_ptr<X11Interface> ui;
    Log log; // the menu items picked
    MenuLog items{log};
    X11PopupMenu* openMenu = nullptr; // while runCall pops one up
    std::string cutWhere;             // for a hang's message

    void SetUp() override {
        const std::string why = server.start();
        if (!why.empty())
            GTEST_SKIP() << why;
        previous = XSetIOErrorHandler(&noteLoss);
        host = XOpenDisplay(server.name().c_str());
        ASSERT_NE(nullptr, host);
        hostWindow =
            XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, cWidth, cHeight, 0, 0, 0);
        XMapWindow(host, hostWindow);
        XSync(host, False);
    }
    void TearDown() override {
        closeEditor();
        if (host)
            XCloseDisplay(host);
        if (previous)
            XSetIOErrorHandler(previous);
    }

    // An editor in the host's window on a new proxy's display, drawn and quiet, with the pointer
    // away from every window.
    void openEditor() {
        closeEditor();
        moveTo(Point(1000, 700));
        proxy = std::make_unique<CuttingXProxy>(server.name());
        ASSERT_EQ("", proxy->start(CuttingXProxy::cNever));
        ui = std::make_unique<X11Interface>(hostWindow, Rect(0, 0, cWidth, cHeight), proxy->name());
        lostAtRequest = 0; // a loss of an earlier editor says nothing of this one
        watched = ui->getConnection().display;
        guitest::settle(*ui);
    }
    void closeEditor() {
        ui.reset();
        watched = nullptr;
        proxy.reset();
    }

    void moveTo(const Point& screenPoint) {
        XTestFakeMotionEvent(host, DefaultScreen(host), screenPoint.x, screenPoint.y, CurrentTime);
        XSync(host, False);
    }

    // "One", and "More" with "Three" and "Four".
    std::unique_ptr<PopupMenu> makeMenu() {
        std::unique_ptr<PopupMenu> menu(ui->createPopupMenu());
        items.add(*menu, "One");
        MenuItem* more = items.add(*menu, "More");
        items.add(*more, "Three");
        items.add(*more, "Four");
        return menu;
    }

    // Shows the message box, or pops the menu up and opens its submenu, with whileOpen as the
    // last step of a script that runs while the call does. What the call ends with is checked:
    // the box no longer open, the menu closed with nothing picked.
    void runCall(Kind kind, const std::function<bool()>& whileOpen) {
        if (kind == Kind::MessageBox) {
            Script script(*ui, {whileOpen});
            HangGuard guard("the message box" + cutWhere);
            ui->showMessage("The preset could not be saved.");
        } else {
            std::unique_ptr<PopupMenu> menu = makeMenu();
            auto* shown = static_cast<X11PopupMenu*>(menu.get());
            openMenu = shown;
            Script script(*ui, {[&] {
                                    if (!shown->isLevelShown(0))
                                        return false;
                                    const Rect more = shown->getItemScreenRect(0, 1);
                                    moveTo(Point(more.left + 10, more.top + more.getHeight() / 2));
                                    return true;
                                },
                                whileOpen});
            {
                HangGuard guard("the popup menu" + cutWhere);
                menu->popup(cButton);
            }
            EXPECT_EQ(0, shown->getLevelCount());
            openMenu = nullptr;
        }
        EXPECT_EQ(nullptr, ui->getOpenMessageBox());
        EXPECT_EQ(Log(), log);
    }

    // Requests made since the loss was found.
    unsigned long sentSinceLoss() const {
        return XNextRequest(ui->getConnection().display) - lostAtRequest;
    }

    // After the loss the calls return at once and send nothing: Xlib would keep it, and a request
    // that no longer fits its buffer crashes the process.
    void expectLaterCallsSendNothing() {
        ASSERT_TRUE(ui->isDisplayLost());
        Display* display = ui->getConnection().display;
        const unsigned long next = XNextRequest(display);
        {
            HangGuard guard("a call after the loss");
            ui->showMessage("Once more.");
            std::unique_ptr<PopupMenu> menu = makeMenu();
            menu->popup(cButton);
            ui->processEvents(0);
            ui->dispatchEvents();
        }
        EXPECT_EQ(nullptr, ui->getOpenMessageBox());
        EXPECT_EQ(Log(), log);
        EXPECT_EQ(next, XNextRequest(display)) << "requests made after the loss";
    }

    // The connection cut before each burst of requests from the call's start to the first
    // picture of its last window (the submenu's, for the menu).
    void cutAtEachStepOfTheOpening(Kind kind) {
        const int windows = kind == Kind::MessageBox ? 1 : 2;
        ASSERT_NO_FATAL_FAILURE(openEditor());
        const long start = proxy->passedOn();
        long picture = -1;
        runCall(kind, [&] {
            long made = start - 1;
            for (int i = 0; i < windows; ++i)
                if ((made = proxy->firstRequestOf(X_CreateWindow, made + 1)) < 0)
                    return false;
            if ((picture = proxy->firstRequestOf(X_PutImage, made)) < 0)
                return false;
            proxy->cutNow(); // the call ends here too
            return true;
        });
        ASSERT_GE(picture, 0);
        std::vector<long> steps;
        for (long step : proxy->burstStarts())
            if (step >= start && step <= picture)
                steps.push_back(step - start);
        ASSERT_GE(steps.size(), size_t(4 * windows));

        for (long step : steps) {
            cutWhere = ", cut before its request " + std::to_string(step) + ",";
            SCOPED_TRACE(cutWhere);
            ASSERT_NO_FATAL_FAILURE(openEditor());
            proxy->cutBefore(proxy->passedOn() + step);
            runCall(kind, [] { return false; });
            EXPECT_TRUE(proxy->isCut());
            expectLaterCallsSendNothing();
        }
    }
};

TEST_F(X11ConnectionCut, AMessageBoxOnTheScreenEndsAsDismissed) {
    ASSERT_NO_FATAL_FAILURE(openEditor());
    bool cut = false;
    runCall(Kind::MessageBox, [&] {
        X11MessageBox* box = ui->getOpenMessageBox();
        if (!box || !box->isShown())
            return false;
        proxy->cutNow();
        return cut = true;
    });
    EXPECT_TRUE(cut);
    // Since the loss only the box's drawing context went, which frees memory.
    EXPECT_LE(sentSinceLoss(), 1u);
    expectLaterCallsSendNothing();
}

TEST_F(X11ConnectionCut, APopupMenuOpenWithItsSubmenuEndsAsDismissed) {
    ASSERT_NO_FATAL_FAILURE(openEditor());
    int levels = 0;
    runCall(Kind::PopupMenu, [&] {
        if (!openMenu->isLevelShown(1))
            return false;
        levels = openMenu->getLevelCount();
        proxy->cutNow();
        return true;
    });
    EXPECT_EQ(2, levels);
    // Since the loss only the levels' drawing contexts went: no grab is given back.
    EXPECT_LE(sentSinceLoss(), 2u);
    expectLaterCallsSendNothing();
}

// A timer of the editor finds the connection gone and deletes the menu while it is open.
TEST_F(X11ConnectionCut, APopupMenuDeletedOnceTheLossIsFoundGivesNoGrabBack) {
    ASSERT_NO_FATAL_FAILURE(openEditor());
    std::unique_ptr<PopupMenu> menu = makeMenu();
    PopupMenu* open = menu.get();
    {
        Script script(*ui, {[&] {
            if (!static_cast<X11PopupMenu*>(open)->isLevelShown(0))
                return false;
            proxy->cutNow();
            XSync(ui->getConnection().display, False);
            menu.reset();
            return true;
        }});
        HangGuard guard("the popup menu");
        open->popup(cButton);
    }
    EXPECT_EQ(nullptr, menu);
    EXPECT_TRUE(ui->isDisplayLost());
    // Since the loss only the level's drawing context went.
    EXPECT_LE(sentSinceLoss(), 1u);
    expectLaterCallsSendNothing();
}

TEST_F(X11ConnectionCut, AMessageBoxCutAtEachStepOfItsOpeningEndsAsDismissed) {
    cutAtEachStepOfTheOpening(Kind::MessageBox);
}

TEST_F(X11ConnectionCut, APopupMenuCutAtEachStepOfItsOpeningEndsAsDismissed) {
    cutAtEachStepOfTheOpening(Kind::PopupMenu);
}

} // namespace
