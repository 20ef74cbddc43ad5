#include "tools/plughost/EndSignals.h"

#include "tools/plughost/OutputFile.h"
#include "tools/plughost/readers/TerminalText.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>

namespace plughost {
namespace {

constexpr int cSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Who has the session's work: nobody can do it yet, the watch may (a Rescue lives), the main
// thread or the watch is doing it, or it is done.
enum Stage : int { cNoWork, cRescuable, cMainWorks, cWatchWorks, cDone };

// Shared by the handler, the watch and the main thread: lock-free atomics only.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> received{0}; // signals that came before the work was done
std::atomic<int> firstSignal{0};
std::atomic<int> secondSignal{0};
std::atomic<int> stage{cNoWork};
// On the monotonic clock, milliseconds: the main thread's last step (a stage it entered counts),
// and when it took the work.
std::atomic<int64_t> lastStep{0};
std::atomic<int64_t> workBegan{0};
int wakeRead = -1;
std::atomic<int> wakeWrite{-1};
// Wakes the watch: a signal came, or the object is going.
int watchPipe[2] = {-1, -1};
std::atomic<int> watchWrite{-1};
std::atomic<bool> stopping{false};
// Not a std::thread: an exit() from any library while a session runs must end the process with
// its status, and the static destructors it runs would abort on a thread still joinable.
pthread_t watch;
bool watching = false;
struct sigaction previous[std::size(cSignals)];
struct sigaction previousPipe;

// What the watch needs: set before the stage that lets it use it.
std::function<void()> rescueWork;

int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string lineOf(const std::string& message) {
    return "plughost: " + printable(message) + "\n";
}

// Built before any handler runs: a handler only writes them, in the order of cSignals.
const char* const cThirdLines[] = {
    "plughost: ended by a third SIGTERM before the state and the changes were all written\n",
    "plughost: ended by a third SIGINT before the state and the changes were all written\n",
    "plughost: ended by a third SIGHUP before the state and the changes were all written\n"};
static_assert(EndSignals::cGraceMilliseconds == 3000, "the lines below say the grace");
const char* const cUnwrittenLines[] = {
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

// The end without the work, `lines` said for `signal`. Only what is safe in a handler: write,
// unlink, _exit.
[[noreturn]] void endUndone(const char* const* lines, int signal) {
    for (size_t i = 0; i < std::size(cSignals); ++i)
        if (cSignals[i] == signal) {
            size_t length = 0;
            while (lines[i][length])
                ++length;
            writeToStandardError(lines[i], length, 0);
        }
    removeTemporaryFiles();
    _exit(1);
}

// The work not done the grace after a second signal, on SIGALRM when the watch itself does it.
void endUnwritten(int) {
    endUndone(cUnwrittenLines, secondSignal.load());
}

void armGrace() {
    alarm(EndSignals::cGraceMilliseconds / 1000);
}

// Only what is safe in a handler: lock-free atomics, write, unlink, _exit.
void noteSignal(int signal) {
    const int saved = errno;
    if (stage.load() != cDone) {
        const int count = received.fetch_add(1);
        if (count == 0) {
            firstSignal.store(signal);
            wake(wakeWrite.load());
        } else if (count == 1) {
            secondSignal.store(signal);
            if (stage.load() == cWatchWorks)
                armGrace();
        } else {
            endUndone(cThirdLines, signal);
        }
        wake(watchWrite.load());
    }
    errno = saved;
}

// Waits until a signal or the object's going wakes the watch, at most `milliseconds`; false
// when the object is going.
bool waitOnWatch(int milliseconds) {
    pollfd fd{watchPipe[0], POLLIN, 0};
    if (poll(&fd, 1, milliseconds) > 0) {
        char bytes[16];
        while (read(watchPipe[0], bytes, sizeof bytes) > 0) {
        }
    }
    return !stopping.load();
}

// The watch's end of the run, its work done: a signal from here on changes nothing.
[[noreturn]] void end(int status, const std::string& line) {
    stage.store(cDone);
    alarm(0);
    std::fflush(stdout);
    writeToStandardError(line, 0);
    removeTemporaryFiles();
    _exit(status);
}

void noteStep() {
    lastStep.store(nowMilliseconds());
}

void beginWork(int from, int worker) {
    workBegan.store(nowMilliseconds());
    int expected = from;
    stage.compare_exchange_strong(expected, worker);
    noteStep();
}

// The main thread has made no progress for the grace in stage `now`: the run ends as that stage
// allows. Returns when the main thread took the work meanwhile.
void endHeld(int now) {
    const std::string signal = EndSignals::name(firstSignal.load());
    if (now == cNoWork)
        end(1, lineOf("ended by " + signal + " before the editor opened; nothing was written"));
    if (now != cRescuable)
        return;
    int expected = cRescuable;
    if (stage.compare_exchange_strong(expected, cWatchWorks)) {
        // The watch doing the work cannot also watch it: an alarm holds the bound after a second
        // signal, one that came before it took the work (as for the main thread's) or while it
        // works. One the handler arms meanwhile comes long after this is in place.
        struct sigaction alarmEnds {};
        alarmEnds.sa_handler = &endUnwritten;
        sigemptyset(&alarmEnds.sa_mask);
        sigaction(SIGALRM, &alarmEnds, nullptr);
        if (received.load() >= 2)
            armGrace();
        std::string line = "ended by " + signal + " while the session was held up for " +
                           std::to_string(EndSignals::cGraceMilliseconds / 1000) +
                           " seconds; the session ended as when the window closes";
        try {
            rescueWork();
        } catch (const std::exception& error) {
            line = error.what();
        }
        end(1, lineOf(line));
    }
}

// Once a signal came: each time the main thread stands still for the grace before the work, the
// run ends as its stage allows; the main thread's work is cut short only the grace after a second
// signal, and once it is done (the plug-in's release follows, writing its preferences) the run is
// the main thread's to end.
void runWatch() {
    const int64_t grace = EndSignals::cGraceMilliseconds;
    while (received.load() == 0)
        if (!waitOnWatch(-1))
            return;
    // The grace counts from the signal or the main thread's last step after it, as the step
    // was taken, not as the watch woke to see it.
    const int64_t signalled = nowMilliseconds();
    int64_t secondAt = -1;
    for (;;) {
        const int64_t now = nowMilliseconds();
        if (secondAt < 0 && received.load() >= 2)
            secondAt = now;
        const int current = stage.load();
        int64_t deadline = std::max(signalled, lastStep.load()) + grace;
        if (current == cMainWorks) {
            deadline = secondAt < 0 ? now + grace : std::max(secondAt, workBegan.load()) + grace;
            if (secondAt >= 0 && now >= deadline)
                endUndone(cUnwrittenLines, secondSignal.load());
        } else if (current == cDone) {
            deadline = now + grace;
        } else if (now >= deadline) {
            endHeld(current);
            continue;
        }
        if (!waitOnWatch(int(std::max<int64_t>(deadline - now, 0) + 1)))
            return;
    }
}

void* watchThread(void*) {
    runWatch();
    return nullptr;
}

} // namespace

EndSignals::EndSignals() {
    received.store(0);
    firstSignal.store(0);
    secondSignal.store(0);
    stopping.store(false);
    stage.store(cNoWork);
    noteStep();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite.store(fds[1]);
    }
    if (pipe2(watchPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        watchWrite.store(watchPipe[1]);
        watching = pthread_create(&watch, nullptr, &watchThread, nullptr) == 0;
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
    if (watching) {
        stopping.store(true);
        wake(watchPipe[1]);
        pthread_join(watch, nullptr);
        watching = false;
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
    // No handler writes to them any more.
    const int wakeEnd = wakeWrite.exchange(-1);
    watchWrite.store(-1);
    for (int* fd : {&wakeRead, &watchPipe[0], &watchPipe[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    if (wakeEnd >= 0)
        close(wakeEnd);
}

int EndSignals::descriptor() const {
    return wakeRead;
}

int EndSignals::caught() const {
    return firstSignal.load();
}

void EndSignals::progressed() const {
    noteStep();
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

EndSignals::Rescue::Rescue(EndSignals&, std::function<void()> finish) {
    rescueWork = std::move(finish);
    stage.store(cRescuable);
    noteStep();
}

EndSignals::Rescue::~Rescue() {
    beginWork(cRescuable, cMainWorks);
    if (stage.load() == cWatchWorks)
        for (;;) // the watch has the work and ends the process
            pause();
}

void EndSignals::finish(const std::function<void()>& finish) {
    try {
        finish();
    } catch (const std::exception&) {
        stage.store(cDone);
        throw;
    }
    stage.store(cDone);
}

} // namespace plughost
