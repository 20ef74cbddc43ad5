#include "gui/x11/ChildProcess.h"

#include "foundation/SpawnAttributes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

extern char** environ;

namespace gui {

namespace {

constexpr size_t cMaximumOutput = 64 * 1024; // more than any path; the rest is dropped

// Each step of a program's end waits this long at most: a program that will not go holds the host
// a second at most once abandoned, a second and a half once its output has ended.
constexpr std::chrono::milliseconds cEndStep(500);

// The exit code of a program that ended within `wait`, reaped (-1 where it did not exit
// normally or cannot be waited for); nothing while it runs on. The sleeps grow from 1 ms: one
// that has ended or ends at once is reaped at once, one that takes its time wakes the host
// seldom.
std::optional<int> reapedWithin(pid_t pid, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (std::chrono::milliseconds pause(1);;
         pause = std::min(pause * 2, std::chrono::milliseconds(32))) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    }
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::string findExecutable(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        size_t to = folders.find(':', from);
        if (to == std::string::npos)
            to = folders.size();
        const std::string folder = folders.substr(from, to - from);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            struct stat info;
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        from = to + 1;
    }
    return std::string();
}

std::vector<std::string> environmentWith(const std::string& name, const std::string& value) {
    std::vector<std::string> result;
    const std::string prefix = name + "=";
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::string(*entry).compare(0, prefix.size(), prefix) != 0)
            result.emplace_back(*entry);
    result.push_back(prefix + value);
    return result;
}

// Left before its end (its dialog was abandoned): the program is stopped, not waited for by the
// user.
ChildProcess::~ChildProcess() {
    closeOutput();
    if (pid > 0)
        end(false);
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    if (pid > 0)
        return false;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argumentCopy = arguments;
    std::vector<std::string> environmentCopy = environment;
    std::vector<char*> argv = pointersTo(argumentCopy);
    std::vector<char*> envp = pointersTo(environmentCopy);
    pid_t child = -1;
    const SpawnAttributes attributes;
    const int result =
        posix_spawn(&child, path.c_str(), &actions, attributes.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (result != 0) {
        close(pipeEnds[0]);
        return false;
    }
    pid = child;
    output = pipeEnds[0];
    text.clear();
    return true;
}

bool ChildProcess::readOutput() {
    if (output < 0)
        return false;
    char buffer[4096];
    const ssize_t n = read(output, buffer, sizeof buffer);
    if (n > 0) {
        if (text.size() < cMaximumOutput)
            text.append(buffer, std::min(size_t(n), cMaximumOutput - text.size()));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    closeOutput();
    return false;
}

int ChildProcess::finish() {
    while (readOutput()) {
    }
    return pid > 0 ? end(true) : -1;
}

// Every end of the program comes here, so that none holds the host for long. SIGCONT: a stopped
// program acts on SIGTERM only once continued; one that ignores SIGTERM is killed.
int ChildProcess::end(bool exiting) {
    std::optional<int> code;
    if (exiting) // its output has ended; one that closed it and runs on is stopped
        code = reapedWithin(pid, cEndStep);
    if (!code) {
        kill(pid, SIGTERM);
        kill(pid, SIGCONT);
        // A program held in the kernel (a hung network mount) may not go even on SIGKILL: it is
        // left, not waited for.
        if (!reapedWithin(pid, cEndStep)) {
            kill(pid, SIGKILL);
            reapedWithin(pid, cEndStep);
        }
        code = -1; // what a program that was ended exits with is not its own word
    }
    pid = -1;
    return *code;
}

void ChildProcess::closeOutput() {
    if (output >= 0) {
        close(output);
        output = -1;
    }
}

} // namespace gui
