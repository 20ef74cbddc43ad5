#pragma once

#include "tools/plughost/readers/MidiFile.h"

#include <string>
#include <vector>

namespace plughost {

// A preset that a program change selects: its folder below the preset root ("" at the root)
// and its name.
struct Program {
    std::string folder;
    std::string name;
};

// The programs of a fresh home: the bundle's factory presets, numbered in the order in which
// the plug-in numbers its preset store (folders first, those named with a leading "_" before
// the others, then the presets, each by name).
std::vector<Program> factoryPrograms(const std::string& bundlePath);

// The messages that select program `number` (bank * 128 + program) at frame 0.
std::vector<TimedMidiEvent> programChangeEvents(int number);

// "(bank/program)".
std::string bankAndProgram(int number);

} // namespace plughost
