#include "tools/plughost/EndSignals.h"

#include "tools/plughost/OutputFile.h"
#include "tools/plughost/readers/ErrorText.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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

std::atomic<int> received{0}; // signals that came before the work was done
volatile std::sig_atomic_t firstSignal = 0;
volatile std::sig_atomic_t secondSignal = 0;
std::atomic<int> stage{cNoWork};
int wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;
// Wakes the watch: a signal came, or the object is going.
int watchPipe[2] = {-1, -1};
volatile std::sig_atomic_t watchWrite = -1;
std::atomic<bool> stopping{false};
std::thread watch;
struct sigaction previous[std::size(cSignals)];
struct sigaction previousAlarm;
struct sigaction previousPipe;

// What the watch needs: set before the stage that lets it use them.
std::function<void()> rescueWork;
std::function<bool()> rescueAnswers;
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

// Built before any handler runs: a handler only writes them, in the order of cSignals.
const char* const cThirdLines[] = {
    "plughost: ended by a third SIGTERM before the state and the changes were all written\n",
    "plughost: ended by a third SIGINT before the state and the changes were all written\n",
    "plughost: ended by a third SIGHUP before the state and the changes were all written\n"};
static_assert(EndSignals::cGraceMilliseconds == 3000, "the lines below say how long");
const char* const cLateLines[] = {
    "plughost: the state and the changes were not all written within 3 seconds of a second "
    "SIGTERM\n",
    "plughost: the state and the changes were not all written within 3 seconds of a second "
    "SIGINT\n",
    "plughost: the state and the changes were not all written within 3 seconds of a second "
    "SIGHUP\n"};

void wake(int fd) {
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
}

// Only what is safe in a handler: writes that cannot block, unlink, _exit.
[[noreturn]] void endCutShort(const char* const (&lines)[std::size(cSignals)], int signal) {
    for (size_t i = 0; i < std::size(cSignals); ++i)
        if (cSignals[i] == signal) {
            size_t length = 0;
            while (lines[i][length])
                ++length;
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, lines[i], length);
        }
    removeTemporaryFiles();
    _exit(1);
}

// Only what is safe in a handler: flags, lock-free atomics, writes that cannot block, alarm,
// unlink, _exit.
void noteSignal(int signal) {
    const int saved = errno;
    if (stage.load() == cDone) {
        errno = saved;
        return;
    }
    if (signal == SIGALRM) {
        if (secondSignal != 0) // the work the second signal hurried did not finish
            endCutShort(cLateLines, secondSignal);
        errno = saved;
        return;
    }
    const int count = received.fetch_add(1);
    if (count == 0) {
        firstSignal = signal;
        wake(wakeWrite);
    } else if (count == 1) {
        secondSignal = signal;
        alarm(EndSignals::cGraceMilliseconds / 1000);
    } else {
        endCutShort(cThirdLines, signal);
    }
    wake(watchWrite);
    errno = saved;
}

// Waits until a signal or the object's going wakes the watch, at most `milliseconds` (-1: no
// limit); false when the object is going.
bool waitOnWatch(int milliseconds) {
    pollfd fd{watchPipe[0], POLLIN, 0};
    if (poll(&fd, 1, milliseconds) > 0) {
        char bytes[16];
        while (read(watchPipe[0], bytes, sizeof bytes) > 0) {
        }
    }
    return !stopping.load();
}

[[noreturn]] void end(int status, const std::string& line) {
    std::fflush(stdout);
    writeAll(line);
    removeTemporaryFiles();
    _exit(status);
}

// Ends the run now, with the session's work done here unless the main thread is doing it: then
// it returns. `how` follows the signal's name in the line.
void endNow(const std::string& how) {
    const std::string signal = EndSignals::name(firstSignal != 0 ? firstSignal : secondSignal);
    int expected = cRescuable;
    if (stage.compare_exchange_strong(expected, cWatchWorks)) {
        std::string line =
            "ended by " + signal + how + "; the session ended as when the window closes";
        try {
            rescueWork();
        } catch (const std::exception& error) {
            line = error.what();
        }
        end(1, lineOf(line));
    }
    if (expected == cNoWork)
        end(1, lineOf("ended by " + signal + " before the editor opened; nothing was written"));
    if (expected == cDone)
        end(doneStatus, doneLine);
}

void runWatch() {
    using Clock = std::chrono::steady_clock;
    const auto grace = std::chrono::milliseconds(EndSignals::cGraceMilliseconds);
    while (received.load() == 0)
        if (!waitOnWatch(-1))
            return;
    auto graceEnds = Clock::now() + grace;
    for (bool hurried = false;;) {
        const bool second = !hurried && received.load() >= 2;
        if (second || Clock::now() >= graceEnds) {
            hurried = hurried || second;
            // A session whose server still answers is only slow: it ends by itself.
            const bool slow = !second && stage.load() == cRescuable && rescueAnswers();
            if (!slow)
                endNow(second ? "" : " while the X display " + rescueDisplay + " did not answer");
            // The session was only slow, or the main thread is at the work: a look again later.
            graceEnds = Clock::now() + grace;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(graceEnds - Clock::now());
        if (!waitOnWatch(int(std::max<long long>(left.count(), 0) + 1)))
            return;
    }
}

} // namespace

EndSignals::EndSignals() {
    received.store(0);
    firstSignal = 0;
    secondSignal = 0;
    stopping.store(false);
    stage.store(cNoWork);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    if (pipe2(watchPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        watchWrite = watchPipe[1];
        watch = std::thread(&runWatch);
    }
    struct sigaction action {};
    action.sa_handler = &noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(cSignals); ++i)
        sigaction(cSignals[i], &action, &previous[i]);
    sigaction(SIGALRM, &action, &previousAlarm);
    // A connection the server cut (the editor's, killed as xkill does) must fail its write and
    // be found lost, not end the process before the state is written.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

EndSignals::~EndSignals() {
    if (watch.joinable()) {
        stopping.store(true);
        wake(watchPipe[1]);
        watch.join();
    }
    // What is left of a run whose work is done is its line and its exit: a signal then must not
    // change the status, nor a closed standard output end it before the line.
    if (stage.load() != cDone) {
        alarm(0);
        for (size_t i = 0; i < std::size(cSignals); ++i)
            sigaction(cSignals[i], &previous[i], nullptr);
        sigaction(SIGALRM, &previousAlarm, nullptr);
        sigaction(SIGPIPE, &previousPipe, nullptr);
    } else {
        for (int signal : cSignals)
            std::signal(signal, SIG_IGN);
        std::signal(SIGALRM, SIG_IGN);
    }
    // No handler writes to them any more.
    int wakeEnd = wakeWrite;
    wakeWrite = -1;
    watchWrite = -1;
    for (int* fd : {&wakeRead, &wakeEnd, &watchPipe[0], &watchPipe[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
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

EndSignals::Rescue::Rescue(EndSignals&, std::function<void()> finish, const std::string& display,
                           std::function<bool()> answers) {
    rescueWork = std::move(finish);
    rescueAnswers = std::move(answers);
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
