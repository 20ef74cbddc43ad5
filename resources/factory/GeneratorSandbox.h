#pragma once

#include "tests/support/Sandbox.h"

// While it lives, the process's home, settings and data folders and its plug-in bundle lie in a
// temporary folder of their own, so that a plug-in instance made at build time reads and writes
// nothing of the user's. The bundle holds neutral filter characteristics and an empty MIDI
// controller map, which is all a plug-in instance needs to start.
class GeneratorSandbox {
public:
    GeneratorSandbox();

private:
    TemporaryHome home{"duskvale-factory"};
    TemporaryBundle bundle{home.path("Sandbox.bundle")};
};
