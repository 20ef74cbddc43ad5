// plughost editor with one of the editor's file dialogs open and waiting for the user. A signal
// sent to plughost alone ends the session as closing the window does: the dialog, its window
// taken away, is abandoned and its program stopped, and the main thread writes the state, prints
// the change and says what ended the session; the server going afterwards changes nothing of
// that. A dialog program that ignores SIGTERM or has stopped holds no end of the session (a
// signal, the window closed, the editor's connection killed) more than a second: the plug-in is
// released as ever, keeping a folder chosen earlier in the session, also by a program that did not
// exit when it had answered.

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
#include <filesystem>
#include <memory>
#include <thread>

using namespace tools_test;

namespace {

using Hold = StandInZenity::Hold;

// The second a dialog program that will not go may hold the session's end, with a margin for
// the end's own work on a loaded machine under the sanitizers.
constexpr std::chrono::seconds cEndBound(1 + 2);

struct DialogEnd {
    const char* name;
    PresetMenuItem item;
    const char* dialog; // how zenity is asked for it
    bool serverKilled;  // 4 seconds after the signal, and then the dialog closed
    enum Act { signal, closeWindow, killEditor } act = signal;
    Hold hold = Hold::waiting;
    bool chosenBefore = false; // a preset folder chosen in the session's first dialog
    // What the program that chose it does once it has printed the folder and closed its output.
    const char* afterAnswer = "";
};

void PrintTo(const DialogEnd& end, std::ostream* out) {
    *out << end.name;
}

class PlughostDialogEnd : public PlughostEditor, public ::testing::WithParamInterface<DialogEnd> {};

TEST_P(PlughostDialogEnd, EndsTheSessionAndTheDialog) {
    const DialogEnd& end = GetParam();
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    IgnoredXErrors ignored;
    const std::string chosen = path("chosen");
    std::filesystem::create_directories(chosen);
    StandInZenity zenity(path("dialog"), end.chosenBefore ? chosen : "", end.hold, end.afterAnswer);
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
    const size_t dialogs = end.chosenBefore ? 2 : 1;
    if (opened) {
        dragVertically(display, shown, knob.x, knob.y, -40);
        EXPECT_FALSE(settledPixels(display, shown).empty()); // the edit has been drawn
        // The editor takes no input while a dialog is open: the next click comes once it is over.
        if (end.chosenBefore) {
            EXPECT_TRUE(pickPresetMenuItem(display, shown, PresetMenuItem::changeFolder));
            EXPECT_TRUE(zenity.waitForStarts(1) && zenity.waitForAnswersTaken());
            zenity.answerFromNowOn("");
        }
        EXPECT_TRUE(pickPresetMenuItem(display, shown, end.item)) << "no preset menu";
    }
    if (!opened || !zenity.waitForStarts(dialogs)) {
        XCloseDisplay(display);
        FAIL() << (opened ? "the dialog never opened" : "the window never showed");
    }
    EXPECT_EQ(0u, zenity.starts().back().find(end.dialog)) << zenity.starts().back();
    const unsigned long view = editorViewWindow(display, shown.window);
    const auto acted = std::chrono::steady_clock::now();
    if (end.act == DialogEnd::closeWindow)
        closeWindow(display, shown.window);
    else if (end.act == DialogEnd::killEditor)
        XKillClient(display, view);
    else
        kill(pid_t(editor->processId()), SIGTERM);
    XSync(display, False);
    if (end.serverKilled) {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        XCloseDisplay(display); // this test's own connection goes before the server
        display = nullptr;
        server.kill();
    }
    // A bound against a session that does not end, far above a run's time under the sanitizers.
    const RunResult result = editor->finishWithin(60);
    if (!end.serverKilled) {
        EXPECT_LT(std::chrono::steady_clock::now() - acted, cEndBound);
    }
    // The editor stopped its dialog: nothing of it runs any more, and nothing is left to cancel.
    EXPECT_TRUE(zenity.release()) << "the dialog did not end";
    if (display)
        XCloseDisplay(display);

    // What plughost says last, by the act; nothing where the close box ended the session.
    const char* const said[] = {"plughost: ended by SIGTERM", nullptr,
                                "plughost: another X client closed the editor's connection"};
    EXPECT_EQ(said[end.act] ? 1 : 0, result.exitCode);
    EXPECT_EQ(said[end.act] ? said[end.act] + std::string(cWindowEnded) : "", result.err);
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
    if (end.chosenBefore) {
        const RunResult info = run({"info"});
        EXPECT_NE(std::string::npos,
                  info.out.find("programs of the home in use (number, bank/program, "
                                "folder/name) in " +
                                chosen + "/:\n"))
            << "the preferences do not name the folder chosen:\n"
            << info.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PlughostDialogEnd,
    ::testing::Values(
        DialogEnd{"ChangePresetFolder", PresetMenuItem::changeFolder,
                  "--file-selection --directory", false},
        DialogEnd{"SaveAs", PresetMenuItem::saveAs, "--file-selection --save", false},
        DialogEnd{"ChangePresetFolderAndTheServerKilledLater", PresetMenuItem::changeFolder,
                  "--file-selection --directory", true},
        DialogEnd{"WindowClosedWithADialogIgnoringSigterm", PresetMenuItem::changeFolder,
                  "--file-selection --directory", false, DialogEnd::closeWindow,
                  Hold::ignoringSigterm},
        DialogEnd{"WindowClosedWithADialogStopped", PresetMenuItem::changeFolder,
                  "--file-selection --directory", false, DialogEnd::closeWindow, Hold::stopped},
        DialogEnd{"EditorsConnectionKilledWithADialogIgnoringSigterm", PresetMenuItem::changeFolder,
                  "--file-selection --directory", false, DialogEnd::killEditor,
                  Hold::ignoringSigterm},
        DialogEnd{"EditorsConnectionKilledWithADialogStopped", PresetMenuItem::changeFolder,
                  "--file-selection --directory", false, DialogEnd::killEditor, Hold::stopped},
        DialogEnd{"AFolderChosenThenASignalWithADialogIgnoringSigterm",
                  PresetMenuItem::changeFolder, "--file-selection --directory", false,
                  DialogEnd::signal, Hold::ignoringSigterm, true},
        DialogEnd{"AFolderChosenThenASignalWithADialogStopped", PresetMenuItem::changeFolder,
                  "--file-selection --directory", false, DialogEnd::signal, Hold::stopped, true},
        // The answer printed is the user's, also where its program takes its time to exit (a
        // wrapper script, one that saves its state as it goes) or has to be ended.
        DialogEnd{"AFolderChosenByAProgramExitingAMomentAfter", PresetMenuItem::saveAs,
                  "--file-selection --save", false, DialogEnd::closeWindow, Hold::waiting, true,
                  "exec /bin/sleep 0.7"},
        DialogEnd{"AFolderChosenByAProgramExitingTwoSecondsAfter", PresetMenuItem::saveAs,
                  "--file-selection --save", false, DialogEnd::closeWindow, Hold::waiting, true,
                  "exec /bin/sleep 2"},
        DialogEnd{"AFolderChosenByAProgramThatIgnoresSigtermAfter", PresetMenuItem::saveAs,
                  "--file-selection --save", false, DialogEnd::closeWindow, Hold::waiting, true,
                  "trap '' TERM; exec /bin/sleep 30"}),
    RowName());

} // namespace
