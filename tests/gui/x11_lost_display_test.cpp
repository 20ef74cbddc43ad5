// An X11 interface whose server goes away. With the process's I/O error handler returning, as a
// host that outlives its display sets it, the interface says the display is lost, and a modal
// loop ends instead of waiting for events that never come.

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None.
#include <X11/Xlib.h>

#include <memory>

#include "gui/x11/X11Interface.h"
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
