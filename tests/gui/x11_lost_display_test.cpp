// An X11 interface whose server goes away. With the process's I/O error handler returning, as a
// host that outlives its display sets it, the interface says the display is lost, and a modal
// loop ends instead of waiting for events that never come.

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None.
#include <X11/Xlib.h>

#include <memory>

#include "gui/x11/X11Interface.h"
#include "support/CuttingXProxy.h"
#include "support/OwnXServer.h"

using namespace gui;

namespace {

int ignoreIOError(Display*) {
    return 0;
}

void markLost(Display*, void* lost) {
    *static_cast<bool*>(lost) = true;
}

class Endless : public X11Interface::ModalHandler {
public:
    bool handleEvent(XEvent&) override { return false; }
    bool isDone() override { return false; }
};

TEST(X11LostDisplay, TheInterfaceSaysSoAndAModalLoopEnds) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    const XIOErrorHandler previous = XSetIOErrorHandler(&ignoreIOError);
    Display* host = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, host);
    bool hostLost = false;
    XSetIOErrorExitHandler(host, &markLost, &hostLost);
    const Window parent =
        XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(host, parent);
    XSync(host, False);
    {
        auto ui = std::make_unique<X11Interface>(parent, Rect(0, 0, 200, 100), server.name());
        ui->processEvents(0);
        EXPECT_FALSE(ui->isDisplayLost());
        server.kill();
        // The connection is found gone at its next look (the rounds only bound a broken run).
        for (int i = 0; i < 500 && !ui->isDisplayLost(); ++i)
            ui->processEvents(10);
        EXPECT_TRUE(ui->isDisplayLost());
        Endless endless;
        EXPECT_TRUE(ui->runModal(endless)); // it returns, and the interface lives on
    }
    XCloseDisplay(host);
    XSetIOErrorHandler(previous);
}

} // namespace

// A connection killed by another client (XKillClient, as xkill does) with the display up, or cut
// with the display gone behind a forwarder (as ssh does), is found lost either way; which of the
// two it was is the host's to tell. The opening leaves the host's handler in place.
TEST(X11LostDisplay, AKilledOrCutConnectionIsFoundLostAndTheHostsHandlerStays) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    const XIOErrorHandler previous = XSetIOErrorHandler(&ignoreIOError);
    Display* host = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, host);
    const Window parent =
        XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 200, 100, 0, 0, 0);
    XSync(host, False);
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "cut");
        CuttingXProxy proxy(server.name());
        ASSERT_EQ("", proxy.start(CuttingXProxy::cNever));
        auto ui = std::make_unique<X11Interface>(parent, Rect(0, 0, 200, 100), proxy.name());
        EXPECT_EQ(&ignoreIOError, XSetIOErrorHandler(&ignoreIOError));
        ui->processEvents(0);
        if (killed) {
            XKillClient(host, ui->getEditorWindow());
            XSync(host, False);
        } else {
            proxy.cutNow();
        }
        // The loss is found at the connection's next look (the rounds only bound a broken run).
        for (int i = 0; i < 500 && !ui->isDisplayLost(); ++i)
            ui->processEvents(10);
        EXPECT_TRUE(ui->isDisplayLost());
    }
    XCloseDisplay(host);
    XSetIOErrorHandler(previous);
}
