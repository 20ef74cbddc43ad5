#include "foundation/System.h"
#include "support/ChildSignals.h"
#include "support/FileContents.h"
#include "support/StandInOpener.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

namespace {

// PATH leads to a stand-in xdg-open that logs its arguments.
class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        writeTextFile(bundle.resource("Duskvale Help/index.html"), "<html></html>");
    }

    std::string waitForLog(const std::string& lastLine) { return opener.waitForLine(lastLine); }

    // Nothing is left for this process to reap: the opener is not its child.
    static void expectNoChildren() {
        // Cleared so that an ECHILD left by an earlier call cannot satisfy the check below.
        errno = 0;
        // With WNOHANG a child still running gives 0 and a finished one gives its process ID, so
        // -1 with ECHILD rules out both.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    // The bundle and the opener are initialized from home, and members are built in declaration
    // order, so home must stay first.
    TemporaryHome home;
    TemporaryBundle bundle{home.path("Duskvale.bundle")};
    StandInOpener opener{home};
};

TEST_F(Launch, WebAddressGoesToXdgOpenAsOneArgument) {
    openWebPage("https://example.com/help?page=1&x=2");
    expectNoChildren();
    EXPECT_EQ(waitForLog("1|https://example.com/help?page=1&x=2"),
              "1|https://example.com/help?page=1&x=2\n");
}

TEST_F(Launch, OnlyHttpAndHttpsAddressesAreOpened) {
    for (const char* address :
         {"", "http://", "https://", "ftp://example.com", "file:///etc/passwd", "javascript:x",
          "example.com", "-h", "http://exa mple.com", "https://example.com/\n",
          "http://example.com/\x7f"})
        openWebPage(address);
    // The scheme is matched without regard to case, and the address is passed on as written, not
    // lowercased.
    openWebPage("HTTP://example.com/last");
    expectNoChildren();
    EXPECT_EQ(waitForLog("1|HTTP://example.com/last"), "1|HTTP://example.com/last\n");
}

TEST_F(Launch, MissingOpenerDoesNothing) {
    home.setVariable("PATH", home.path("nowhere").c_str());
    openWebPage("https://example.com/");
    // SetUp made this book, so the missing opener is what stops the call, not a missing page.
    openHelpFile("Duskvale Help");
    expectNoChildren();
}

TEST_F(Launch, HelpFileIsTheBooksStartPageInsideTheBundle) {
    for (const char* book : {"", "Missing Help", "../Resources/Duskvale Help", "a/b", ".."})
        openHelpFile(book);
    openHelpFile("Duskvale Help");
    expectNoChildren();
    // The path contains a space and must still arrive as one argument.
    std::string page = "1|" + bundle.resources() + "/Duskvale Help/index.html";
    EXPECT_EQ(waitForLog(page), page + "\n");
}

// The opener starts with the signals a shell gives it, whatever the host ignores or blocks, and
// the host's own stay.
TEST_F(Launch, TheOpenerStartsWithSigpipeAndSigxfszAtTheirDefaultAndNothingBlocked) {
    HostSignals host;
    openWebPage("https://example.com/");
    EXPECT_TRUE(host.inPlace());
    // The signal report is read only after the log line has arrived, since before that the opener
    // may not have run yet.
    ASSERT_EQ(waitForLog("1|https://example.com/"), "1|https://example.com/\n");
    const SignalReport report = readSignalReport(opener.signals());
    // Only these two bits are tested because ignored signals are inherited through exec, and the
    // environment running the tests may ignore others.
    EXPECT_EQ(report.ignored & (signalBit(SIGPIPE) | signalBit(SIGXFSZ)), 0u) << opener.signals();
    EXPECT_EQ(report.blocked, 0u) << opener.signals();
}

} // namespace
