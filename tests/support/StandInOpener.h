#pragma once

#include "support/TemporaryHome.h"

#include <string>

// Puts a stand-in xdg-open first on PATH in the home: each start appends its argument count and
// arguments ("1|https://example.com/") as a line to a log in the home.
class StandInOpener {
public:
    explicit StandInOpener(TemporaryHome& home);

    std::string log() const;
    // The opener runs detached: waits (up to a generous bound) until the log holds the line, and
    // answers the whole log.
    std::string waitForLine(const std::string& line) const;

private:
    TemporaryHome& home;
};
