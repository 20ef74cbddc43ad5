#pragma once

#include "hostsdk/host/HostBundle.h"
#include "tools/plughost/Options.h"
#include "tools/plughost/readers/MidiFile.h"

#include <memory>
#include <string>

namespace plughost {

class OutputFile;
class OutputSet;

// One process of a bundle, released with the session.
class Session {
public:
    Session(const std::string& bundlePath, const std::string& type);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Whether the session's effect type takes a mono input.
    bool monoInput();
    // The plug-in's first name.
    std::string plugInName();

    hostsdk::HostBundle bundle;
    hostsdk::HostProcess* process = nullptr;
};

// An event as a packet of the block that starts at blockStart.
SMIDIBufferedPacket packetOf(const TimedMidiEvent& event, long long blockStart);

// A process's failure as a HostError naming what failed.
void check(hostsdk::HostProcess* process, int32_t result, const std::string& what);

// A session set up as the options ask, at the given sample rate: the state restored, the
// program selected before frame 0 from the plug-in's preset folder in the home in use (a
// program that is not there or did not load is an error), then the settings applied on top.
// Throws HostError.
std::unique_ptr<Session> openSession(const RenderOptions& options, const std::string& bundlePath,
                                     int rate);

// The state file --state-out names as a new output of the run, made before the run starts so that
// one that can never be written is refused first; null when none is asked for. Throws HostError.
OutputFile* addStateFile(OutputSet& outputs, const std::string& path);
// Writes the process's state into the file and finishes it; nothing when it is null. Throws
// HostError.
void writeStateFile(OutputFile* file, hostsdk::HostProcess* process);

} // namespace plughost
