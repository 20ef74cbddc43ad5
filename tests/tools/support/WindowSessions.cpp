/*
 * Starts plughost on a chosen X server, bounds its run, sends it signals and looks for what it
 * left behind. startOnDisplay() and finishWithin() belong together: the first gives the process
 * id, the second waits for that process and collects its result. runThreeAtATime() repeats a
 * caller's check in forked runners, whose findings come back through pipes as text.
 */
#include "tools/support/WindowSessions.h"

#include "support/OwnXServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

namespace tools_test {

DisplayVariable::DisplayVariable(const std::string& name) {
    const char* old = std::getenv("DISPLAY");
    // Unset and empty are told apart, so that the destructor restores exactly what was there. The
    // value is copied because setenv may invalidate the pointer.
    had = old != nullptr;
    saved = old ? old : "";
    setenv("DISPLAY", name.c_str(), 1);
}

DisplayVariable::~DisplayVariable() {
    if (had)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

int startOnDisplay(const std::string& display, const std::vector<std::string>& program,
                   const std::string& scratch) {
    static std::mutex environment; // $DISPLAY is the process's
    // Held until the program is spawned and $DISPLAY restored: `own` is destroyed before `lock`,
    // so another caller never saves or inherits this one's display.
    std::lock_guard<std::mutex> lock(environment);
    DisplayVariable own(display);
    return spawnProgram(program, scratch + "/plughost.out", scratch + "/plughost.err");
}

RunResult finishWithin(int pid, const std::string& scratch, bool& hung) {
    constexpr int cLongestRunMilliseconds = 60000;
    siginfo_t info{};
    hung = true;
    for (int waited = 0; waited < cLongestRunMilliseconds; waited += 5) {
        info.si_pid = 0;
        // WNOWAIT leaves the ended child to be waited for by finishPlughost(), and keeps its id
        // from being reused meanwhile. With WNOHANG the call also succeeds when nothing has ended,
        // which only si_pid still being 0 tells.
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

::testing::AssertionResult endedByTheBound(std::chrono::steady_clock::duration took,
                                           std::chrono::seconds bound, bool notSooner) {
    // Under the sanitizers, with eight tests sharing two cores.
    constexpr std::chrono::seconds cMargin{2};
    // A bound of 5 s accepts 5 to 7 s, or 0 to 7 s where the run may end sooner.
    if ((notSooner && took < bound) || took > bound + cMargin)
        return ::testing::AssertionFailure()
               << "ended after "
               << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
               << " ms, against a bound of " << bound.count() << " s";
    return ::testing::AssertionSuccess();
}

void sendTaken(int pid, int signal) {
    // A standard signal sent again while pending is not queued a second time, so the wait below
    // keeps two sends from becoming one.
    kill(pid_t(pid), signal);
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    for (int i = 0; i < 60000; ++i) {
        std::ifstream in(status);
        bool pending = false;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ShdPnd:", 0) == 0)
                pending = (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
        if (!pending)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string temporariesLeft(const std::string& folder) {
    std::string left;
    for (const std::string& entry : folderEntries(folder))
        if (entry.size() > 5 && entry[0] == '.' && entry.compare(entry.size() - 4, 4, ".tmp") == 0)
            left += " left " + entry + ";";
    return left;
}

std::vector<std::string> homeVariables(const std::string& folder) {
    std::filesystem::create_directories(folder + "/home");
    return {"HOME=" + folder + "/home",
            "XDG_CONFIG_HOME=" + folder + "/config",
            "XDG_DATA_HOME=" + folder + "/data",
            "XDG_CACHE_HOME=" + folder + "/cache",
            "XDG_MUSIC_DIR=" + folder + "/home/Music",
            "XDG_DOCUMENTS_DIR=" + folder + "/home/Documents"};
}

std::string runThreeAtATime(
    const std::string& folder, int runsEach,
    const std::function<std::string(size_t, int, const std::string&, const std::string&)>& run,
    std::string& skip) {
    constexpr size_t cRunsAtOnce = 3;
    std::vector<std::unique_ptr<OwnXServer>> servers;
    for (size_t r = 0; r < cRunsAtOnce; ++r) {
        servers.push_back(std::make_unique<OwnXServer>());
        // One server that fails to start gives up the whole call. The empty result then looks like
        // success, so the caller must look at `skip` first.
        skip = servers.back()->start();
        if (!skip.empty())
            return "";
    }
    // Each runner is a process of its own: libXext keeps its records of the connections that use
    // an extension in lists that threads closing and opening other connections at once corrupt.
    std::string failures;
    // Each one's number, process and the pipe it answers on; all that may throw is done before the
    // first runner starts, so that none is left unwaited for.
    struct Runner {
        size_t number;
        pid_t pid;
        int answers;
    };
    std::vector<Runner> runners;
    runners.reserve(cRunsAtOnce);
    for (size_t r = 0; r < cRunsAtOnce; ++r)
        std::filesystem::create_directory(folder + "/run" + std::to_string(r));
    for (size_t r = 0; r < cRunsAtOnce; ++r) {
        const std::string own = folder + "/run" + std::to_string(r);
        int ends[2];
        // Close-on-exec keeps the programs a runner starts from holding the pipe open, which would
        // delay the end of its answer.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            failures += "no pipe for runner " + std::to_string(r) + "\n";
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // Nothing may leave the child but its answer: no exception into the test's run.
            close(ends[0]);
            std::string wrong;
            try {
                for (int i = 0; i < runsEach; ++i)
                    wrong += run(r, i, servers[r]->name(), own);
            } catch (const std::exception& e) {
                wrong += "runner " + std::to_string(r) + " threw: " + e.what() + "\n";
            } catch (...) {
                wrong += "runner " + std::to_string(r) + " threw\n";
            }
            // A write may take only part of the text or be interrupted, so it goes on from what
            // was taken. Any other error ends the runner with status 1, reported below.
            for (size_t done = 0; done < wrong.size();) {
                const ssize_t n = write(ends[1], wrong.data() + done, wrong.size() - done);
                if (n < 0 && errno != EINTR)
                    _exit(1);
                done += size_t(std::max<ssize_t>(n, 0));
            }
            // _exit runs no destructors or exit handlers, so the child's copies of the servers and
            // of the test's state are not torn down here.
            _exit(0);
        }
        // The parent must drop its writing end, or its read below would never see the end of the
        // answer.
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            failures += "runner " + std::to_string(r) + " did not start\n";
        } else {
            runners.push_back({r, pid, ends[0]});
        }
    }
    // Each pipe is read to its end before its runner is waited for: a runner with more to say than
    // the pipe holds blocks until it is read, and waiting first would hang both. Runners later in
    // the list may block until their turn.
    for (const Runner& runner : runners) {
        char buffer[4096];
        for (ssize_t n; (n = read(runner.answers, buffer, sizeof buffer)) != 0;)
            if (n > 0)
                failures.append(buffer, size_t(n));
            else if (errno != EINTR)
                break;
        close(runner.answers);
        int status = 0;
        while (waitpid(runner.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status))
            failures += "runner " + std::to_string(runner.number) + " ended by signal " +
                        std::to_string(WTERMSIG(status)) + "\n";
        else if (WEXITSTATUS(status) != 0)
            failures +=
                "runner " + std::to_string(runner.number) + " could not say what went wrong\n";
    }
    return failures;
}

namespace {

// Xlib ignores the value returned; what matters is that the default handler, which ends the
// process, is not called.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

IgnoredXErrors::IgnoredXErrors() : previous(XSetErrorHandler(&ignoreXError)) {}

// The handler is one for the whole process, so nested objects must go in reverse order. An error
// that arrives after this goes to the previous handler.
IgnoredXErrors::~IgnoredXErrors() {
    XSetErrorHandler(previous);
}

} // namespace tools_test
