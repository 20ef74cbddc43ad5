// Files a user hands plughost that are not what they seem: a state file with more bytes than its
// chunk count admits to, scripts with control bytes, a file the system makes as it is read, and a
// FIFO named as an input or inside the bundle.

#include "support/DeviceNodes.h"
#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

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
    Bytes oneByte(saved.begin(), saved.end());
    oneByte.push_back(0);
    const struct {
        std::string name;
        Bytes bytes;
        std::string says;
    } cases[] = {{"lowered", lowered, "after its 1 chunk\n"},
                 {"trailing", trailing, " has 4 bytes after its "},
                 {"one-byte", oneByte, " has 1 byte after its "}};
    for (const auto& [name, bytes, says] : cases) {
        SCOPED_TRACE(name);
        writeBytes(path(name), bytes);
        std::vector<std::string> restore = {"render", "--state-in", path(name)};
        restore.insert(restore.end(), quick.begin(), quick.end());
        restore.push_back(path("b.wav"));
        RunResult result = run(restore);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("state file " + path(name) + " has "), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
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

// A FIFO named as an input is refused without waiting for a writer: the script, and the audio
// input of both commands.
TEST_F(PlughostInputs, AFifoAsAnInputIsRefusedAndNeverWaitedFor) {
    const struct {
        const char* name;
        std::vector<std::string> arguments; // the FIFO's path follows
        std::string contents;
        const char* message; // followed by the FIFO's path
    } cases[] = {
        {"script",
         {"editor", "--screenshot", path("shot.png"), "--script"},
         "wait 1\n",
         "cannot open script "},
        {"render input", {"render", "--tail", "0"}, "RIFF", "cannot read audio file "},
        {"editor input",
         {"editor", "--screenshot", path("shot.png")},
         "RIFF",
         "cannot read audio file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fifo = path("fifo");
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(fifo);
        if (arguments[0] == "render")
            arguments.push_back(path("out.wav"));
        RunResult result = runReadingFifo(arguments, fifo, c.contents, home.root());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.message + fifo + ": not a regular file"), std::string::npos)
            << result.err;
        expectOneCleanLine(result.err);
        EXPECT_FALSE(fileExists(path("shot.png")));
        EXPECT_FALSE(fileExists(path("out.wav")));
        std::remove(fifo.c_str());
    }
}

// A file the system makes as it is read (under /proc) says it is empty: a script or state taken
// by that size would run as an empty one. It is refused, saying why, as an input and as a
// bundle's file.
TEST_F(PlughostInputs, AFileThatSaysItIsEmptyButIsNotIsRefused) {
    const std::string proc = "/proc/self/status";
    const std::string why = ": said to be empty, yet it is not (a file the system makes as it is "
                            "read)\n";
    const std::string built = builtBundle() + "/Contents/";
    const std::string contents = path("Duskvale.bundle/Contents/");
    std::filesystem::create_directories(contents + "Linux");
    std::filesystem::create_directory_symlink(built + "Resources", contents + "Resources");
    const std::vector<std::string> render = {"render", "--length", "0.05", "--tail", "0"};
    auto rendering = [&](std::vector<std::string> more) {
        more.insert(more.begin(), render.begin(), render.end());
        more.push_back(path("out.wav"));
        return more;
    };
    const struct {
        std::vector<std::string> arguments; // the bundle is added
        std::string bundleFile;             // inside Contents, a link to the file; or none
        std::string says;
    } cases[] = {
        {{"editor", "--screenshot", path("shot.png"), "--script", proc},
         "",
         "cannot open script " + proc},
        {rendering({"--state-in", proc, "silence"}), "", "cannot open state file " + proc},
        {rendering({"silence"}), "Info.plist", "Cannot load " + contents + "Info.plist"},
        {rendering({"silence"}), "Linux/Duskvale.so",
         "Cannot load " + contents + "Linux/Duskvale.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        for (const char* file : {"Info.plist", "Linux/Duskvale.so"})
            std::filesystem::create_symlink(file == c.bundleFile ? proc : built + file,
                                            contents + file);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin() + 1, {"--bundle", path("Duskvale.bundle")});
        RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.says + why), std::string::npos) << result.err;
        expectOneCleanLine(result.err);
        EXPECT_FALSE(fileExists(path("shot.png")));
        EXPECT_FALSE(fileExists(path("out.wav")));
        for (const char* file : {"Info.plist", "Linux/Duskvale.so"})
            std::filesystem::remove(contents + file);
    }
}

// A bundle whose library or Info.plist is not a regular file (a FIFO, a device made here, a
// folder) is refused, for render and info alike, without opening it or waiting for a writer; the
// bundle's other files are the built one's.
TEST_F(PlughostInputs, ABundleFileThatIsNotARegularFileIsRefusedAndNeverOpened) {
    const std::string built = builtBundle() + "/Contents/";
    const std::string contents = path("Duskvale.bundle/Contents/");
    std::filesystem::create_directories(contents + "Linux");
    std::filesystem::create_directory_symlink(built + "Resources", contents + "Resources");
    const struct {
        const char* file; // the one put there, inside Contents; the other links to the built one
        const char* other;
        std::string held; // what a FIFO holds: a library's first bytes, or the whole list
    } cases[] = {{"Linux/Duskvale.so", "Info.plist",
                  "\x7f"
                  "ELF"},
                 {"Info.plist", "Linux/Duskvale.so", readText(built + "Info.plist")}};
    enum Kind { fifo, device, folder };
    bool devices = true;
    for (const auto& c : cases) {
        std::filesystem::create_symlink(built + c.other, contents + c.other);
        for (Kind kind : {fifo, device, folder}) {
            for (std::vector<std::string> arguments :
                 {std::vector<std::string>{"render", "--length", "0.05", "--tail", "0", "silence",
                                           path("out.wav")},
                  {"info"}}) {
                SCOPED_TRACE(std::string(c.file) + " a " +
                             (kind == fifo     ? "FIFO"
                              : kind == device ? "device"
                                               : "folder") +
                             ", " + arguments[0]);
                arguments.insert(arguments.begin() + 1, {"--bundle", path("Duskvale.bundle")});
                const std::string put = contents + c.file;
                RunResult result;
                if (kind == fifo) {
                    result = runReadingFifo(arguments, put, c.held, home.root());
                } else if (kind == device) {
                    // A device that reads as endless zeros, as /dev/zero does.
                    if (!makeCharacterDevice(put, 1, 5)) {
                        devices = false;
                        continue;
                    }
                    result = runPlughost(arguments, home.root());
                } else {
                    std::filesystem::create_directory(put);
                    result = runPlughost(arguments, home.root());
                }
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_NE(result.err.find(put + ": not a regular file"), std::string::npos)
                    << result.err;
                expectOneCleanLine(result.err);
                EXPECT_FALSE(fileExists(path("out.wav")));
                std::filesystem::remove(put);
            }
        }
        std::remove((contents + c.other).c_str());
    }
    if (!devices)
        GTEST_SKIP() << "devices not tried: making one needs root or CAP_MKNOD and a mount that "
                        "allows devices";
}

} // namespace
