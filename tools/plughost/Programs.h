#pragma once

#include "hostsdk/HostInterface.h"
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

// The folder whose presets the plug-in numbers for program changes, in the home in use (HOME
// and the XDG folders): its default preset folder, named after the last (shortest) of its
// names (GetPlugInNames). Ends with "/".
std::string presetRoot(const std::string& plugInNames);

// The programs of the preset tree below root, numbered in the order in which the plug-in
// numbers its preset store (folders first, those named with a leading "_" before the others,
// then the presets, each by name).
std::vector<Program> programsIn(const std::string& root);

// The programs of a fresh home: the bundle's factory presets, numbered the same way.
std::vector<Program> factoryPrograms(const std::string& bundlePath);

// The program's file below root.
std::string presetFile(const std::string& root, const Program& program);

// Why no preset below root can be listed ("/home/u/Documents is not a folder"); empty when root
// is a folder that can be read.
std::string unusableFolder(const std::string& root);

// Why a preset file that the plug-in did not load cannot be loaded, as far as a host can see.
std::string unloadableFile(const std::string& file);

// The name of the plug-in's current preset, which it keeps in a chunk of its saved state;
// false when the process declares no such chunk.
bool readPresetName(hostsdk::HostProcess* process, std::string& name);
// Empties that name, so that only a preset loaded afterwards names itself there.
void clearPresetName(hostsdk::HostProcess* process);
// Whether a name read back by readPresetName is the preset's name (kept to the chunk's length).
bool isPresetName(const std::string& stored, const std::string& name);

// The messages that select program `number` (bank * 128 + program) at frame 0.
std::vector<TimedMidiEvent> programChangeEvents(int number);

// "(bank/program)".
std::string bankAndProgram(int number);

} // namespace plughost
