#pragma once

#include <string>
#include <vector>

namespace plughost {

// A stereo input signal at its sample rate.
struct Signal {
    int rate = 44100;
    std::vector<float> channels[2];
    size_t frames() const { return channels[0].size(); }
};

// A built-in signal ("impulse[:SECONDS]", "clicks", "sine:HZ", "noise", "silence") of
// `seconds` at `rate`; clicks follow the tempo. False when `name` names none. Throws HostError
// for a built-in signal with bad arguments.
bool makeBuiltInSignal(const std::string& name, int rate, double seconds, double tempo,
                       Signal& signal);

// An audio file; a mono file is heard on both channels, a file of more channels gives its
// first two. Throws HostError when it cannot be read.
Signal readAudioFile(const std::string& path);

// Interleaved 32-bit float WAV, written to a temporary file beside `path` and renamed over
// it, so a failed write leaves no file. Throws HostError.
void writeWavFile(const std::string& path, int rate, const std::vector<float>& left,
                  const std::vector<float>& right);

} // namespace plughost
