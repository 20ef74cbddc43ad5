#include "tools/plughost/EndSignals.h"

#include "tools/plughost/readers/ErrorText.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iterator>
#include <thread>

namespace plughost {
namespace {

constexpr int cSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Who has the session's work: nobody can do it yet, the watch may (a Rescue lives), the main
// thread or the watch is doing it, or it is done.
enum Stage : int { cNoWork, cRescuable, cMainWorks, cWatchWorks, cDone };

volatile std::sig_atomic_t firstSignal = 0;
std::atomic<int> stage{cNoWork};
int wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;
int stopPipe[2] = {-1, -1};
std::thread watch;
struct sigaction previous[std::size(cSignals)];
struct sigaction previousPipe;

// What the watch needs: set before the stage that lets it use them.
std::function<void()> rescueWork;
std::string rescueDisplay;
int doneStatus = 0;
std::string doneLine; // with its "plughost: " and newline, or ""

void writeAll(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t written = write(STDERR_FILENO, text.data() + at, text.size() - at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        at += size_t(written);
    }
}

std::string lineOf(const std::string& message) {
    return "plughost: " + printable(message) + "\n";
}

// Built before any handler runs: a handler only writes them.
const char* const cSecondLines[] = {
    "plughost: ended by a second SIGTERM; the edits were not saved\n",
    "plughost: ended by a second SIGINT; the edits were not saved\n",
    "plughost: ended by a second SIGHUP; the edits were not saved\n"};

// Only what is safe in a handler: flags, writes that cannot block, _exit.
void noteSignal(int signal) {
    const int saved = errno;
    const int now = stage.load();
    if (now == cDone) {
        errno = saved;
        return;
    }
    if (firstSignal != 0) {
        for (size_t i = 0; i < std::size(cSignals); ++i)
            if (cSignals[i] == signal) {
                const char* line = cSecondLines[i];
                size_t length = 0;
                while (line[length])
                    ++length;
                [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
            }
        _exit(1);
    }
    firstSignal = signal;
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

// False when the object is going.
bool waitUnlessStopped(int wake, int milliseconds) {
    pollfd fds[2] = {{stopPipe[0], POLLIN, 0}, {wake, POLLIN, 0}};
    while (poll(fds, wake >= 0 ? 2 : 1, milliseconds) < 0 && errno == EINTR) {
    }
    return fds[0].revents == 0;
}

void runWatch() {
    if (!waitUnlessStopped(wakeRead, -1))
        return;
    for (;;) {
        if (!waitUnlessStopped(-1, EndSignals::cGraceMilliseconds))
            return;
        int expected = cRescuable;
        if (stage.compare_exchange_strong(expected, cWatchWorks)) {
            std::string line = "ended by " + EndSignals::name(firstSignal) +
                               " while the X display " + rescueDisplay +
                               " did not answer; the session ended as when the window closes";
            try {
                rescueWork();
            } catch (const std::exception& error) {
                line = error.what();
            }
            std::fflush(stdout);
            writeAll(lineOf(line));
            _exit(1);
        }
        if (expected == cNoWork) {
            writeAll(lineOf("ended by " + EndSignals::name(firstSignal) +
                            " before the editor opened; nothing was written"));
            _exit(1);
        }
        if (expected == cDone) {
            std::fflush(stdout);
            writeAll(doneLine);
            _exit(doneStatus);
        }
        // The main thread is doing the work: it does not wait for the server.
    }
}

} // namespace

EndSignals::EndSignals() {
    firstSignal = 0;
    stage.store(cNoWork);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    if (pipe2(stopPipe, O_CLOEXEC) == 0)
        watch = std::thread(&runWatch);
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
    if (watch.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
        watch.join();
    }
    for (int& fd : stopPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    // What is left of a run whose work is done is its line and its exit: a signal then must not
    // change the status, nor a closed standard output end it before the line.
    if (stage.load() != cDone) {
        for (size_t i = 0; i < std::size(cSignals); ++i)
            sigaction(cSignals[i], &previous[i], nullptr);
        sigaction(SIGPIPE, &previousPipe, nullptr);
    } else {
        for (int signal : cSignals)
            std::signal(signal, SIG_IGN);
    }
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

EndSignals::Rescue::Rescue(EndSignals&, std::function<void()> finish, const std::string& display) {
    rescueWork = std::move(finish);
    rescueDisplay = display;
    stage.store(cRescuable);
}

EndSignals::Rescue::~Rescue() {
    int expected = cRescuable;
    if (!stage.compare_exchange_strong(expected, cMainWorks))
        for (;;) // the watch has the work and ends the process
            pause();
}

void EndSignals::finish(const std::function<void()>& finish, const std::string& line) {
    stage.store(cMainWorks);
    try {
        finish();
    } catch (const std::exception& error) {
        doneStatus = 1;
        doneLine = lineOf(error.what());
        stage.store(cDone);
        throw;
    }
    doneStatus = line.empty() ? 0 : 1;
    doneLine = line.empty() ? "" : lineOf(line);
    stage.store(cDone);
}

} // namespace plughost
