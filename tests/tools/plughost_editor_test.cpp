// plughost editor: headless screenshots against the editor drawn in this process, script
// edits that reach the state and the render, script errors, and the window form on an X
// server driven with XTest.

#include "support/FileSizeLimit.h"
#include "support/XDisplayLock.h"
#include "tools/support/EditorFixture.h"

#include "tools/support/EditorWindowX.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

using namespace tools_test;

namespace {

// The --set happens before the editor opens, so it must show in both the saved state and the
// picture and yet not count as a change: no script runs here, so standard output has to be empty.
TEST_F(PlughostEditor, TheScreenshotIsTheEditorOnTheSameState) {
    RunResult result = run({"editor", "--program", "3", "--set", "Delay Left Feedback=0.7",
                            "--state-out", path("state.bin"), "--screenshot", path("shot.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ("", result.out); // nothing was changed while the editor was open
    expectShotShowsState(path("shot.png"), path("state.bin"));
}

// One script goes through three outputs: the printed line gives the value, the saved state feeds
// one render, and the value read from the print feeds a second. The two renders agree only if
// print and state carry the same edit. The script also mixes in a comment line, a trailing comment
// and a blank line, which must not stop the run.
TEST_F(PlughostEditor, AScriptDraggingAKnobChangesItsParameterForTheStateAndTheRender) {
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    const std::string x = std::to_string(knob.x), y = std::to_string(knob.y);
    // Window coordinates grow downwards, so 40 pixels up is a smaller y.
    const std::string up = std::to_string(knob.y - 40);
    RunResult result = run(
        {"editor", "--state-out", path("state.bin"), "--screenshot", path("shot.png"), "--script",
         script("# an upward drag on a knob\npress " + x + " " + y + "\ndrag " + x + " " + up +
                "\nrelease " + x + " " + up + "   # done\nmove -1 -1\n\nwait 120\n")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const std::string prefix = name + " = ";
    // Position 0, not merely found: the changed knob has to open the output, and the newline count
    // below makes it the sole line.
    ASSERT_EQ(0u, result.out.find(prefix)) << result.out;
    ASSERT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    // The last character is the newline, so it is left out of the length: "Mix = 0.5\n" has 10
    // characters and a prefix of 6, which leaves 10 - 6 - 1 = 3 for "0.5".
    const std::string value =
        result.out.substr(prefix.size(), result.out.size() - prefix.size() - 1);

    // The state renders with the new value, as a render that sets it does.
    ASSERT_EQ(0,
              run({"render", "--state-in", path("state.bin"), "clicks", path("a.wav")}).exitCode);
    RunResult set = run({"render", "--set", name + "=" + value, "clicks", path("b.wav")});
    ASSERT_EQ(0, set.exitCode) << set.err;
    Audio a = readAudio(path("a.wav")), b = readAudio(path("b.wav"));
    // The lengths are asserted before the loops, since b is read at a's frame indices; an empty
    // pair would pass the loops without comparing anything.
    ASSERT_EQ(a.frames(), b.frames());
    ASSERT_GT(a.frames(), 0u);
    for (size_t c = 0; c < a.channels.size(); ++c)
        for (size_t i = 0; i < a.frames(); ++i)
            ASSERT_NEAR(a.channels[c][i], b.channels[c][i], 1e-6f)
                << "channel " << c << " frame " << i;
}

TEST_F(PlughostEditor, ABadScriptLineStopsTheRunNamingFileAndLineAndWritesNothing) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"press 10\n", 1},          {"# fine\nwait 10\nclick 10 10\n", 3},
        {"press 10 10 hyper\n", 1}, {"drag 10 10 shift\n", 1},
        {"move -1 5\n", 1},         {"press -1 -1\n", 1},
        {"wait -5\n", 1},           {"wait 3600000\nwait 1\n", 2},
        {"release 10 x\n", 1},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        const std::string file = script(text);
        RunResult result = run({"editor", "--state-out", path("state.bin"), "--screenshot",
                                path("shot.png"), "--script", file});
        EXPECT_EQ(2, result.exitCode);
        EXPECT_EQ(0u, result.err.find("plughost: " + file + ":" + std::to_string(line) + ": "))
            << result.err;
        EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n')) << result.err;
        // All cases share one folder and none of them may write, so a file left by an earlier case
        // would show here too.
        EXPECT_FALSE(fileExists(path("shot.png")));
        EXPECT_FALSE(fileExists(path("state.bin")));
    }
    // Exit code 2 stands for a wrong command line or script, here a valid script without a
    // screenshot to take; a script file that cannot be opened gives 1.
    EXPECT_EQ(2, run({"editor", "--script", script("wait 1\n")}).exitCode);
    EXPECT_EQ(1,
              run({"editor", "--screenshot", path("shot.png"), "--script", path("none")}).exitCode);
    EXPECT_FALSE(fileExists(path("shot.png")));
}

// Each case puts one output in a folder that does not exist and the other at a writable name.
// Trying it both ways round means that neither output may be put in place before the other is
// known to be writable.
TEST_F(PlughostEditor, WhenOneOutputCannotBeWrittenNoneTakesItsName) {
    const std::vector<unsigned char> old{'o', 'l', 'd'};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {path("shot.png"), path("missing/state.bin")},
        {path("missing/shot.png"), path("state.bin")},
    };
    for (const auto& [shot, state] : cases) {
        SCOPED_TRACE(shot + " " + state);
        writeBytes(path("shot.png"), old);
        writeBytes(path("state.bin"), old);
        RunResult result = run({"editor", "--screenshot", shot, "--state-out", state});
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n')) << result.err;
        // EXPECT_TRUE on the comparison keeps the bytes of a picture out of the failure message.
        EXPECT_TRUE(readText(path("shot.png")) == "old") << "the screenshot was replaced";
        EXPECT_TRUE(readText(path("state.bin")) == "old") << "the state file was replaced";
    }
}

// A write that fails at the end (a file size limit, SIGXFSZ at its default, stands for a full
// disk) loses no record of the edits: the changed controls are printed all the same, then the
// one line; the files at the outputs' names stay as they were.
TEST_F(PlughostEditor, WhenAWriteFailsAtTheEndTheChangesArePrintedAllTheSame) {
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    const std::string x = std::to_string(knob.x), y = std::to_string(knob.y);
    const std::string up = std::to_string(knob.y - 40);
    const std::string drag = script("press " + x + " " + y + "\ndrag " + x + " " + up +
                                    "\nrelease " + x + " " + up + "\n");
    writeBytes(path("shot.png"), {'o', 'l', 'd'});
    writeBytes(path("state.bin"), {'o', 'l', 'd'});
    // Declared outside the lambda, which fills it by reference while the limit is in force.
    RunResult result;
    // Below the screenshot's size, above the preferences' the session may write.
    runWithFileSizeLimit(
        1024,
        [&] {
            result = run({"editor", "--screenshot", path("shot.png"), "--state-out",
                          path("state.bin"), "--script", drag});
        },
        SizeSignal::byDefault);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
    EXPECT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    // "File too large" is the system's text for EFBIG, which a write returns only when SIGXFSZ
    // does not end the process. The run starts with the signal at its default, so plughost has to
    // deal with it itself to get as far as this line.
    EXPECT_EQ("plughost: cannot write screenshot " + path("shot.png") + ": File too large\n",
              result.err);
    EXPECT_TRUE(readText(path("shot.png")) == "old") << "the screenshot was replaced";
    EXPECT_TRUE(readText(path("state.bin")) == "old") << "the state file was replaced";
    // No name in the folder may begin with a dot, so an output left half written under a hidden
    // name is found here.
    for (const std::string& entry : folderEntries(home.root()))
        EXPECT_NE('.', entry[0]) << entry;
}

TEST_F(PlughostEditor, WithoutADisplayTheWindowFormSaysSoInOneLine) {
    const char* display = std::getenv("DISPLAY");
    // The value is copied first, because the pointer from getenv need not stay valid once unsetenv
    // has changed the environment.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    RunResult result = run({"editor", "--state-out", path("state.bin")});
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n')) << result.err;
    EXPECT_FALSE(fileExists(path("state.bin")));
}

TEST_F(PlughostEditor, TheWindowTakesAnXTestDragAndShowsWhatTheScreenshotShows) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        GTEST_SKIP() << "no X display (run the tests through scripts/with-xvfb)";
    // Closes the descriptor on each way out of the test, a failed ASSERT included, and skips the
    // close when locking gave a negative value. It is declared before the display is opened, so
    // the lock outlasts the connection.
    struct Lock {
        int fd;
        ~Lock() {
            if (fd >= 0)
                ::close(fd);
        }
    } lock{lockXDisplay(displayName)};
    ASSERT_GE(lock.fd, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    movePointerAway(display);

    BackgroundRun editor({"editor", "--state-out", path("state.bin")}, home.root());
    ASSERT_TRUE(editor.started());
    ShownWindow shown;
    ASSERT_TRUE(waitForEditorWindow(display, "Quellmark Duskvale", shown));
    // An upward drag on the knob, then the pointer leaves the window.
    dragVertically(display, shown, knob.x, knob.y, -40);
    // The pixels have to be read while the window still exists; closing it below is what ends the
    // run and lets finish() return.
    std::vector<unsigned char> pixels = settledPixels(display, shown);
    ASSERT_FALSE(pixels.empty());

    closeWindow(display, shown.window);
    RunResult result = editor.finish();
    XCloseDisplay(display);
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;

    // A second, headless run starts from the state the window run saved on closing, so the
    // comparison covers both the drag's picture and its way through the state file.
    RunResult headless =
        run({"editor", "--state-in", path("state.bin"), "--screenshot", path("shot.png")});
    ASSERT_EQ(0, headless.exitCode) << headless.err;
    Picture shot = readPng(path("shot.png"));
    ASSERT_EQ(shown.width, shot.width);
    ASSERT_EQ(shown.height, shot.height);
    // Applied after the size check, as it uses the width to find its places in the flat pixel
    // array.
    maskLights(shot.rgb, shot.width);
    EXPECT_TRUE(shot.rgb == pixels) << "the window differs from the screenshot of its state";
}

} // namespace
