#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "foundation/System.h"
#include "gui/FileDialogs.h"
#include "gui/PlatformDialogs.h"
#include "gui/x11/ChildProcess.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Dialogs.h"
#include "gui/x11/X11Interface.h"
#include "support/ChildSignals.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"
#include "support/X11Fixture.h"

using namespace gui;

namespace {

// A stand-in for zenity or kdialog on the PATH: it writes its name, arguments and display to a
// log and answers with $ZENITY_ANSWER, or cancels (exit 1) when that is empty; a question is
// answered yes only when $ZENITY_REPLACE is 0. With $ZENITY_WAIT it writes its process id there
// and waits for the user, who answers after half a minute; $ZENITY_HOLD "ignore" makes it ignore
// SIGTERM meanwhile, "stop" stops it (SIGSTOP) instead. $ZENITY_AFTER is run once it has answered
// or cancelled and closed its output, before it exits.
const char* const cFakeDialog = R"(#!/bin/sh
{ printf '%s\n' "${0##*/}"; for argument in "$@"; do printf '%s\n' "$argument"; done; } > "$ZENITY_LOG"
printf 'DISPLAY=%s\n' "$DISPLAY" >> "$ZENITY_LOG"
case "$1" in --question|--warningyesno) exit "${ZENITY_REPLACE:-1}";; esac
if [ -n "$ZENITY_WAIT" ]; then
  case "$ZENITY_HOLD" in
  ignore) trap '' TERM; echo $$ > "$ZENITY_WAIT"; exec /bin/sleep 30;;
  stop) echo $$ > "$ZENITY_WAIT"; kill -STOP $$;;
  esac
  echo $$ > "$ZENITY_WAIT"; trap 'kill $!; exit 143' TERM; /bin/sleep 30 & wait $!
fi
if [ -n "$ZENITY_ANSWER" ]; then printf '%s\n' "$ZENITY_ANSWER"; status=0; else status=1; fi
exec >&-
eval "$ZENITY_AFTER"
exit $status
)";

// The state letter of a process ('T' stopped, 'Z' ended and not yet waited for); 0 when there is
// none.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() ? line[name + 2] : 0;
}

// A program never stopped is killed after ten seconds, so that its test fails instead of hanging.
class HangGuard {
public:
    explicit HangGuard(const std::atomic<pid_t>& pid)
        : thread([&pid](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any never;
              std::unique_lock lock(mutex);
              never.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; });
              if (!stop.stop_requested() && pid > 0)
                  kill(pid, SIGKILL);
          }) {}

private:
    std::jthread thread;
};

// How long a program that does not end by itself takes to be stopped at most, and the margin a
// loaded machine needs on top.
constexpr std::chrono::seconds cStopBound(1);
// One that closed its output first is given a moment more to exit by itself.
constexpr std::chrono::milliseconds cAnsweredStopBound(1500);
constexpr std::chrono::seconds cLoadMargin(2);

// How a program left without an answer holds on: it ends on SIGTERM, ignores it, or has stopped.
struct Holding {
    const char* name;
    const char* hold; // $ZENITY_HOLD
};

const Holding cHoldings[] = {
    {"EndingOnSigterm", ""}, {"IgnoringSigterm", "ignore"}, {"Stopped", "stop"}};

void PrintTo(const Holding& holding, std::ostream* out) {
    *out << holding.name;
}

struct HoldingName {
    std::string operator()(const ::testing::TestParamInfo<Holding>& info) const {
        return info.param.name;
    }
};

class X11DialogsTest : public guitest::X11Fixture {
protected:
    TemporaryHome scratch;
    std::string bin = scratch.path("bin");
    std::string presets = scratch.path("Presets");
    std::string zenityLog = scratch.path("zenity.log");

