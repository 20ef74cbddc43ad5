#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// One channel or system message to hand the plug-in at a time.
struct TimedMidiEvent {
    long long frame = 0;
    uint32_t length = 0;
    uint8_t bytes[3] = {};
};

// The channel and system-realtime messages of a Standard MIDI File, at the file's own tempo
// map, as frames at `rate`; meta and system-exclusive events are left out. Throws HostError
// when the file cannot be read.
std::vector<TimedMidiEvent> readMidiFile(const std::string& path, int rate);

// The messages that select program `program` (bank * 128 + program) at frame 0.
std::vector<TimedMidiEvent> programChangeEvents(int program);

} // namespace plughost
