/*
 * Makes stereo input in memory, either synthesised from a signal's name or decoded from a sound
 * file, and writes stereo results as WAV. Both sources fill the same struct with two channels of
 * equal length, so its user need not know which one was taken. An unknown signal name is only a
 * false return, which lets a caller try something else, while ranges refused here and failed I/O
 * throw HostError. Open libsndfile handles sit in a closing unique_ptr, so a throw releases them
 * too.
 */
#include "tools/plughost/Signal.h"

#include "tools/plughost/HostError.h"
#include "tools/plughost/Options.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>

namespace plughost {
namespace {

constexpr unsigned cNoiseSeed = 0x5eed;
constexpr double cClickSeconds = 0.005;
constexpr double cClickHz = 2000.0;
constexpr double cClickLevel = 0.8;
// Divided by the channel count before use, so it caps interleaved samples: a stereo file may have
// 1073741824 frames, and the product that sizes the buffer cannot overflow.
constexpr sf_count_t cMaxFileFrames = sf_count_t(1) << 31;

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, FileCloser>;

// Whether `text` starts with `prefix`.
bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

void fillBoth(Signal& signal, size_t frames) {
    signal.channels[0].assign(frames, 0.0f);
    signal.channels[1].assign(frames, 0.0f);
}

} // namespace

// The rate is set before the name is examined, so a false return leaves it changed but the
// channels as they were.
bool makeBuiltInSignal(const std::string& name, int rate, double seconds, double tempo,
                       Signal& signal) {
    size_t frames = size_t(std::llround(seconds * rate));
    signal.rate = rate;
    if (name == "silence") {
        fillBoth(signal, frames);
    } else if (name == "impulse" || hasPrefix(name, "impulse:")) {
        double at = name == "impulse" ? 1.0 : parseNumber(name.substr(8), "impulse time");
        long long index = std::llround(at * rate);
        // The index must name an existing frame: with 1 second at 48000 Hz, the default impulse
        // falls on index 48000 of 48000 frames and is refused.
        if (at < 0.0 || index >= (long long)frames)
            throw HostError("impulse time " + std::to_string(at) +
                            " s lies outside the signal's length");
        fillBoth(signal, frames);
        signal.channels[0][size_t(index)] = signal.channels[1][size_t(index)] = 1.0f;
    } else if (hasPrefix(name, "sine:")) {
        double hz = parseNumber(name.substr(5), "sine frequency");
        if (hz <= 0.0 || hz >= rate / 2.0)
            throw HostError("sine frequency must lie between 0 and half the sample rate");
        fillBoth(signal, frames);
        for (size_t i = 0; i < frames; ++i)
            signal.channels[0][i] = signal.channels[1][i] =
                float(std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    } else if (name == "noise") {
        fillBoth(signal, frames);
        std::mt19937 random(cNoiseSeed);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (size_t i = 0; i < frames; ++i) {
            // Left and right take alternate draws from one generator, so the channels differ while
            // a rerun repeats both.
            signal.channels[0][i] = uniform(random);
            signal.channels[1][i] = uniform(random);
        }
    } else if (name == "clicks") {
        fillBoth(signal, frames);
        double beat = 60.0 / tempo * rate;
        size_t clickFrames = size_t(cClickSeconds * rate);
        for (long long k = 0;; ++k) {
            // Each start is rounded from k itself, so errors do not add up: at 44100 Hz and 130
            // BPM a beat is 20353.85 frames, and k = 10 gives 203538, not 203540.
            size_t start = size_t(std::llround(double(k) * beat));
            if (start >= frames)
                break;
            for (size_t i = 0; i < clickFrames && start + i < frames; ++i) {
                double t = double(i) / rate;
                double decay = std::exp(-t / (cClickSeconds / 5.0));
                // The half-pi phase starts the sine at its peak, so a click's first frame is
                // already 0.8; the 1 ms decay constant leaves under 1% of that after 5 ms.
                float v =
                    float(cClickLevel * decay *
                          std::sin(2.0 * std::numbers::pi * cClickHz * t + 0.5 * std::numbers::pi));
                signal.channels[0][start + i] = signal.channels[1][start + i] = v;
            }
        }
    } else {
        return false;
    }
    return true;
}

Signal readAudioFile(const std::string& path) {
    SF_INFO info{};
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
        throw HostError("cannot read audio file " + path + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 ||
        info.frames > cMaxFileFrames / info.channels)
        throw HostError("audio file " + path + " has no usable audio");
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    sf_count_t got = sf_readf_float(file.get(), interleaved.data(), info.frames);
    if (got < 0)
        throw HostError("cannot read audio file " + path);
    Signal signal;
    signal.rate = info.samplerate;
    // The count decoded, not the one in the header, sets the signal's length.
    size_t frames = size_t(got);
    fillBoth(signal, frames);
    size_t stride = size_t(info.channels);
    for (size_t i = 0; i < frames; ++i) {
        signal.channels[0][i] = interleaved[i * stride];
        signal.channels[1][i] = interleaved[i * stride + (stride > 1 ? 1 : 0)];
    }
    return signal;
}

// The left channel sets the frame count, so the right must hold at least as many samples.
void writeWavFile(const std::string& path, int rate, const std::vector<float>& left,
                  const std::vector<float>& right) {
    std::string temporary = path + ".plughost-part";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SoundFile file(sf_open(temporary.c_str(), SFM_WRITE, &info));
    if (!file)
        throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
    std::vector<float> interleaved(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    bool written = sf_writef_float(file.get(), interleaved.data(), sf_count_t(left.size())) ==
                   sf_count_t(left.size());
    // Closing completes the WAV header, so it must come before the rename.
    file.reset();
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw HostError("cannot write " + path);
    }
}

} // namespace plughost
