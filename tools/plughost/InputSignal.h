#pragma once

#include "tools/plughost/readers/AudioFile.h"

#include <memory>
#include <random>
#include <string>

namespace plughost {

struct RenderOptions;

// A stereo input signal, delivered a block at a time in order.
class InputSignal {
public:
    virtual ~InputSignal() = default;
    virtual int rate() const = 0;
    virtual long long frames() const = 0;
    // The next `count` frames (at most AudioFileReader::cMaxReadFrames); throws HostError.
    virtual void read(float* left, float* right, size_t count) = 0;
    // Starts again from the first frame, as it began; throws HostError.
    virtual void rewind() = 0;
};

// A built-in signal ("impulse[:SECONDS]", "clicks", "sine:HZ", "noise", "silence") of
// `seconds` at `rate`; clicks follow the tempo. Null when `name` names none. Throws HostError
// for a built-in signal with bad arguments.
std::unique_ptr<InputSignal> makeBuiltInSignal(const std::string& name, int rate, double seconds,
                                               double tempo);

// The options' input: a built-in signal of `builtInSeconds` at the options' rate, or an audio
// file, checked as AudioFileReader checks it, which --rate and --length cannot change (they are
// refused with it). Throws HostError.
std::unique_ptr<InputSignal> openInput(const RenderOptions& options, double builtInSeconds);

} // namespace plughost
