// plughost editor with one of the editor's file dialogs open and waiting for the user. A signal
// sent to plughost alone ends the session as closing the window does: the dialog, its window
// taken away, is abandoned and its program stopped, and the main thread writes the state, prints
// the change and says what ended the session; the server going afterwards changes nothing of
// that.

#include "support/OwnXServer.h"
#include "tools/support/EditorFixture.h"
#include "tools/support/EditorWindowX.h"
#include "tools/support/StandInZenity.h"
#include "tools/support/WindowSessions.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

using namespace tools_test;

namespace {

struct DialogEnd {
    const char* name;
    PresetMenuItem item;
    const char* dialog; // how zenity is asked for it
    bool serverKilled;  // 4 seconds after the signal, and then the dialog closed
};

void PrintTo(const DialogEnd& end, std::ostream* out) {
    *out << end.name;
}

class PlughostDialogEnd : public PlughostEditor, public ::testing::WithParamInterface<DialogEnd> {};

TEST_P(PlughostDialogEnd, ASignalEndsTheSessionAndTheDialog) {
    const DialogEnd& end = GetParam();
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    IgnoredXErrors ignored;
    StandInZenity zenity(path("dialog"), "");
    home.setVariable("PATH", zenity.path().c_str());
    std::string name;
    const ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, display);
    movePointerAway(display);
    writeBytes(path("state.bin"), {'o', 'l', 'd'});
    std::unique_ptr<BackgroundRun> editor;
    {
        DisplayVariable own(server.name());
        editor = std::make_unique<BackgroundRun>(
            std::vector<std::string>{"editor", "--state-out", path("state.bin")}, home.root());
    }
    ASSERT_TRUE(editor->started());
    ShownWindow shown;
    const bool opened = waitForEditorWindow(display, "Quellmark Duskvale", shown);
    if (opened) {
        dragVertically(display, shown, knob.x, knob.y, -40);
        EXPECT_FALSE(settledPixels(display, shown).empty()); // the edit has been drawn
        EXPECT_TRUE(pickPresetMenuItem(display, shown, end.item)) << "no preset menu";
    }
    if (!opened || !zenity.waitForStarts(1)) {
        XCloseDisplay(display);
        FAIL() << (opened ? "the dialog never opened" : "the window never showed");
    }
    EXPECT_EQ(0u, zenity.starts()[0].find(end.dialog)) << zenity.starts()[0];
    kill(pid_t(editor->processId()), SIGTERM);
    if (end.serverKilled) {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        XCloseDisplay(display); // this test's own connection goes before the server
        display = nullptr;
        server.kill();
    }
    // A bound against a session that does not end, far above a run's time under the sanitizers.
    const RunResult result = editor->finishWithin(60);
    // The editor stopped its dialog: nothing of it runs any more, and nothing is left to cancel.
    EXPECT_TRUE(zenity.release()) << "the dialog did not end";
    if (display)
        XCloseDisplay(display);

    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("plughost: ended by SIGTERM; the session ended as when the window closes\n",
              result.err);
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
    EXPECT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    EXPECT_EQ("", temporariesLeft(home.root()));
    // The state holds the edit, and a render loads it.
    ASSERT_NE("old", readText(path("state.bin")));
    const size_t index = size_t(knob.control - 1);
    EXPECT_NE(BundleView().controlValues().at(index),
              BundleView(path("state.bin")).controlValues().at(index));
    const RunResult render = run({"render", "--state-in", path("state.bin"), "--length", "0.01",
                                  "--tail", "0", "silence", "/dev/null"});
    EXPECT_EQ(0, render.exitCode) << render.err;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PlughostDialogEnd,
    ::testing::Values(DialogEnd{"ChangePresetFolder", PresetMenuItem::changeFolder,
                                "--file-selection --directory", false},
                      DialogEnd{"SaveAs", PresetMenuItem::saveAs, "--file-selection --save", false},
                      DialogEnd{"ChangePresetFolderAndTheServerKilledLater",
                                PresetMenuItem::changeFolder, "--file-selection --directory",
                                true}),
    RowName());

} // namespace
