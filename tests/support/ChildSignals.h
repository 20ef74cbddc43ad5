#pragma once

// The signals a program this process starts finds, against what a host may leave in its own
// process: plughost ignores SIGPIPE and SIGXFSZ, and a thread may block signals.

#include <csignal>
#include <cstdint>
#include <string>

// While it lives, this process ignores SIGPIPE and SIGXFSZ and the calling thread blocks both;
// what was there before comes back when it goes.
class HostSignals {
public:
    HostSignals();
    ~HostSignals();
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;

    // Whether both are still ignored and still blocked in the calling thread.
    bool inPlace() const;

private:
    struct sigaction previousPipe {};
    struct sigaction previousSize {};
    sigset_t previousMask{};
};

// A shell script that prints the SigIgn and SigBlk lines of its own /proc/self/status (builtins
// only, so that the lines are the shell's).
extern const char* const cPrintSignals;

// What such a script printed; every bit set for a line that is missing.
struct SignalReport {
    uint64_t ignored = ~uint64_t(0);
    uint64_t blocked = ~uint64_t(0);
};
SignalReport readSignalReport(const std::string& printed);

// The bit of a signal in those masks.
constexpr uint64_t signalBit(int signal) {
    return uint64_t(1) << (signal - 1);
}
