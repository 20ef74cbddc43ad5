#pragma once

#include "support/TemporaryHome.h"

#include <string>

// Puts a stand-in xdg-open first on PATH in the home: each start writes the signals it found
// ignored and blocked (support/ChildSignals.h) to a file in the home, then appends its argument
// count and arguments ("1|https://example.com/") as a line to a log there.
class StandInOpener {
public:
    explicit StandInOpener(TemporaryHome& home);

    std::string log() const;
    // What the last start printed of its signals, written before its line in the log.
    std::string signals() const;
    // The opener runs detached: waits (up to a generous bound) until the log holds the line, and
    // answers the whole log.
    std::string waitForLine(const std::string& line) const;

private:
    std::string signalsPath() const;

    TemporaryHome& home;
};
