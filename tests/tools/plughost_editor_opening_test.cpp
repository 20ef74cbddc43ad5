// plughost editor on a display that is no working X server, named in each way Xlib takes: the
// opening ends with one line and status 1, writing nothing, and where the listener takes the
// connection and never answers it whole, at the bound the line says.

#include "support/FakeXServer.h"
#include "tools/support/EditorFixture.h"
#include "tools/support/WindowSessions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace tools_test;

namespace {

struct FakeDisplay {
    const char* name;
    FakeXServer::Manner manner;
    const char* address;          // "" for a local display
    const char* prefix;           // of the display's name, before its number
    bool answers;                 // says something (then nothing more) rather than hanging up
    bool authorityStalls = false; // the authority file a FIFO whose writer writes nothing
};

void PrintTo(const FakeDisplay& display, std::ostream* out) {
    *out << display.name;
}

class PlughostFakeDisplay : public PlughostEditor,
                            public ::testing::WithParamInterface<FakeDisplay> {};

TEST_P(PlughostFakeDisplay, EndsWithinTheBoundWithOneLine) {
    const FakeDisplay& fake = GetParam();
    FakeXServer server(fake.manner);
    const std::string why = server.start(fake.address);
    if (!why.empty())
        GTEST_SKIP() << why;
    const std::string name = fake.prefix + std::to_string(server.number());
    int authorityWriter = -1;
    if (fake.authorityStalls) {
        ASSERT_EQ(0, mkfifo(path("authority").c_str(), 0600));
        authorityWriter = open(path("authority").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(authorityWriter, 0);
        home.setVariable("XAUTHORITY", path("authority").c_str());
    }
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    setenv("DISPLAY", name.c_str(), 1);
    const auto began = std::chrono::steady_clock::now();
    BackgroundRun editor({"editor", "--state-out", path("state.bin")}, home.root());
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_TRUE(editor.started());
    // A guard against a run that hangs; the bound is checked below.
    const RunResult result = editor.finishWithin(60);
    const auto took = std::chrono::steady_clock::now() - began;
    if (authorityWriter >= 0)
        close(authorityWriter);
    const std::string said = "plughost: cannot open the X display " + name +
                             (fake.answers ? ": it did not answer within 5 seconds\n" : "\n");
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(said, result.err);
    // A listener that hangs up fails the opening at once.
    EXPECT_TRUE(endedByTheBound(took, std::chrono::seconds(5), fake.answers));
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(fileExists(path("state.bin")));
    EXPECT_EQ(1, server.connections());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PlughostFakeDisplay,
    ::testing::Values(
        FakeDisplay{"Silent", FakeXServer::silent, "", ":", true},
        FakeDisplay{"HalfASetupReply", FakeXServer::halfReply, "", ":", true},
        FakeDisplay{"NoReply", FakeXServer::garbage, "", ":", true},
        FakeDisplay{"HangsUp", FakeXServer::hangUp, "", ":", false},
        FakeDisplay{"NumberWithLeadingZeros", FakeXServer::silent, "", ":00", true},
        FakeDisplay{"UnixPrefix", FakeXServer::halfReply, "", "unix:", true},
        FakeDisplay{"TcpHost", FakeXServer::silent, "127.0.0.1", "127.0.0.1:", true},
        FakeDisplay{"Ipv6Address", FakeXServer::silent, "::1", "::1:", true},
        FakeDisplay{"Ipv6AddressHalfAReply", FakeXServer::halfReply, "::1", "tcp/::1:", true},
        // Xlib reads it as it opens, holding its stream's lock all the while.
        FakeDisplay{"AnAuthorityFileThatStalls", FakeXServer::silent, "", ":", true, true}),
    [](const ::testing::TestParamInfo<FakeDisplay>& info) { return info.param.name; });

} // namespace
