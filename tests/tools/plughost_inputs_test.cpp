// Files a user hands plughost that are not what they seem: a state file with more bytes than its
// chunk count admits to, scripts with control bytes, and a FIFO named as the script.

#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace tools_test;

namespace {

using Bytes = std::vector<unsigned char>;
using namespace std::string_literals;

class PlughostInputs : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return home.path(name); }
    RunResult run(const std::vector<std::string>& arguments) {
        return runPlughost(arguments, home.root());
    }
    // One line saying what is wrong, and nothing but printable text on it.
    static void expectOneCleanLine(const std::string& err) {
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(std::all_of(err.begin(), err.end(), [](char c) {
            return c == '\n' || (c >= 0x20 && c < 0x7f);
        })) << err;
    }

    TemporaryHome home;
};

// A saved state whose chunk count was lowered, or with bytes after its last chunk, would restore
// only part of what it holds.
TEST_F(PlughostInputs, AStateFileWhoseChunksDoNotEndWhereTheFileEndsIsRefused) {
    const std::vector<std::string> quick = {"--length", "0.05", "--tail", "0", "silence"};
    std::vector<std::string> save = {"render", "--state-out", path("saved")};
    save.insert(save.end(), quick.begin(), quick.end());
    save.push_back(path("a.wav"));
    ASSERT_EQ(run(save).exitCode, 0);
    const std::string saved = readText(path("saved"));
    ASSERT_GT(saved.size(), 12u);
    ASSERT_GT(uint8_t(saved[8]), 1) << "the saved state holds more than one chunk";
    Bytes lowered(saved.begin(), saved.end());
    lowered[8] = 1; // the count, little-endian, after the tag and version
    Bytes trailing(saved.begin(), saved.end());
    trailing.insert(trailing.end(), {0, 0, 0, 0});
    for (const auto& [name, bytes] :
         {std::pair<std::string, Bytes>{"lowered", lowered}, {"trailing", trailing}}) {
        SCOPED_TRACE(name);
        writeBytes(path(name), bytes);
        std::vector<std::string> restore = {"render", "--state-in", path(name)};
        restore.insert(restore.end(), quick.begin(), quick.end());
        restore.push_back(path("b.wav"));
        RunResult result = run(restore);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("state file " + path(name) + " has "), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("bytes after its"), std::string::npos) << result.err;
        expectOneCleanLine(result.err);
        EXPECT_FALSE(fileExists(path("b.wav")));
    }
}

struct BadScript {
    const char* name;
    std::string text;
    const char* message; // a part of the line, as shown
};

void PrintTo(const BadScript& c, std::ostream* out) {
    *out << c.name;
}

class PlughostBadScripts : public PlughostInputs,
                           public ::testing::WithParamInterface<BadScript> {};

TEST_P(PlughostBadScripts, AreRefusedInOneLineOfPrintableText) {
    const BadScript& c = GetParam();
    writeBytes(path("script"), Bytes(c.text.begin(), c.text.end()));
    RunResult result =
        run({"editor", "--screenshot", path("shot.png"), "--script", path("script")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.rfind("plughost: " + path("script") + ":1: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    expectOneCleanLine(result.err);
    EXPECT_FALSE(fileExists(path("shot.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PlughostBadScripts,
    ::testing::Values(BadScript{"TitleEscapeAsAction", "\x1b]0;owned\x07 1 1\n",
                                "unknown action \"\\x1b]0;owned\\x07\""},
                      BadScript{"ColourEscapeAsModifier", "press 1 1 \x1b[31m\n",
                                "unknown modifier \"\\x1b[31m\""},
                      BadScript{"EightBitBytes", "pr\xc3\xa9ss 1 1\n",
                                "unknown action \"pr\\xc3\\xa9ss\""},
                      BadScript{"NulInsideANumber",
                                "press 1\0"
                                "0 10\n"s,
                                "press takes X Y"},
                      BadScript{"NulInsideAWait",
                                "wait 5\0"
                                "00\n"s,
                                "wait takes milliseconds"}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

// A FIFO named as the script is refused without waiting for a writer. The test holds the FIFO
// open for writing with a good script in it until plughost has it open, so that a reader that
// waits for the writer gets the script and its end instead of hanging.
TEST_F(PlughostInputs, AFifoAsTheScriptIsRefusedAndNeverWaitedFor) {
    const std::string fifo = path("script");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "wait 1\n", 7), 7);
    int pid =
        startPlughost({"editor", "--screenshot", path("shot.png"), "--script", fifo}, home.root());
    ASSERT_GT(pid, 0);
    // Until plughost has exited or holds the FIFO open: a reader that waits then finds the
    // script complete once the test lets go of it.
    struct stat fifoInfo;
    ASSERT_EQ(stat(fifo.c_str(), &fifoInfo), 0);
    for (bool done = false; !done;) {
        siginfo_t exited{};
        done = waitid(P_PID, id_t(pid), &exited, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               exited.si_pid != 0;
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            // Opened for reading only: the link's own mode says how the file is open.
            struct stat link, target;
            if (lstat(entry.path().c_str(), &link) == 0 && !(link.st_mode & S_IWUSR) &&
                stat(entry.path().c_str(), &target) == 0 && target.st_ino == fifoInfo.st_ino &&
                target.st_dev == fifoInfo.st_dev)
                done = true;
        }
        std::this_thread::yield();
    }
    close(writer);
    RunResult result = finishPlughost(pid, home.root());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot open script " + fifo + ": not a regular file"),
              std::string::npos)
        << result.err;
    expectOneCleanLine(result.err);
    EXPECT_FALSE(fileExists(path("shot.png")));
}

} // namespace