    void SetUp() override {
        X11Fixture::SetUp();
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(presets);
        scratch.setVariable("PATH", bin.c_str());
        scratch.setVariable("ZENITY_LOG", zenityLog.c_str());
    }
    void installZenity() { install("zenity"); }
    void install(const std::string& name) {
        const std::string program = bin + "/" + name;
        writeTextFile(program, cFakeDialog);
        chmod(program.c_str(), 0755);
    }
    void answerWith(const std::string& text) { scratch.setVariable("ZENITY_ANSWER", text.c_str()); }
    // The arguments the program last shown was given, its name first.
    std::vector<std::string> dialogArguments() {
        std::vector<std::string> lines;
        std::ifstream in(zenityLog);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> zenityArguments() {
        std::vector<std::string> lines = dialogArguments();
        if (!lines.empty() && lines.front() == "zenity")
            lines.erase(lines.begin());
        return lines;
    }
    // A save dialog for presets, opening in their folder.
    std::unique_ptr<SaveDialog> presetSaveDialog() {
        std::unique_ptr<SaveDialog> save(ui->createSaveDialog());
        save->extension = "qmp";
        save->folder = presets;
        return save;
    }
    std::string displayLine() const {
        return std::string("DISPLAY=") + DisplayString(ui->getConnection().display);
    }
};

TEST_F(X11DialogsTest, TheSaveDialogAsksZenityAndAppliesTheExtension) {
    installZenity();
    std::unique_ptr<SaveDialog> save = presetSaveDialog();
    answerWith(presets + "/Lead");
    ASSERT_TRUE(save->execute());
    EXPECT_EQ(save->filePath.get(), presets + "/Lead.qmp");
    EXPECT_EQ(zenityArguments(),
              std::vector<std::string>(
                  {"--file-selection", "--save", "--filename=" + presets + "/", displayLine()}));
    answerWith(presets + "/Lead.qmp");
    ASSERT_TRUE(save->execute());
    EXPECT_EQ(save->filePath.get(), presets + "/Lead.qmp");

    answerWith("");                      // cancelled
    save->folder = presets + "/missing"; // opens at zenity's own default place
    EXPECT_FALSE(save->execute());
    EXPECT_EQ(save->filePath.get(), presets + "/Lead.qmp");
    EXPECT_EQ(zenityArguments(),
              std::vector<std::string>({"--file-selection", "--save", displayLine()}));
}

TEST_F(X11DialogsTest, SavingOverAnExistingFileAsksFirst) {
    installZenity();
    writeTextFile(presets + "/Lead.qmp", "old");
    std::unique_ptr<SaveDialog> save(ui->createSaveDialog());
    save->extension = "qmp";
    save->folder = presets;
    answerWith(presets + "/Lead"); // the typed name has no extension; the file it names exists
    EXPECT_FALSE(save->execute());
    EXPECT_EQ(save->filePath.get(), "");
    EXPECT_EQ(zenityArguments(),
              std::vector<std::string>(
                  {"--question",
                   "--text=A file named \"Lead.qmp\" already exists. Do you want to replace it?",
                   displayLine()}));
    scratch.setVariable("ZENITY_REPLACE", "0");
    ASSERT_TRUE(save->execute());
    EXPECT_EQ(save->filePath.get(), presets + "/Lead.qmp");
    EXPECT_EQ(readTextFile(presets + "/Lead.qmp"), "old"); // the dialog writes nothing
}

TEST_F(X11DialogsTest, TheFolderDialogShowsItsTitleOrTheDefault) {
    installZenity();
    std::unique_ptr<SelectFolderDialog> chooser(ui->createSelectFolderDialog());
    chooser->folder = presets;
    answerWith(scratch.root());
    ASSERT_TRUE(chooser->execute());
    EXPECT_EQ(chooser->folder.get(), scratch.root());
    EXPECT_EQ(zenityArguments(),
              std::vector<std::string>({"--file-selection", "--directory",
                                        std::string("--title=") + cDefaultFolderDialogTitle,
                                        "--filename=" + presets + "/", displayLine()}));
    chooser->title = "Preset folder";
    answerWith("");
    EXPECT_FALSE(chooser->execute());
    EXPECT_EQ(chooser->folder.get(), scratch.root());
    EXPECT_EQ(zenityArguments()[2], "--title=Preset folder");
}

// What a program does once it has printed its answer, or nothing, and closed its output.
struct Lingering {
    const char* name;
    const char* after; // $ZENITY_AFTER
    bool answerStands = true;
};

const Lingering cLingerings[] = {
    // Ended, the shell takes its sleep with it, leaving no process behind.
    {"ExitsAfterAMoment", "trap 'kill $!; exit 143' TERM; /bin/sleep 0.7 & wait $!"},
    {"ExitsAfterTwoSeconds", "trap 'kill $!; exit 143' TERM; /bin/sleep 2 & wait $!"},
    {"RunsOnUntilSigterm", "exec /bin/sleep 30"},
    {"RunsOnIgnoringSigterm", "trap '' TERM; exec /bin/sleep 30"},
    {"Stops", "kill -STOP $$"},
    // Its own error, whatever it printed, is no answer.
    {"ExitsWithAnErrorOfItsOwn", "exit 5", false},
};

void PrintTo(const Lingering& lingering, std::ostream* out) {
    *out << lingering.name;
}

class LingeringDialog : public X11DialogsTest, public ::testing::WithParamInterface<Lingering> {};

// A program that answered and closed its output, then takes its time to exit or has to be ended,
// has still given the user's answer: it stands, in the folder dialog and in Save As. One that
// printed nothing was cancelled, however it ends, and so was one that exits with an error of its
// own. Each is over within the bound.
TEST_P(LingeringDialog, AnAnswerPrintedStandsHoweverItsProgramEnds) {
    installZenity();
    scratch.setVariable("ZENITY_AFTER", GetParam().after);
    std::unique_ptr<SelectFolderDialog> chooser(ui->createSelectFolderDialog());
    std::unique_ptr<SaveDialog> save = presetSaveDialog();
    for (const std::string& answer : {scratch.root(), std::string()}) {
        SCOPED_TRACE(answer.empty() ? "cancelled" : "answered");
        const bool stands = !answer.empty() && GetParam().answerStands;
        answerWith(answer);
        chooser->folder = presets;
        auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(chooser->execute(), stands);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, cAnsweredStopBound + cLoadMargin);
        EXPECT_EQ(chooser->folder.get(), stands ? answer : presets);
        answerWith(answer.empty() ? answer : presets + "/Lead");
        save->filePath = "";
        asked = std::chrono::steady_clock::now();
        EXPECT_EQ(save->execute(), stands);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, cAnsweredStopBound + cLoadMargin);
        EXPECT_EQ(save->filePath.get(), stands ? presets + "/Lead.qmp" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Lingers, LingeringDialog, ::testing::ValuesIn(cLingerings),
                         [](const auto& info) { return std::string(info.param.name); });

class AbandonedDialog : public X11DialogsTest, public ::testing::WithParamInterface<Holding> {};

// The host takes the editor's window away while the dialog waits for the user (the session ends,
// as when its own window is destroyed, the editor's with it): the dialog is abandoned at once,
// its program stopped within the bound and reaped, instead of holding the host until the user
// answers a dialog of an editor that is gone, or for ever where the program will not go.
TEST_P(AbandonedDialog, ADialogWhoseHostWindowGoesIsAbandonedAndItsProgramStopped) {
    installZenity();
    const std::string pidFile = scratch.path("zenity.pid");
    scratch.setVariable("ZENITY_WAIT", pidFile.c_str());
    scratch.setVariable("ZENITY_HOLD", GetParam().hold);
    std::unique_ptr<SelectFolderDialog> chooser(ui->createSelectFolderDialog());
    chooser->folder = presets;
    answerWith(scratch.root());
    std::atomic<pid_t> waiting = 0;
    std::chrono::steady_clock::time_point abandoned;
    guitest::Script script(*ui, {[&] {
        std::ifstream in(pidFile);
        pid_t pid = 0;
        if (!(in >> pid) || (GetParam().hold == std::string("stop") && processState(pid) != 'T'))
            return false;
        waiting = pid;
        abandoned = std::chrono::steady_clock::now();
        XDestroyWindow(x.getDisplay(), ui->getEditorWindow());
        XSync(x.getDisplay(), False);
        return true;
    }});
    bool chosen = true;
    {
        HangGuard guard(waiting);
        chosen = chooser->execute();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - abandoned, cStopBound + cLoadMargin);
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(script.finished());
    ASSERT_GT(waiting, 0);
    EXPECT_NE(0, kill(waiting, 0)) << "the dialog's program is still there";
    EXPECT_EQ(chooser->folder.get(), presets);
}

INSTANTIATE_TEST_SUITE_P(Holds, AbandonedDialog, ::testing::ValuesIn(cHoldings), HoldingName());

TEST_F(X11DialogsTest, WithoutZenityAMessageSaysSoAndTheDialogFails) {
    std::vector<std::string> messages;
    setMessageDialogHandler([&](const std::string& text) { messages.push_back(text); });
    std::unique_ptr<SaveDialog> save(ui->createSaveDialog());
    std::unique_ptr<SelectFolderDialog> chooser(ui->createSelectFolderDialog());
    save->filePath = "/kept.qmp";
    chooser->folder = presets;
    EXPECT_FALSE(save->execute());
    EXPECT_FALSE(chooser->execute());
    setMessageDialogHandler(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>({cNoZenityMessage, cNoZenityMessage}));
    EXPECT_EQ(save->filePath.get(), "/kept.qmp");
    EXPECT_EQ(chooser->folder.get(), presets);
}

// Where zenity is missing, kdialog shows the same dialogs in its own argument forms.
TEST_F(X11DialogsTest, WithoutZenityKdialogShowsTheDialogs) {
    install("kdialog");
    std::vector<std::string> messages;
    setMessageDialogHandler([&](const std::string& text) { messages.push_back(text); });
    struct Restore {
        ~Restore() { setMessageDialogHandler(nullptr); }
    } restore;
    std::unique_ptr<SaveDialog> save = presetSaveDialog();
    answerWith(presets + "/Lead");
    ASSERT_TRUE(save->execute());
    EXPECT_EQ(save->filePath.get(), presets + "/Lead.qmp");
    EXPECT_EQ(dialogArguments(), std::vector<std::string>({"kdialog", "--getsavefilename",
                                                           presets + "/", displayLine()}));
    save->folder = presets + "/missing";
    answerWith("");
    EXPECT_FALSE(save->execute());
    EXPECT_EQ(dialogArguments(),
              std::vector<std::string>({"kdialog", "--getsavefilename", displayLine()}));

    writeTextFile(presets + "/Lead.qmp", "old");
    answerWith(presets + "/Lead.qmp");
    EXPECT_FALSE(save->execute()); // the replace question answered no
    EXPECT_EQ(dialogArguments(),
              std::vector<std::string>(
                  {"kdialog", "--warningyesno",
                   "A file named \"Lead.qmp\" already exists. Do you want to replace it?",
                   displayLine()}));
    scratch.setVariable("ZENITY_REPLACE", "0");
    EXPECT_TRUE(save->execute());

    std::unique_ptr<SelectFolderDialog> chooser(ui->createSelectFolderDialog());
    chooser->folder = presets;
    chooser->title = "Preset folder";
    answerWith(scratch.root());
    ASSERT_TRUE(chooser->execute());
    EXPECT_EQ(chooser->folder.get(), scratch.root());
    EXPECT_EQ(dialogArguments(),
              std::vector<std::string>({"kdialog", "--title", "Preset folder",
                                        "--getexistingdirectory", presets + "/", displayLine()}));
    EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(X11DialogsTest, ZenityIsPreferredWhereBothAreInstalled) {
    install("kdialog");
    installZenity();
    std::unique_ptr<SelectFolderDialog> chooser(ui->createSelectFolderDialog());
    answerWith(scratch.root());
    ASSERT_TRUE(chooser->execute());
    EXPECT_EQ(dialogArguments().front(), "zenity");
}

// The helper program is started directly, never through a shell: arguments with spaces and
// quotes arrive as they are.
TEST(ChildProcess, ArgumentsReachTheProgramUnchangedAndItsOutputComesBack) {
    TemporaryHome scratch;
    ChildProcess echo;
    const std::string printf = findExecutable("printf");
    ASSERT_FALSE(printf.empty());
    ASSERT_TRUE(echo.start(printf, {"printf", "%s|%s", "a b", "'$HOME' \"x\""}, {}));
    EXPECT_EQ(echo.finish(), 0);
    EXPECT_EQ(echo.getOutput(), "a b|'$HOME' \"x\"");

    ChildProcess failing;
    ASSERT_TRUE(failing.start(findExecutable("false"), {"false"}, {}));
    EXPECT_EQ(failing.finish(), 1);
    ChildProcess missing;
    EXPECT_FALSE(missing.start(scratch.path("none"), {"none"}, {}));
    scratch.setVariable("PATH", scratch.root().c_str());
    EXPECT_EQ(findExecutable("printf"), "");
}

class ChildProcessEnd : public ::testing::TestWithParam<Holding> {};

// A program that closed its output but does not exit is not waited for without end either.
TEST_P(ChildProcessEnd, AProgramThatClosedItsOutputAndRunsOnIsStoppedWithinTheBound) {
    const std::string hold = GetParam().hold;
    const std::string runOn = hold == "stop"     ? "kill -STOP $$"
                              : hold == "ignore" ? "trap '' TERM; exec /bin/sleep 30"
                                                 : "exec /bin/sleep 30";
    ChildProcess program;
    ASSERT_TRUE(program.start("/bin/sh", {"sh", "-c", "echo $$; exec >&-; " + runOn}, {}));
    while (program.readOutput()) {
    }
    std::atomic<pid_t> pid = pid_t(std::atoi(program.getOutput().c_str()));
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 3000 && hold == "stop" && processState(pid) != 'T'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto outputEnded = std::chrono::steady_clock::now();
    int code = 0;
    {
        HangGuard guard(pid);
        code = program.finish();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - outputEnded, cStopBound + cLoadMargin);
    EXPECT_EQ(-1, code);
    EXPECT_NE(0, kill(pid, 0)) << "the program is still there";
}

INSTANTIATE_TEST_SUITE_P(Holds, ChildProcessEnd, ::testing::ValuesIn(cHoldings), HoldingName());

// A helper program starts with the signals a shell gives it, whatever the host ignores or blocks
// (a dialog helper ignoring SIGPIPE would write on into a closed pipe), and the host's own stay.
TEST(ChildProcess, StartsWithSigpipeAndSigxfszAtTheirDefaultAndNothingBlocked) {
    HostSignals host;
    ChildProcess shell;
    ASSERT_TRUE(shell.start("/bin/sh", {"sh", "-c", cPrintSignals}, {}));
    EXPECT_EQ(shell.finish(), 0);
    EXPECT_TRUE(host.inPlace());
    const SignalReport report = readSignalReport(shell.getOutput());
    EXPECT_EQ(report.ignored & (signalBit(SIGPIPE) | signalBit(SIGXFSZ)), 0u) << shell.getOutput();
    EXPECT_EQ(report.blocked, 0u) << shell.getOutput();
}

} // namespace
