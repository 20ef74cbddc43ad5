// An X11 interface whose server goes away. With the process's I/O error handler returning, as a
// host that outlives its display sets it, the interface says the display is lost, and a modal
// loop ends instead of waiting for events that never come.

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None.
#include <X11/Xlib.h>

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Interface.h"
#include "support/CuttingXProxy.h"
#include "support/OpenDescriptors.h"
#include "support/OwnXServer.h"

using namespace gui;

namespace {

int ignoreIOError(Display*) {
    return 0;
}

int ignoreError(Display*, XErrorEvent*) {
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

namespace {

// How the server ends an opening of the editor's display: before the first request after the
// setup, or by hanging up as its setup reply goes out, so that the next write meets a closed
// socket.
struct OpeningEnd {
    const char* name;
    long cutBefore;
    bool hangUpAfterSetup;
};

void PrintTo(const OpeningEnd& row, std::ostream* out) {
    *out << row.name;
}

class X11OpeningEnd : public ::testing::TestWithParam<OpeningEnd> {};

// What differs from how the host had it, "" when nothing does.
std::string sameAsBefore(const sigset_t& mask, const std::set<int>& descriptors) {
    if (XSetIOErrorHandler(&ignoreIOError) != &ignoreIOError)
        return "the I/O error handler is not the host's";
    sigset_t now;
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&now, signal) != sigismember(&mask, signal))
            return std::string("the signal mask changed at ") + strsignal(signal);
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE))
        return "a SIGPIPE is left pending";
    if (openDescriptors() != descriptors)
        return "a descriptor is left open";
    return "";
}

// In a child of the test's process, as a host that leaves SIGPIPE at its default: each of ten
// openings fails, and the host lives on, its handler, its signal mask and its descriptors as they
// were.
TEST_P(X11OpeningEnd, FailsAndLeavesTheHostAsItWas) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "fast");
    const OpeningEnd row = GetParam();
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            XSetIOErrorHandler(&ignoreIOError);
            sigset_t mask;
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            const std::set<int> descriptors = openDescriptors();
            int failed = 0;
            for (int i = 0; i < 10; ++i) {
                CuttingXProxy proxy(server.name());
                if (row.hangUpAfterSetup)
                    proxy.hangUpAfterSetup();
                if (proxy.start(row.cutBefore) != "")
                    break;
                try {
                    X11Connection connection(proxy.name());
                } catch (const std::runtime_error&) {
                    ++failed;
                }
            }
            const std::string changed = sameAsBefore(mask, descriptors);
            std::fprintf(stderr, "%d of 10 openings failed; %s\n", failed, changed.c_str());
            _exit(failed == 10 && changed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^10 of 10 openings failed; \n$");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, X11OpeningEnd,
    ::testing::Values(OpeningEnd{"CutBeforeItsFirstRequest", 1, false},
                      OpeningEnd{"HungUpAsTheSetupIsAnswered", CuttingXProxy::cNever, true}),
    [](const ::testing::TestParamInfo<OpeningEnd>& info) { return info.param.name; });

// Two spans of the interface's own handlers on two threads, each begun before the other ends (a
// host opening two views at once, or trapping errors on both): the last to end gives the host its
// handlers back.
TEST(X11LostDisplay, OverlappingOpeningsAndErrorTrapsLeaveTheHostsHandlers) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    XInitThreads();
    const XIOErrorHandler previousIO = XSetIOErrorHandler(&ignoreIOError);
    const XErrorHandler previous = XSetErrorHandler(&ignoreError);
    // Their first requests after the setup (Xlib makes one setup at a time) held until both have
    // begun; the first to begin ends first.
    for (const bool secondCut : {false, true}) {
        SCOPED_TRACE(secondCut ? "the second cut" : "both opened");
        CuttingXProxy first(server.name()), second(server.name());
        first.holdFrom(1);
        second.holdFrom(1);
        ASSERT_EQ("", first.start(CuttingXProxy::cNever));
        ASSERT_EQ("", second.start(CuttingXProxy::cNever));
        const auto open = [](CuttingXProxy& proxy, bool& opened) {
            try {
                X11Connection connection(proxy.name());
                opened = true;
            } catch (const std::runtime_error&) {
            }
        };
        bool firstOpened = false, secondOpened = false;
        std::thread a([&] { open(first, firstOpened); });
        // Bounds only against a broken run.
        for (int i = 0; i < 6000 && !first.isHolding(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread b([&] { open(second, secondOpened); });
        for (int i = 0; i < 6000 && !second.isHolding(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(first.isHolding());
        EXPECT_TRUE(second.isHolding());
        first.release();
        a.join();
        if (secondCut)
            second.cutNow();
        else
            second.release();
        b.join();
        EXPECT_TRUE(firstOpened);
        EXPECT_EQ(!secondCut, secondOpened);
        EXPECT_EQ(&ignoreIOError, XSetIOErrorHandler(&ignoreIOError));
    }
    {
        X11Connection one(server.name()), other(server.name());
        auto firstTrap = std::make_unique<X11ErrorTrap>(one);
        std::thread([&] {
            X11ErrorTrap secondTrap(other);
            firstTrap.reset();
        }).join();
        EXPECT_EQ(&ignoreError, XSetErrorHandler(&ignoreError));
    }
    XSetErrorHandler(previous);
    XSetIOErrorHandler(previousIO);
}

} // namespace
