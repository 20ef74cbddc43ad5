// What is chosen in a window session is the plug-in's preference, written as the plug-in is
// released at the session's end: also when GNU timeout ends the session, sending its SIGTERM to
// plughost and then to its process group, the plug-in is released and the preference kept, every
// time. Through timeout itself the second signal can come while the first is still pending, and
// then the two are one: the runs take turns with runs that send them as timeout does, the second
// once the first has been taken.

#include "support/TemporaryHome.h"
#include "tools/support/EditorWindowX.h"
#include "tools/support/StandInZenity.h"
#include "tools/support/WindowSessions.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace tools_test;

namespace {

// The heading of `plughost info`, naming the folder the plug-in's preferences name.
const char cProgramsHeading[] =
    "programs of the home in use (number, bank/program, folder/name) in ";

// plughost run through env in the home of `folder` and with `path` as $PATH: its process id.
int startInHome(const std::string& folder, const std::string& pathVariable,
                const std::string& display, const std::vector<std::string>& program) {
    std::vector<std::string> all{"env"};
    for (const std::string& variable : homeVariables(folder))
        all.push_back(variable);
    all.push_back(pathVariable);
    all.insert(all.end(), program.begin(), program.end());
    return startOnDisplay(display, all, folder);
}

// The folder the plug-in's preferences in the home of `folder` name, as `plughost info` says it.
std::string presetFolderOf(const std::string& folder, const std::string& pathVariable,
                           const std::string& display) {
    const RunResult info = finishPlughost(
        startInHome(folder, pathVariable, display, {DUSKVALE_PLUGHOST, "info"}), folder);
    const size_t at = info.out.find(cProgramsHeading);
    if (info.exitCode != 0 || at == std::string::npos)
        return "(info failed: " + info.err + ")";
    const size_t from = at + sizeof cProgramsHeading - 1;
    return info.out.substr(from, info.out.find(":\n", from) - from);
}

// A session in a home of its own in `folder`: a preset folder chosen with "Change Preset
// Folder...", shown to have been taken (Save As opens there), then the session ended through
// timeout, or by the two signals timeout sends (plughost in a process group of its own, as
// timeout puts it). What went wrong, or "".
std::string chooseThenTimeOut(bool throughTimeout, const std::string& server,
                              const std::string& folder) {
    const std::string chosen = folder + "/chosen";
    std::filesystem::create_directories(chosen);
    StandInZenity zenity(folder + "/dialog", chosen);
    // A first start installs the factory presets and shows its welcome once.
    const std::string before = presetFolderOf(folder, zenity.pathVariable(), server);
    if (before.find(folder + "/home/Documents/") != 0)
        return " the default folder is " + before + ";";
    Display* display = XOpenDisplay(server.c_str());
    if (!display)
        return " cannot open the test's display;";
    // timeout sends what it is sent as it sends its own signal when the time is up.
    std::vector<std::string> program{DUSKVALE_PLUGHOST, "editor", "--state-out",
                                     folder + "/state.bin"};
    if (throughTimeout)
        program.insert(program.begin(), {"timeout", "600"});
    else
        program.insert(program.begin(), "setsid");
    const int pid = startInHome(folder, zenity.pathVariable(), server, program);
    if (pid <= 0) {
        XCloseDisplay(display);
        return " plughost did not start;";
    }
    std::string wrong;
    ShownWindow shown;
    if (!waitForEditorWindow(display, "Quellmark Duskvale", shown))
        wrong += " no window;";
    else if (!pickPresetMenuItem(display, shown, PresetMenuItem::changeFolder) ||
             !zenity.waitForStarts(1) || !zenity.waitForAnswersTaken())
        wrong += " no folder dialog;";
    // The editor takes no input while a dialog is open: the next click comes once it is over.
    else if (!pickPresetMenuItem(display, shown, PresetMenuItem::saveAs) ||
             !zenity.waitForStarts(2) || !zenity.waitForAnswersTaken())
        wrong += " no Save As dialog;";
    else if (zenity.starts()[1].find("--filename=" + chosen + "/") == std::string::npos)
        wrong += " Save As opened as \"" + zenity.starts()[1] + "\";";
    XCloseDisplay(display);
    if (throughTimeout) {
        kill(pid_t(pid), SIGTERM);
    } else {
        sendTaken(pid, SIGTERM);
        kill(-pid_t(pid), SIGTERM);
    }
    bool hung = false;
    const RunResult result = finishWithin(pid, folder, hung);
    if (hung)
        wrong += " hung;";
    if (result.exitCode != 1)
        wrong += " exit status " + std::to_string(result.exitCode) + ";";
    if (result.err != "plughost: ended by SIGTERM; the session ended as when the window closes\n")
        wrong += " said \"" + result.err.substr(0, 600) + "\";";
    if (!zenity.release())
        wrong += " a dialog did not end;";
    const std::string after = presetFolderOf(folder, zenity.pathVariable(), server);
    if (after != chosen + "/")
        wrong += " the preferences name " + after + ";";
    return wrong;
}

TEST(PlughostEditorPreferences, AFolderChosenInASessionThatTimeoutEndsIsKeptEveryTime) {
    TemporaryHome scratch;
    IgnoredXErrors ignored;
    std::string skip;
    const std::string failures = runThreeAtATime(
        scratch.root(), 7,
        [&](size_t, int i, const std::string& server, const std::string& runner) {
            const bool throughTimeout = i % 2 == 0;
            const std::string what =
                chooseThenTimeOut(throughTimeout, server, runner + "/session" + std::to_string(i));
            return what.empty() ? what
                                : (throughTimeout ? "timeout" : "as timeout sends them") +
                                      (":" + what + "\n");
        },
        skip);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    EXPECT_EQ("", failures);
}

} // namespace
