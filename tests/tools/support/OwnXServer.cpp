#include "tools/support/OwnXServer.h"

#include "tools/support/Plughost.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

namespace tools_test {
namespace {

// A bound that only keeps a server that never answers from hanging the test.
constexpr int cLongestStartMilliseconds = 20000;

} // namespace

OwnXServer::~OwnXServer() {
    kill();
}

std::string OwnXServer::start() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return "cannot make a pipe for Xvfb";
    // The server inherits the pipe's writing end and writes its display number to it once it
    // accepts connections.
    fcntl(ready[1], F_SETFD, 0);
    std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(ready[1]),
                                       "-nolisten", "tcp",        "-noreset",
                                       "-screen",   "0",          "1024x768x24"};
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

void OwnXServer::kill() {
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGKILL);
    waitpid(pid_t(pid), nullptr, 0);
    pid = -1;
}

} // namespace tools_test
