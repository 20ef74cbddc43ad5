#include "support/OwnXServer.h"

#include "support/Unprivileged.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A bound that only keeps a server that never answers from hanging the test.
constexpr int cLongestStartMilliseconds = 20000;

} // namespace

int spawnProgram(const std::vector<std::string>& arguments, const std::string& outPath,
                 const std::string& errPath, const Unprivileged* as) {
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (as && as->switches()) {
        // posix_spawn cannot change the user: a child of its own does, before it starts the
        // program, calling only what a child of a threaded process may.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Should the user not reach the program (a build below a folder only root may enter),
        // the run's error output says so.
        const std::string failed =
            "cannot start " + arguments[0] + " as user " + std::to_string(as->uid()) + "\n";
        pid_t pid = out >= 0 && err >= 0 ? fork() : -1;
        if (pid == 0) {
            if (dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0 && as->becomeUser())
                execvp(argv[0], argv.data());
            (void)!write(STDERR_FILENO, failed.data(), failed.size());
            _exit(127);
        }
        close(out);
        close(err);
        return pid > 0 ? int(pid) : -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? int(pid) : -1;
}

OwnXServer::~OwnXServer() {
    kill();
    // The socket file is the killed server's only while its number was held from its end on:
    // a server that took the number in between made one of its own there.
    if (heldNumber >= 0) {
        unlink(("/tmp/.X11-unix/X" + displayName.substr(1)).c_str());
        close(heldNumber);
    }
}

std::string OwnXServer::start(bool resets) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return "cannot make a pipe for Xvfb";
    // The server inherits the pipe's writing end and writes its display number to it once it
    // accepts connections.
    fcntl(ready[1], F_SETFD, 0);
    std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(ready[1]),
                                       "-nolisten", "tcp",        "-screen",
                                       "0",         "1024x768x24"};
    if (!resets)
        arguments.push_back("-noreset");
    const int child = spawnProgram(arguments, "/dev/null", "/dev/null");
    close(ready[1]);
    if (child < 0) {
        close(ready[0]);
        return "Xvfb is not installed";
    }
    pid = child;
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    for (char c = 0; poll(&wait, 1, cLongestStartMilliseconds) > 0 && read(ready[0], &c, 1) == 1;) {
        if (c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        kill();
        return "Xvfb did not start";
    }
    displayName = ":" + number;
    return "";
}

// Xvfb -displayfd keeps no lock file: it takes the first number whose abstract socket is free.
// Bound there and not listening, this process keeps the number from the next one while a client
// that tries it is refused as by the server that is gone.
void OwnXServer::kill() {
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGKILL);
    waitpid(pid_t(pid), nullptr, 0);
    pid = -1;
    if (displayName.empty())
        return;
    const std::string path = "/tmp/.X11-unix/X" + displayName.substr(1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    heldNumber = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (heldNumber >= 0 && bind(heldNumber, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(heldNumber);
        heldNumber = -1;
    }
}

void OwnXServer::stop() {
    if (pid > 0)
        ::kill(pid_t(pid), SIGSTOP);
}

void OwnXServer::resume() {
    if (pid > 0)
        ::kill(pid_t(pid), SIGCONT);
}
