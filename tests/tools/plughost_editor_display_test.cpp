// plughost editor when the X server goes away, with the window open or at any step of its
// opening, and when the session ends any other way than the close box (another X client
// destroying its windows or cutting the editor's connection, the input failing, a signal, a close
// while a menu is open): the session ends as when the window closes, with one line saying why.
// Its outputs are checked before the window opens; one that fails as it ends still has the
// changes printed.

#include "hostsdk/HostInterface.h"
#include "support/CuttingXProxy.h"
#include "support/FileSizeLimit.h"
#include "support/OwnXServer.h"
#include "tools/support/EditorFixture.h"
#include "tools/support/EditorWindowX.h"
#include "tools/support/WindowSessions.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

using namespace tools_test;

namespace {

// plughost editor on a display cut before its request number cutAt: what went wrong, or "".
// The session ends as when the window closes, with the one line and the state written; only
// where plughost's own connection never opened does it fail as without a display,
// writing nothing.
std::string runCutBefore(long cutAt, const std::string& server, const std::string& scratch,
                         const std::string& state) {
    CuttingXProxy proxy(server);
    const std::string why = proxy.start(cutAt);
    if (!why.empty())
        return why;
    std::remove(state.c_str());
    const int pid =
        startOnDisplay(proxy.name(), {DUSKVALE_PLUGHOST, "editor", "--state-out", state}, scratch);
    if (pid <= 0)
        return "plughost did not start";
    bool hung = false;
    const RunResult result = finishWithin(pid, scratch, hung);
    const std::string closed = "plughost: the X display " + proxy.name() +
                               " closed; the session ended as when the window closes\n";
    const std::string notOpened = "plughost: cannot open the X display " + proxy.name() + "\n";
    std::string wrong;
    if (hung)
        wrong += " hung;";
    if (!proxy.isCut())
        wrong += " never reached the cut;";
    if (result.exitCode != 1)
        wrong += " exit status " + std::to_string(result.exitCode) + ";";
    if (result.err == closed && readText(state).empty())
        wrong += " no state written;";
    // plughost's own connection is the first.
    if (result.err == notOpened && (fileExists(state) || proxy.connections() > 1))
        wrong += " failed as without a display once it had one;";
    if (result.err != closed && result.err != notOpened)
        wrong += " said \"" + result.err.substr(0, 600) + "\";";
    if (!result.out.empty())
        wrong += " printed \"" + result.out + "\";";
    return wrong;
}

TEST_F(PlughostEditor, ADisplayLostAtEachStepOfTheOpeningEndsTheSessionAsClosingTheWindowDoes) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    // The steps of the whole opening: the bursts of requests sent until the editor's first
    // picture goes to its window. They come in the same order every time.
    std::vector<long> steps;
    {
        CuttingXProxy proxy(server.name());
        ASSERT_EQ("", proxy.start(CuttingXProxy::cNever));
        Display* display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(nullptr, display);
        std::unique_ptr<BackgroundRun> editor;
        {
            DisplayVariable own(proxy.name());
            editor =
                std::make_unique<BackgroundRun>(std::vector<std::string>{"editor"}, home.root());
        }
        ShownWindow shown;
        const bool open = waitForEditorWindow(display, "Quellmark Duskvale", shown);
        long picture = -1;
        for (int i = 0; i < 6000 && (picture = proxy.firstRequestOf(X_PutImage)) < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (long step : proxy.burstStarts())
            if (step <= picture)
                steps.push_back(step);
        if (open)
            closeWindow(display, shown.window);
        XCloseDisplay(display);
        ASSERT_TRUE(open);
        EXPECT_EQ(0, editor->finish().exitCode);
        ASSERT_GE(picture, 0) << "the editor drew nothing";
    }
    ASSERT_GT(steps.size(), 10u);
    // A few runs at a time, each in a folder of its own.
    constexpr size_t cRunsAtOnce = 3;
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::string> wrong(steps.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> runners;
    for (size_t r = 0; r < cRunsAtOnce; ++r) {
        const std::string folder = path("run" + std::to_string(r));
        std::filesystem::create_directory(folder);
        runners.emplace_back([&, folder] {
            for (size_t i = next++; i < steps.size(); i = next++)
                wrong[i] = runCutBefore(steps[i], server.name(), folder, folder + "/state.bin");
        });
    }
    for (std::thread& runner : runners)
        runner.join();
    std::string failures;
    for (size_t i = 0; i < steps.size(); ++i)
        if (!wrong[i].empty())
            failures += "cut before request " + std::to_string(steps[i]) + ":" + wrong[i] + "\n";
    EXPECT_EQ("", failures);
    std::printf("%zu cuts, the last before request %ld, in %.1f s\n", steps.size(), steps.back(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

// The tables' rows print by their names.
template <class Row> void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const char cDestroyed[] = "plughost: another X client destroyed the editor's window";
const char cConnectionCut[] = "plughost: another X client closed the editor's connection";

// A way a window session ends, with what plughost says: the line's start (its end is
// cWindowEnded; a killed server's line names the server; a state not written is said in a line
// of its own), or nothing where the end is no failure.
struct SessionEnd {
    const char* name;
    enum Act {
        killServer,
        destroyWindow,
        destroyView,
        killView,
        killWindow,
        shrinkInput,
        signal,
        closeWithMenuOpen,
        closeWithTheDiskFull // the state cannot be written as the session ends
    } act;
    int signalNumber;
    const char* said;
    bool outputClosed = false; // standard output a pipe no one reads any more
    int secondAfter = -1;      // milliseconds after which the signal comes again; -1: it does not
    // Through a forwarder whose every reply comes that many milliseconds late from the signal on:
    // a session slow to end but moving, never held up.
    int lateReplies = 0;
};

void PrintTo(const SessionEnd& end, std::ostream* out) {
    *out << end.name;
}

class PlughostWindowEnd : public PlughostEditor,
                          public ::testing::WithParamInterface<SessionEnd> {};

TEST_P(PlughostWindowEnd, EndsTheSessionAsClosingTheWindowDoes) {
    const SessionEnd& end = GetParam();
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    IgnoredXErrors ignored;
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    // Two seconds of noise, cut to a quarter while it plays.
    std::string input = "silence";
    if (end.act == SessionEnd::shrinkInput) {
        input = path("in.wav");
        writeAudio(input, noise(2, 88200, 7));
    }
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, display);
    movePointerAway(display);
    // The runner's output file made a FIFO, open for reading until the window shows.
    const std::string output = home.root() + "/plughost.out";
    int reader = -1;
    if (end.outputClosed) {
        std::remove(output.c_str()); // the first run's
        ASSERT_EQ(0, mkfifo(output.c_str(), 0600));
        reader = open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    }
    const bool diskFull = end.act == SessionEnd::closeWithTheDiskFull;
    writeBytes(path("state.bin"), {'o', 'l', 'd'});
    std::unique_ptr<CuttingXProxy> slow;
    if (end.lateReplies > 0) {
        slow = std::make_unique<CuttingXProxy>(server.name());
        ASSERT_EQ("", slow->start(CuttingXProxy::cNever));
    }
    std::unique_ptr<BackgroundRun> editor;
    const auto start = [&] {
        DisplayVariable own(slow ? slow->name() : server.name());
        editor = std::make_unique<BackgroundRun>(
            std::vector<std::string>{"editor", "--state-out", path("state.bin"), input},
            home.root());
    };
    // A file size limit stands for a full disk: below the state's size, above the preferences'.
    // SIGXFSZ stands as a shell leaves it.
    if (diskFull)
        runWithFileSizeLimit(1024, start, SizeSignal::byDefault);
    else
        start();
    ASSERT_TRUE(editor->started());
    ShownWindow shown;
    const bool shows = waitForEditorWindow(display, "Quellmark Duskvale", shown);
    if (reader >= 0) {
        close(reader);
        std::remove(output.c_str());
    }
    ASSERT_TRUE(shows);
    dragVertically(display, shown, knob.x, knob.y, -40);
    ASSERT_FALSE(settledPixels(display, shown).empty()); // the edit has been drawn
    const unsigned long view = editorViewWindow(display, shown.window);
    ASSERT_NE(0u, view);
    switch (end.act) {
    case SessionEnd::killServer:
        XCloseDisplay(display); // this test's own connection goes before the server
        display = nullptr;
        server.kill();
        break;
    case SessionEnd::destroyWindow:
        XDestroyWindow(display, shown.window);
        break;
    case SessionEnd::destroyView:
        XDestroyWindow(display, view);
        break;
    case SessionEnd::killView: // as xkill does, clicked on the editor
        XKillClient(display, view);
        break;
    case SessionEnd::killWindow: // plughost's own connection, clicked on the window's frame
        XKillClient(display, shown.window);
        break;
    case SessionEnd::shrinkInput:
        ASSERT_EQ(0, truncate(input.c_str(), off_t(std::filesystem::file_size(input) / 4)));
        break;
    case SessionEnd::signal:
        if (slow)
            slow->delayReplies(end.lateReplies);
        kill(pid_t(editor->processId()), end.signalNumber);
        if (end.secondAfter >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(end.secondAfter));
            kill(pid_t(editor->processId()), end.signalNumber);
        }
        break;
    case SessionEnd::closeWithMenuOpen:
        clickAt(display, shown, 607, 20); // the Help button, as the layout places it
        ASSERT_TRUE(waitForPopupMenu(display));
        closeWindow(display, shown.window);
        break;
    case SessionEnd::closeWithTheDiskFull:
        closeWindow(display, shown.window);
        break;
    }
    if (display)
        XSync(display, False);
    // A bound against a session that does not end, far above a run's time under the sanitizers.
    RunResult result = editor->finishWithin(60);
    if (display)
        XCloseDisplay(display);

    EXPECT_EQ("", temporariesLeft(home.root()));
    // The changes are printed all the same, the old state file left as it was.
    if (diskFull) {
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ(end.said + path("state.bin") + ": File too large\n", result.err);
        EXPECT_TRUE(readText(path("state.bin")) == "old") << "the state file was replaced";
    } else if (end.said) {
        const std::string said = end.act == SessionEnd::killServer
                                     ? "plughost: the X display " + server.name() + " closed"
                                     : end.said;
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ(0u, result.err.find(said)) << result.err;
        EXPECT_TRUE(result.err.ends_with(cWindowEnded)) << result.err;
        // Ended on the main thread, not by the watch of a session held up.
        if (end.act == SessionEnd::signal) {
            EXPECT_EQ(said + cWindowEnded, result.err);
        }
        EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n')) << result.err;
    } else {
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ("", result.err);
    }
    if (!end.outputClosed) {
        EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
        EXPECT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    }
    if (diskFull)
        return;
    // The state holds the edit.
    ASSERT_TRUE(fileExists(path("state.bin")));
    const size_t index = size_t(knob.control - 1);
    EXPECT_NE(BundleView().controlValues().at(index),
              BundleView(path("state.bin")).controlValues().at(index));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PlughostWindowEnd,
    ::testing::Values(
        SessionEnd{"TheXServerKilled", SessionEnd::killServer, 0, "the X display"},
        SessionEnd{"TheWindowDestroyed", SessionEnd::destroyWindow, 0, cDestroyed},
        SessionEnd{"TheEditorsWindowDestroyed", SessionEnd::destroyView, 0, cDestroyed},
        SessionEnd{"TheEditorsConnectionKilled", SessionEnd::killView, 0, cConnectionCut},
        SessionEnd{"ItsOwnConnectionKilled", SessionEnd::killWindow, 0, cConnectionCut},
        SessionEnd{"TheInputShrinking", SessionEnd::shrinkInput, 0, "plughost: audio file "},
        SessionEnd{"SIGTERM", SessionEnd::signal, SIGTERM, "plughost: ended by SIGTERM"},
        SessionEnd{"SIGINT", SessionEnd::signal, SIGINT, "plughost: ended by SIGINT"},
        SessionEnd{"SIGHUP", SessionEnd::signal, SIGHUP, "plughost: ended by SIGHUP"},
        SessionEnd{"SIGTERMWithStandardOutputClosed", SessionEnd::signal, SIGTERM,
                   "plughost: ended by SIGTERM", true},
        // As GNU timeout sends it (to the run, then to its group), and Ctrl-C pressed twice.
        SessionEnd{"SIGTERMTwiceAtOnce", SessionEnd::signal, SIGTERM, "plughost: ended by SIGTERM",
                   false, 0},
        SessionEnd{"SIGTERMTwice10msApart", SessionEnd::signal, SIGTERM,
                   "plughost: ended by SIGTERM", false, 10},
        SessionEnd{"SIGTERMTwice50msApart", SessionEnd::signal, SIGTERM,
                   "plughost: ended by SIGTERM", false, 50},
        SessionEnd{"SIGINTTwice", SessionEnd::signal, SIGINT, "plughost: ended by SIGINT", false,
                   0},
        // Half a second a reply: each step of the end (a few round trips) comes well within the
        // grace, all of them together after it.
        SessionEnd{"SIGTERMWithEveryReplyLate", SessionEnd::signal, SIGTERM,
                   "plughost: ended by SIGTERM", false, -1, 500},
        SessionEnd{"ACloseWithTheMenuOpen", SessionEnd::closeWithMenuOpen, 0, nullptr},
        SessionEnd{"ACloseWithTheDiskFull", SessionEnd::closeWithTheDiskFull, 0,
                   "plughost: cannot write state file "}),
    RowName());

// The top-level window (or the editor's inside it) destroyed, or the editor's connection killed,
// by another client at a moment of chance, also while the window opens: the session ends as
// when the window closes, the state written and one line saying why; never through Xlib's
// default error handler. Three runs at a time, each on a server of its own.
std::string endAtRandom(int act, int delayMilliseconds, const std::string& server,
                        const std::string& scratch, const std::string& state) {
    std::remove(state.c_str());
    Display* display = XOpenDisplay(server.c_str());
    if (!display)
        return "cannot open the test's display";
    const int pid =
        startOnDisplay(server, {DUSKVALE_PLUGHOST, "editor", "--state-out", state}, scratch);
    if (pid <= 0) {
        XCloseDisplay(display);
        return "plughost did not start";
    }
    // Bounds against a broken run, not timing checks.
    std::string wrong;
    Window window = 0;
    for (int i = 0; i < 2000 && !(window = findWindow(display, "Quellmark Duskvale")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!window)
        wrong += " no window;";
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
    unsigned long view = 0;
    for (int i = 0; i < 2000 && act != 0 && window && !(view = editorViewWindow(display, window));
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (act == 0)
        XDestroyWindow(display, window);
    else if (act == 1 && view)
        XDestroyWindow(display, view);
    else if (act == 2 && view)
        XKillClient(display, view);
    else
        wrong += " no editor window;";
    XSync(display, False);
    XCloseDisplay(display);
    bool hung = false;
    const RunResult result = finishWithin(pid, scratch, hung);
    const std::string said = result.err.substr(0, result.err.find(';'));
    if (hung)
        wrong += " hung;";
    if (result.exitCode != 1)
        wrong += " exit status " + std::to_string(result.exitCode) + ";";
    if (said != (act == 2 ? cConnectionCut : cDestroyed) || !result.err.ends_with(cWindowEnded))
        wrong += " said \"" + result.err.substr(0, 600) + "\";";
    if (!fileExists(state))
        wrong += " no state written;";
    if (!result.out.empty())
        wrong += " printed \"" + result.out + "\";";
    return wrong;
}

TEST_F(PlughostEditor, WindowsDestroyedAndConnectionsKilledAtRandomMomentsEndTheSession) {
    IgnoredXErrors ignored;
    std::vector<std::mt19937> randoms;
    for (unsigned r = 0; r < 3; ++r)
        randoms.emplace_back(r + 1);
    std::string skip;
    const std::string failures = runThreeAtATime(
        home.root(), 7,
        [&](size_t r, int i, const std::string& server, const std::string& folder) {
            const int act = i % 3;
            const int delay = std::uniform_int_distribution<int>(0, 800)(randoms[r]);
            const std::string what = endAtRandom(act, delay, server, folder, folder + "/state.bin");
            if (what.empty())
                return what;
            return (act == 0   ? "window"
                    : act == 1 ? "editor's window"
                               : "kill") +
                   std::string(" after ") + std::to_string(delay) + " ms:" + what + "\n";
        },
        skip);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    EXPECT_EQ("", failures);
}

// A display whose listener takes the connection and never answers (a stale forwarded display):
// opening it gives up after its bound with one line, and a signal meanwhile ends plughost at once;
// nothing is written either way.
struct MuteEnd {
    const char* name;
    int signalNumber; // 0: none, the bound runs out
};

void PrintTo(const MuteEnd& end, std::ostream* out) {
    *out << end.name;
}

class PlughostMuteDisplay : public PlughostEditor, public ::testing::WithParamInterface<MuteEnd> {};

TEST_P(PlughostMuteDisplay, EndsWithOneLineAndWritesNothing) {
    const MuteEnd& end = GetParam();
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    CuttingXProxy mute(server.name());
    mute.holdFrom(0);
    ASSERT_EQ("", mute.start(CuttingXProxy::cNever));
    std::unique_ptr<BackgroundRun> editor;
    {
        DisplayVariable own(mute.name());
        editor = std::make_unique<BackgroundRun>(
            std::vector<std::string>{"editor", "--state-out", path("state.bin")}, home.root());
    }
    ASSERT_TRUE(editor->started());
    if (end.signalNumber != 0) {
        for (int i = 0; i < 6000 && !mute.isHolding(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(mute.isHolding()) << "plughost never connected";
        kill(pid_t(editor->processId()), end.signalNumber);
    }
    // A bound against a run that hangs, far above the opening's own.
    const RunResult result = editor->finishWithin(60);
    const std::string said = end.signalNumber == 0
                                 ? "plughost: cannot open the X display " + mute.name() +
                                       ": it did not answer within 5 seconds\n"
                                 : "plughost: ended by " + std::string(end.name) +
                                       " before the X display " + mute.name() +
                                       " opened; nothing was written\n";
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(said, result.err);
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(fileExists(path("state.bin")));
}

INSTANTIATE_TEST_SUITE_P(Ends, PlughostMuteDisplay,
                         ::testing::Values(MuteEnd{"TheBound", 0}, MuteEnd{"SIGINT", SIGINT},
                                           MuteEnd{"SIGTERM", SIGTERM}, MuteEnd{"SIGHUP", SIGHUP}),
                         RowName());

// A window session on a server of the test's own, with a knob edited and the edit drawn.
class PlughostEditedSession : public PlughostEditor {
protected:
    void TearDown() override { closeDisplay(); }
    void openEdited() {
        const std::string why = server.start();
        if (!why.empty())
            GTEST_SKIP() << why;
        knob = findKnob(name);
        ASSERT_GT(knob.control, 0);
        display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(nullptr, display);
        movePointerAway(display);
        {
            DisplayVariable own(server.name());
            editor = std::make_unique<BackgroundRun>(
                std::vector<std::string>{"editor", "--state-out", path("state.bin")}, home.root());
        }
        ASSERT_TRUE(editor->started());
        ASSERT_TRUE(waitForEditorWindow(display, "Quellmark Duskvale", shown));
        dragVertically(display, shown, knob.x, knob.y, -40);
        ASSERT_FALSE(settledPixels(display, shown).empty()); // the edit has been drawn
    }
    void closeDisplay() {
        if (display)
            XCloseDisplay(display);
        display = nullptr;
    }

    OwnXServer server;
    IgnoredXErrors ignored;
    std::string name; // the knob's
    ViewControl knob;
    Display* display = nullptr;
    std::unique_ptr<BackgroundRun> editor;
    ShownWindow shown;
};

// A window session whose server stops answering (stopped, with the window open and an edit
// made): a signal still ends it. The state lives in the plug-in, so it is written and the change
// printed as for the other endings once the main thread has been held for the grace; a second
// signal does not start that work any sooner. No temporary file is left beside the state it
// replaced. A run held in its start instead (its bundle's file system stalls as it loads) ends
// at the grace too, before the editor opened, writing nothing. Either way the end comes at the
// grace the line says, counted from the first signal.
struct StoppedEnd {
    const char* name;
    int signalNumber;
    bool twice;
    bool inItsStart = false; // the server answers; the start is held
};

void PrintTo(const StoppedEnd& end, std::ostream* out) {
    *out << end.name;
}

class PlughostStoppedServer : public PlughostEditedSession,
                              public ::testing::WithParamInterface<StoppedEnd> {
protected:
    // plughost held where its start first looks at the bundle, before the editor opened; nothing
    // of the build is swapped.
    void startHeld() {
        const std::string why = server.start();
        if (!why.empty())
            GTEST_SKIP() << why;
        const std::string held = path("held");
        allowPreloading(home);
        home.setVariable("SWAP_AFTER_LOOK_PATH", (builtBundle() + "/Contents/Info.plist").c_str());
        home.setVariable("SWAP_AFTER_LOOK_HOLD", held.c_str());
        home.setVariable("LD_PRELOAD", DUSKVALE_SWAP_AFTER_LOOK);
        {
            DisplayVariable own(server.name());
            editor = std::make_unique<BackgroundRun>(
                std::vector<std::string>{"editor", "--bundle", builtBundle(), "--state-out",
                                         path("state.bin")},
                home.root());
        }
        home.setVariable("LD_PRELOAD", nullptr);
        ASSERT_TRUE(editor->started());
        // A bound against a run that never gets there.
        for (int i = 0; i < 6000 && !fileExists(held); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fileExists(held)) << "plughost was never held";
    }
};

TEST_P(PlughostStoppedServer, ASignalStillEndsTheSession) {
    const StoppedEnd& end = GetParam();
    writeBytes(path("state.bin"), {'o', 'l', 'd'});
    if (end.inItsStart)
        startHeld();
    else
        openEdited();
    if (IsSkipped() || HasFatalFailure())
        return;
    if (!end.inItsStart)
        server.stop();
    const auto signalled = std::chrono::steady_clock::now();
    sendTaken(editor->processId(), end.signalNumber);
    if (end.twice)
        kill(pid_t(editor->processId()), end.signalNumber);
    // A guard against a session that does not end; the bound is checked below.
    const RunResult result = editor->finishWithin(60);
    const auto took = std::chrono::steady_clock::now() - signalled;
    server.resume(); // plughost has ended: this test's own connection may close now
    closeDisplay();
    const std::string signal = end.signalNumber == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_EQ(1, result.exitCode);
    EXPECT_TRUE(endedByTheBound(took, std::chrono::seconds(3)));
    EXPECT_EQ("", temporariesLeft(home.root()));
    if (end.inItsStart) {
        EXPECT_EQ("plughost: ended by " + signal +
                      " before the editor opened; nothing was written\n",
                  result.err);
        EXPECT_EQ("", result.out);
        EXPECT_EQ("old", readText(path("state.bin")));
        return;
    }
    EXPECT_EQ("plughost: ended by " + signal +
                  " while the session was held up for 3 seconds; the session ended as when the "
                  "window closes\n",
              result.err);
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
    EXPECT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    ASSERT_TRUE(fileExists(path("state.bin")));
    const size_t index = size_t(knob.control - 1);
    EXPECT_NE(BundleView().controlValues().at(index),
              BundleView(path("state.bin")).controlValues().at(index));
}

INSTANTIATE_TEST_SUITE_P(Ends, PlughostStoppedServer,
                         ::testing::Values(StoppedEnd{"SIGTERM", SIGTERM, false},
                                           StoppedEnd{"SIGINTTwice", SIGINT, true},
                                           StoppedEnd{"SIGTERMInItsStart", SIGTERM, false, true}),
                         RowName());

// A session's end that cannot finish (its standard output a pipe that is full and never read,
// where the changes are printed) after a second signal: the run ends once the third comes, or
// the grace after the second has passed, saying the end was not all written; no temporary file
// is left either way. Where standard error is such a pipe too (as a supervisor may leave both),
// the line that cannot be written does not hold the end: the third signal still ends the run at
// once, and a session whose work is done waits a second at most for its last line. With the
// server stopped too, the watch takes the work at the grace and is held by the output as the
// main thread would be: the bound after a second signal still holds, whether the second came
// before the watch took the work or while it works.
struct CutShortEnd {
    const char* name;
    int signals;
    bool outputStalled;
    bool errorStalled;
    const char* said;
    double notBefore; // seconds after the last signal
    double within;    // the same, with a margin for a loaded machine
    bool serverStopped = false;
    int secondAfter = 0; // milliseconds after the first
};

void PrintTo(const CutShortEnd& end, std::ostream* out) {
    *out << end.name;
}

class PlughostCutShortEnd : public PlughostEditedSession,
                            public ::testing::WithParamInterface<CutShortEnd> {
protected:
    void TearDown() override {
        for (int fd : stalled)
            close(fd);
        PlughostEditedSession::TearDown();
    }
    // The run's output file made a FIFO that is full to the last byte and never read (a write of
    // a block is refused whole while less room is left), its name gone so that it reads as
    // empty; false when it cannot be made.
    bool stallBeforeTheRun(const std::string& file) {
        std::remove(file.c_str()); // the first run's
        if (mkfifo(file.c_str(), 0600) != 0)
            return false;
        stalled.push_back(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        return stalled.back() >= 0;
    }
    bool fillAfterTheStart(const std::string& file) {
        const int filler = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        std::remove(file.c_str());
        if (filler < 0)
            return false;
        stalled.push_back(filler);
        const std::vector<char> block(4096, 'x');
        for (size_t size : {block.size(), size_t(1)})
            while (write(filler, block.data(), size) > 0) {
            }
        return true;
    }

    std::vector<int> stalled;
};

TEST_P(PlughostCutShortEnd, EndsSayingSo) {
    const CutShortEnd& end = GetParam();
    writeBytes(path("state.bin"), {'o', 'l', 'd'});
    std::vector<std::string> outputs;
    if (end.outputStalled)
        outputs.push_back(home.root() + "/plughost.out");
    if (end.errorStalled)
        outputs.push_back(home.root() + "/plughost.err");
    for (const std::string& file : outputs)
        ASSERT_TRUE(stallBeforeTheRun(file)) << file;
    openEdited();
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const std::string& file : outputs)
        ASSERT_TRUE(fillAfterTheStart(file)) << file;
    if (end.serverStopped)
        server.stop();
    for (int i = 0; i < end.signals; ++i) {
        if (i == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(end.secondAfter));
        sendTaken(editor->processId(), SIGTERM);
    }
    const auto lastSignal = std::chrono::steady_clock::now();
    // A bound against a session that does not end, far above a run's time under the sanitizers.
    const RunResult result = editor->finishWithin(60);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lastSignal).count();
    server.resume(); // this test's own connection may close now
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(end.said, result.err);
    EXPECT_EQ("", temporariesLeft(home.root()));
    EXPECT_GE(seconds, end.notBefore);
    EXPECT_LE(seconds, end.within);
    if (!end.outputStalled) {
        EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
        EXPECT_NE("old", readText(path("state.bin")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PlughostCutShortEnd,
    ::testing::Values(CutShortEnd{"TheGraceAfterASecondSignal", 2, true, false,
                                  "plughost: the state and the changes were not all written "
                                  "within 3 seconds of a second SIGTERM\n",
                                  2.9, 5},
                      CutShortEnd{"AThirdSignal", 3, true, false,
                                  "plughost: ended by a third SIGTERM before the state and the "
                                  "changes were all written\n",
                                  0, 2},
                      CutShortEnd{"TheGraceAfterASecondSignalWithStandardErrorStalled", 2, true,
                                  true, "", 2.9, 5},
                      CutShortEnd{"AThirdSignalWithStandardErrorStalled", 3, true, true, "", 0, 2},
                      CutShortEnd{"TheLastLineWithStandardErrorStalled", 1, false, true, "", 0, 4},
                      CutShortEnd{"TheGraceAfterTheWatchTookTheWork", 2, true, false,
                                  "plughost: the state and the changes were not all written "
                                  "within 3 seconds of a second SIGTERM\n",
                                  5.9, 8, true},
                      CutShortEnd{"TheGraceAfterASecondSignalWhileTheWatchWorks", 2, true, false,
                                  "plughost: the state and the changes were not all written "
                                  "within 3 seconds of a second SIGTERM\n",
                                  2.9, 5, true, 4500}),
    RowName());

// A signal sent twice at once, as GNU timeout sends it (to the run, then to its process group),
// as a script's `kill $!; kill $!` does or as Ctrl-C pressed twice does, the moment the window
// shows: the session ends as closing the window does, every time, the state written (loadable,
// replacing the old file) and no temporary file left. Three runs at a time, each on a server of
// its own; the ways take turns.
std::string endBySignalsTwice(int way, const std::string& server, const std::string& scratch) {
    const std::string state = scratch + "/state.bin";
    writeBytes(state, {'o', 'l', 'd'});
    Display* display = XOpenDisplay(server.c_str());
    if (!display)
        return "cannot open the test's display";
    const bool throughTimeout = way == 0;
    const int signal = way == 3 ? SIGINT : SIGTERM;
    std::vector<std::string> program{DUSKVALE_PLUGHOST, "editor", "--state-out", state};
    // timeout sends what it is sent as it sends its own signal when the time is up.
    if (throughTimeout)
        program.insert(program.begin(), {"timeout", "600"});
    const int pid = startOnDisplay(server, program, scratch);
    if (pid <= 0) {
        XCloseDisplay(display);
        return "plughost did not start";
    }
    std::string wrong;
    // A bound against a broken run, not a timing check.
    Window window = 0;
    for (int i = 0; i < 6000 && !(window = findWindow(display, "Quellmark Duskvale")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    XCloseDisplay(display);
    if (!window)
        wrong += " no window;";
    kill(pid_t(pid), signal);
    if (!throughTimeout) {
        std::this_thread::sleep_for(std::chrono::milliseconds(way == 2 ? 25 : 0));
        kill(pid_t(pid), signal);
    }
    bool hung = false;
    const RunResult result = finishWithin(pid, scratch, hung);
    const std::string said = std::string("plughost: ended by ") +
                             (signal == SIGINT ? "SIGINT" : "SIGTERM") + cWindowEnded;
    if (hung)
        wrong += " hung;";
    if (result.exitCode != 1)
        wrong += " exit status " + std::to_string(result.exitCode) + ";";
    if (result.err != said)
        wrong += " said \"" + result.err.substr(0, 600) + "\";";
    if (readText(state) == "old")
        wrong += " no state written;";
    else if (runPlughost({"render", "--state-in", state, "--length", "0.01", "--tail", "0",
                          "silence", "/dev/null"},
                         scratch)
                 .exitCode != 0)
        wrong += " the state written does not load;";
    wrong += temporariesLeft(scratch);
    return wrong;
}

TEST_F(PlughostEditor, ASignalSentTwiceAtOnceKeepsTheEditsEveryTime) {
    const char* const ways[] = {"timeout", "kill; kill", "kill; 25 ms; kill", "SIGINT twice"};
    std::string skip;
    const std::string failures = runThreeAtATime(
        home.root(), 8,
        [&](size_t, int i, const std::string& server, const std::string& folder) {
            const std::string what = endBySignalsTwice(i % 4, server, folder);
            return what.empty() ? what : ways[i % 4] + (":" + what + "\n");
        },
        skip);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    EXPECT_EQ("", failures);
}

// Another client destroys the window the moment it is mapped, before the editor is in it: the
// proxy holds plughost's requests after its map until the window is gone, so the editor opens
// into a window that no longer exists.
TEST_F(PlughostEditor, AWindowDestroyedAsTheEditorOpensEndsTheSessionAsClosingTheWindowDoes) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    IgnoredXErrors ignored;
    CuttingXProxy proxy(server.name());
    proxy.holdAfter(X_MapWindow);
    ASSERT_EQ("", proxy.start(CuttingXProxy::cNever));
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, display);
    std::unique_ptr<BackgroundRun> editor;
    {
        DisplayVariable own(proxy.name());
        editor = std::make_unique<BackgroundRun>(
            std::vector<std::string>{"editor", "--state-out", path("state.bin")}, home.root());
    }
    ASSERT_TRUE(editor->started());
    for (int i = 0; i < 6000 && !proxy.isHolding(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const unsigned long window = findWindow(display, "Quellmark Duskvale");
    if (window)
        XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    proxy.release();
    ASSERT_NE(0u, window) << "the window never showed";
    const RunResult result = editor->finishWithin(60);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(std::string(cDestroyed) + cWindowEnded, result.err);
    EXPECT_EQ("", result.out); // nothing was edited
    EXPECT_TRUE(fileExists(path("state.bin")));
}

// Signals that come once the session's work is done (the state written and the changes
// printed), while plughost tears down, leave the status the session gave.
TEST_F(PlughostEditedSession, SignalsAfterTheWorkIsDoneLeaveTheStatus) {
    openEdited();
    if (IsSkipped() || HasFatalFailure())
        return;
    closeWindow(display, shown.window);
    XSync(display, False);
    // The change is printed last of the work: from then on SIGTERM comes again and again until
    // plughost has exited (bounded against a run that never ends).
    const pid_t pid = pid_t(editor->processId());
    const std::string output = home.root() + "/plughost.out";
    for (int i = 0; i < 60000 && readText(output).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int sent = 0;
    for (siginfo_t exited{}; sent < 1000000; ++sent) {
        exited.si_pid = 0;
        if (waitid(P_PID, id_t(pid), &exited, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            exited.si_pid != 0)
            break;
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const RunResult result = editor->finishWithin(60);
    EXPECT_EQ(0, result.exitCode) << "after " << sent << " signals";
    EXPECT_EQ("", result.err);
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
    EXPECT_TRUE(fileExists(path("state.bin")));
}

// Runs started from here on have the test's preload, which interrupts them at a chosen step.
void preloadInterruptions(TemporaryHome& home) {
    allowPreloading(home);
    home.setVariable("LD_PRELOAD", DUSKVALE_INTERRUPT_AT);
}

// A library that calls exit() while the session runs ends the run with the status it gave, not
// by an abort: as the state is written (the old state kept, no temporary file left), or as the
// bundle is unloaded once the window has closed and the session's work is done.
struct ExitAt {
    const char* name;
    const char* variable;
    const char* value;
    bool stateWritten;
};

void PrintTo(const ExitAt& at, std::ostream* out) {
    *out << at.name;
}

class PlughostExitedSession : public PlughostEditedSession,
                              public ::testing::WithParamInterface<ExitAt> {};

TEST_P(PlughostExitedSession, EndsTheRunWithItsStatus) {
    const ExitAt& at = GetParam();
    writeBytes(path("state.bin"), {'o', 'l', 'd'});
    home.setVariable(at.variable, at.value);
    preloadInterruptions(home);
    openEdited();
    home.setVariable("LD_PRELOAD", nullptr);
    if (IsSkipped() || HasFatalFailure())
        return;
    closeWindow(display, shown.window);
    XSync(display, False);
    const RunResult result = editor->finishWithin(60);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(at.stateWritten, readText(path("state.bin")) != "old");
    EXPECT_EQ("", temporariesLeft(home.root()));
    if (at.stateWritten) {
        EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, PlughostExitedSession,
                         ::testing::Values(ExitAt{"AsTheStateIsWritten", "EXIT_AT_FSYNC",
                                                  ".state.bin.", false},
                                           ExitAt{"AsTheBundleIsUnloaded", "EXIT_AT_UNLOAD",
                                                  hostsdk::cEntryPointName, true}),
                         RowName());

// The same in a render, as its output is written: the old file is kept.
TEST(PlughostRenderExit, AnExitAsTheOutputIsWrittenLeavesNoTemporaryFile) {
    TemporaryHome home;
    writeBytes(home.path("out.wav"), {'o', 'l', 'd'});
    home.setVariable("EXIT_AT_FSYNC", ".out.wav.");
    preloadInterruptions(home);
    const RunResult result =
        runPlughost({"render", "--length", "0.1", "silence", home.path("out.wav")}, home.root());
    home.setVariable("LD_PRELOAD", nullptr);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("", result.err);
    EXPECT_TRUE(readText(home.path("out.wav")) == "old");
    EXPECT_EQ("", temporariesLeft(home.root()));
}

// A signal the moment the state's temporary file exists, before the display has answered (its
// replies come late): the run ends by it, and no temporary file is left. The opening it leaves
// to itself is still in Xlib as the process ends; Xlib freeing its locks meanwhile must not end
// the run by a crash.
TEST_F(PlughostEditor, ASignalAsTheStatesTemporaryFileIsMadeLeavesNone) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    CuttingXProxy slow(server.name());
    ASSERT_EQ("", slow.start(CuttingXProxy::cNever));
    slow.delayReplies(200);
    home.setVariable("SIGNAL_AT_CREATE", ".state.bin.");
    home.setVariable("WAIT_AFTER_XLIB_FREED", "500");
    preloadInterruptions(home);
    std::unique_ptr<BackgroundRun> editor;
    {
        DisplayVariable own(slow.name());
        editor = std::make_unique<BackgroundRun>(
            std::vector<std::string>{"editor", "--state-out", path("state.bin")}, home.root());
    }
    home.setVariable("LD_PRELOAD", nullptr);
    ASSERT_TRUE(editor->started());
    const RunResult result = editor->finishWithin(60);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("plughost: ended by SIGTERM before the X display " + slow.name() +
                  " opened; nothing was written\n",
              result.err);
    EXPECT_FALSE(fileExists(path("state.bin")));
    EXPECT_EQ("", temporariesLeft(home.root()));
}

// A window session checks its outputs as a render does, before its window opens: a --state-out
// that can never be written is refused with the render's line, and no window shows.
TEST_F(PlughostEditor, AStateOutThatCanNeverBeWrittenIsRefusedBeforeTheWindowOpens) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    IgnoredXErrors ignored;
    ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0644));
    std::filesystem::create_directory(path("folder"));
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, display);
    for (const std::string& target : {path("no/such/state.bin"), path("folder"), path("fifo")}) {
        SCOPED_TRACE(target);
        const RunResult render = run({"render", "--length", "0.05", "--tail", "0", "--state-out",
                                      target, "silence", path("out.wav")});
        ASSERT_EQ(1, render.exitCode) << render.err;
        std::unique_ptr<BackgroundRun> editor;
        {
            DisplayVariable own(server.name());
            editor = std::make_unique<BackgroundRun>(
                std::vector<std::string>{"editor", "--state-out", target}, home.root());
        }
        ASSERT_TRUE(editor->started());
        // A window that shows is closed, so that a run that opened it ends too. The wait is a
        // bound against a broken run, not a timing check.
        bool shown = false;
        for (int i = 0; i < 2000 && !shown; ++i) {
            siginfo_t exited{};
            if (waitid(P_PID, id_t(editor->processId()), &exited, WEXITED | WNOHANG | WNOWAIT) ==
                    0 &&
                exited.si_pid != 0)
                break;
            if (const unsigned long window = findWindow(display, "Quellmark Duskvale")) {
                shown = true;
                closeWindow(display, window);
                XSync(display, False);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const RunResult result = editor->finishWithin(60);
        EXPECT_FALSE(shown) << "the window opened";
        EXPECT_EQ(render.exitCode, result.exitCode);
        EXPECT_EQ(render.err, result.err);
        EXPECT_EQ("", result.out);
    }
    XCloseDisplay(display);
    EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
}

} // namespace
