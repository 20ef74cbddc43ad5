#pragma once

#include "hostsdk/HostInterface.h"
#include "tools/plughost/readers/MidiFile.h"

#include <string>
#include <vector>

namespace plughost {

// A preset that a program change selects: its file relative to the preset root
// ("Dub/Echo.qmp"), its folder there ("" at the root, else ending with "/") and its name.
struct Program {
    std::string path;
    std::string folder;
    std::string name;
};

// The programs as the plug-in itself numbers them: the folder it numbers (its "PresetFolder"
// preference or its default preset folder, ending with "/"), its presets in that order, and
// whether its scan stopped at its time budget before reaching every folder.
struct ProgramList {
    std::string root;
    std::vector<Program> programs;
    bool stoppedShort = false;
};

// Said where the plug-in's scan stopped short.
inline constexpr char cScanStoppedShort[] =
    "the plug-in's scan of its presets stopped at its time budget: the list is what it numbers, "
    "folders it did not reach are not in it";

// Asks the plug-in; HostError when it lists no programs.
ProgramList programList(hostsdk::HostProcess* process);

// The plug-in's current preset (its path relative to the root where it lies below it); false
// when the plug-in does not tell.
bool currentProgram(hostsdk::HostProcess* process, Program& program);

// The program's file below root.
std::string presetFile(const std::string& root, const Program& program);

// Why no preset below root can be listed ("/home/u/Documents is not a folder"); empty when root
// is a folder that can be read.
std::string unusableFolder(const std::string& root);

// Why a preset file that the plug-in did not load cannot be loaded, as far as a host can see.
std::string unloadableFile(const std::string& file);

// The messages that select program `number` (bank * 128 + program) at frame 0.
std::vector<TimedMidiEvent> programChangeEvents(int number);

// "(bank/program)".
std::string bankAndProgram(int number);

} // namespace plughost
