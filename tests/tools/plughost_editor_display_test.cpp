// plughost editor when the X server goes away, with the window open or at any step of its
// opening: the session ends as when the window closes, with one line saying so.

#include "support/CuttingXProxy.h"
#include "support/OwnXServer.h"
#include "tools/support/EditorFixture.h"
#include "tools/support/EditorWindowX.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

using namespace tools_test;

namespace {

// $DISPLAY names another server while the object lives.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& name) {
        const char* old = std::getenv("DISPLAY");
        had = old != nullptr;
        saved = old ? old : "";
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~DisplayVariable() {
        if (had)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool had;
    std::string saved;
};

TEST_F(PlughostEditor, AKilledXServerEndsTheSessionAsClosingTheWindowDoes) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, display);
    movePointerAway(display);
    std::unique_ptr<BackgroundRun> editor;
    {
        DisplayVariable own(server.name());
        editor = std::make_unique<BackgroundRun>(
            std::vector<std::string>{"editor", "--state-out", path("state.bin")}, home.root());
    }
    ASSERT_TRUE(editor->started());
    ShownWindow shown;
    ASSERT_TRUE(waitForEditorWindow(display, "Quellmark Duskvale", shown));
    dragVertically(display, shown, knob.x, knob.y, -40);
    ASSERT_FALSE(settledPixels(display, shown).empty()); // the edit has been drawn
    XCloseDisplay(display); // this test's own connection goes before the server
    server.kill();

    RunResult result = editor->finish();
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("plughost: the X display " + server.name() +
                  " closed; the session ended as when the window closes\n",
              result.err);
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
    EXPECT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    // The state holds the edit.
    ASSERT_TRUE(fileExists(path("state.bin")));
    const size_t index = size_t(knob.control - 1);
    EXPECT_NE(BundleView().controlValues().at(index),
              BundleView(path("state.bin")).controlValues().at(index));
}

// A run that does not end within the bound is killed: a hang fails the test instead of holding
// it (the bound is far above a run's time under the sanitizers).
RunResult finishWithin(int pid, const std::string& scratch, bool& hung) {
    constexpr int cLongestRunMilliseconds = 60000;
    siginfo_t info{};
    hung = true;
    for (int waited = 0; waited < cLongestRunMilliseconds; waited += 5) {
        info.si_pid = 0;
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) {
            hung = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (hung)
        kill(pid_t(pid), SIGKILL);
    return finishPlughost(pid, scratch);
}

// plughost editor on a display cut before its request number cutAt: what went wrong, or "".
// The session ends as when the window closes, with the one line and the state written; only
// where plughost's own connection (the first) never opened does it fail as without a display,
// writing nothing.
std::string runCutBefore(long cutAt, const std::string& server, const std::string& scratch,
                         const std::string& state) {
    static std::mutex environment; // $DISPLAY is the process's
    CuttingXProxy proxy(server);
    const std::string why = proxy.start(cutAt);
    if (!why.empty())
        return why;
    std::remove(state.c_str());
    int pid = -1;
    {
        std::lock_guard<std::mutex> lock(environment);
        DisplayVariable own(proxy.name());
        pid = startPlughost({"editor", "--state-out", state}, scratch);
    }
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

} // namespace
