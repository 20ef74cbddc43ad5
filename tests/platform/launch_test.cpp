#include "foundation/System.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// PATH leads to a stand-in xdg-open that appends its argument count and arguments to a log.
class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home.path("bin"));
        std::string opener = home.path("bin/xdg-open");
        writeTextFile(opener, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" + log() + "'\n");
        chmod(opener.c_str(), 0755);
        home.setVariable("PATH", (home.path("bin") + ":/usr/bin:/bin").c_str());

        writeTextFile(bundle.resource("Duskvale Help/index.html"), "<html></html>");
    }

    std::string log() const { return home.path("opened.log"); }

    // The opener runs detached; wait (up to a generous bound) for it to have written its line.
    std::string waitForLog(const std::string& lastLine) {
        for (int i = 0; i < 1000; ++i) {
            std::string text = readTextFile(log());
            if (text.find(lastLine + "\n") != std::string::npos)
                return text;
            sleepCurrentThread(10);
        }
        return readTextFile(log());
    }

    // Nothing is left for this process to reap: the opener is not its child.
    static void expectNoChildren() {
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    TemporaryHome home;
    TemporaryBundle bundle{home.path("Duskvale.bundle")};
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
    openWebPage("HTTP://example.com/last");
    expectNoChildren();
    EXPECT_EQ(waitForLog("1|HTTP://example.com/last"), "1|HTTP://example.com/last\n");
}

TEST_F(Launch, MissingOpenerDoesNothing) {
    home.setVariable("PATH", home.path("nowhere").c_str());
    openWebPage("https://example.com/");
    openHelpFile("Duskvale Help");
    expectNoChildren();
}

TEST_F(Launch, HelpFileIsTheBooksStartPageInsideTheBundle) {
    for (const char* book : {"", "Missing Help", "../Resources/Duskvale Help", "a/b", ".."})
        openHelpFile(book);
    openHelpFile("Duskvale Help");
    expectNoChildren();
    std::string page = "1|" + bundle.resources() + "/Duskvale Help/index.html";
    EXPECT_EQ(waitForLog(page), page + "\n");
}

} // namespace
