// Opening plughost's X display within a bound, on the one connection Xlib makes: a server that
// does not answer is left at the bound or at the wake descriptor, and what is left behind does not
// hold up the next opening in the process, nor its end.

#include "support/CuttingXProxy.h"
#include "support/FakeXServer.h"
#include "support/OwnXServer.h"
#include "support/ThisProcess.h"
#include "tools/plughost/DisplayOpening.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using plughost::DisplayOpening;
using plughost::openDisplayWithin;

// An opening left to itself wakes once its server goes (at the test's end) and runs on in Xlib
// for a moment: the process must not end meanwhile, as Xlib's own teardown at exit frees the
// lock that opening still holds. Declared first in a test, so that it goes last, after the
// servers: it waits until the threads the test left have ended.
class LeftOpeningsEnd {
public:
    LeftOpeningsEnd() : before(threadCount()) {}
    ~LeftOpeningsEnd() {
        // A bound far above any opening's end under the sanitizers, only against a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (threadCount() > before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_LE(threadCount(), before) << "an opening left to itself did not end";
    }
    LeftOpeningsEnd(const LeftOpeningsEnd&) = delete;
    LeftOpeningsEnd& operator=(const LeftOpeningsEnd&) = delete;

private:
    const int before;
};

// Xlib has answered the connection's setup and waits for its first reply, which never comes.
TEST(DisplayOpening, AnOpeningLeftAtItsBoundLeavesTheNextOneItsWay) {
    LeftOpeningsEnd settled;
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    CuttingXProxy mute(server.name());
    mute.holdFrom(1);
    ASSERT_EQ("", mute.start(CuttingXProxy::cNever));
    const DisplayOpening left = openDisplayWithin(mute.name(), 200);
    EXPECT_EQ(DisplayOpening::silent, left.outcome);
    EXPECT_EQ(nullptr, left.display);
    EXPECT_TRUE(mute.isHolding());
    // A bound far above an opening's time under the sanitizers, only against a hang.
    const DisplayOpening next = openDisplayWithin(server.name(), 60000);
    ASSERT_EQ(DisplayOpening::opened, next.outcome);
    // A connection that works: the server answers a round trip on it.
    EXPECT_NE(0u, XInternAtom(next.display, "WM_PROTOCOLS", False));
    XCloseDisplay(next.display);
}

TEST(DisplayOpening, TheWakeDescriptorEndsTheWait) {
    LeftOpeningsEnd settled;
    FakeXServer silent(FakeXServer::silent);
    ASSERT_EQ("", silent.start());
    int wake[2];
    ASSERT_EQ(0, pipe(wake));
    ASSERT_EQ(1, write(wake[1], "", 1));
    const DisplayOpening opening =
        openDisplayWithin(":" + std::to_string(silent.number()), 60000, wake[0]);
    close(wake[0]);
    close(wake[1]);
    EXPECT_EQ(DisplayOpening::interrupted, opening.outcome);
}

} // namespace
