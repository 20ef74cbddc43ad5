#include "tools/plughost/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace plughost {
namespace {

constexpr int cSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t firstSignal = 0;
int wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;
struct sigaction previous[std::size(cSignals)];
struct sigaction previousPipe;

// Only what is safe in a handler: a flag and one write that cannot block.
void noteSignal(int signal) {
    if (firstSignal == 0)
        firstSignal = signal;
    const int saved = errno;
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

} // namespace

EndSignals::EndSignals() {
    firstSignal = 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    struct sigaction action {};
    action.sa_handler = &noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(cSignals); ++i)
        sigaction(cSignals[i], &action, &previous[i]);
    // A connection the server cut (the editor's, killed as xkill does) must fail its write and
    // be found lost, not end the process before the state is written.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

EndSignals::~EndSignals() {
    for (size_t i = 0; i < std::size(cSignals); ++i)
        sigaction(cSignals[i], &previous[i], nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
    if (wakeRead >= 0) {
        close(wakeRead);
        close(wakeWrite);
    }
    wakeRead = -1;
    wakeWrite = -1;
}

int EndSignals::descriptor() const {
    return wakeRead;
}

int EndSignals::caught() const {
    return firstSignal;
}

std::string EndSignals::name(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace plughost
