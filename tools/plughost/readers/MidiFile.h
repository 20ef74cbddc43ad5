#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// One channel message to hand the plug-in at a frame.
struct TimedMidiEvent {
    long long frame = 0;
    uint32_t length = 0;
    uint8_t bytes[3] = {};
};

// The channel messages of a Standard MIDI File (format 0 or 1) in time order, at the file's
// tempo map, as frames at `rate`; only those before `endFrame` are kept. System-exclusive and
// meta events other than tempo are passed over. Every length is checked against the bytes
// left, and the work grows with the file's size alone. Throws HostError("byte N: ...") naming
// where the file stops making sense.
std::vector<TimedMidiEvent> parseMidiFile(const uint8_t* data, size_t size, int rate,
                                          long long endFrame);

// The file at `path` through parseMidiFile; throws HostError naming the file.
std::vector<TimedMidiEvent> readMidiFile(const std::string& path, int rate, long long endFrame);

// The largest MIDI file read.
constexpr size_t cMaxMidiFileBytes = size_t(32) << 20;

} // namespace plughost
