#pragma once

// HOME and the XDG folders in a temporary folder for the whole run, removed at exit: an engine
// reads and writes the preferences, the MIDI map and the preset folder of whatever home it finds,
// and a benchmark must never touch the real user's. Call it before the first engine is made, so
// that the home outlives every static the engine makes.

#include "support/Sandbox.h"

#include <string>

inline const std::string& benchHome() {
    static const TemporaryHome home("duskvale-bench");
    return home.root();
}
