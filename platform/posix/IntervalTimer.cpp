/*
 * Measures elapsed milliseconds on a replaceable microsecond clock, monotonic by default. Timers
 * read the clock anew at each call, so replacing it mid-run compares a start from the old clock
 * with a reading from the new one until reset.
 */
#include "foundation/System.h"

#include <atomic>
#include <ctime>

namespace {

int64_t monotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::atomic<MicrosecondClock> clockSource{nullptr};

class PosixIntervalTimer : public IntervalTimer {
public:
    PosixIntervalTimer() : start(currentMicroseconds()) {}
    // Part milliseconds are dropped: 1999 microseconds give 1.
    int64_t getElapsed() override { return (currentMicroseconds() - start) / 1000; }
    void reset() override { start = currentMicroseconds(); }

private:
    int64_t start;
};

} // namespace

void setMicrosecondClock(MicrosecondClock clock) {
    clockSource.store(clock);
}

int64_t currentMicroseconds() {
    MicrosecondClock clock = clockSource.load();
    return clock ? clock() : monotonicMicroseconds();
}

IntervalTimer* createIntervalTimer() {
    return new PosixIntervalTimer();
}
