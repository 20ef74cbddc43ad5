/*
 * Supplies the stereo input of a run, either computed or read from an audio file. openInput tries
 * the name as a built-in signal first and opens a file only when none matches, so a file called
 * "noise" has to be given as "./noise". A built-in signal derives its frames from a running
 * position and, for noise, a generator; rewind resets both, so a second pass repeats the first.
 * Its length is only reported: read keeps producing frames past it, and the caller does the
 * counting.
 */
#include "tools/plughost/InputSignal.h"

#include "tools/plughost/Controls.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/Options.h"

#include <cmath>
#include <numbers>

namespace plughost {
namespace {

// A fixed seed gives the same noise after each rewind, so renders can be compared.
constexpr unsigned cNoiseSeed = 0x5eed;
constexpr double cClickSeconds = 0.005;
constexpr double cClickHz = 2000.0;
constexpr double cClickLevel = 0.8;

// Whether `text` starts with `prefix`.
bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

enum class Kind { silence, impulse, sine, noise, clicks };

// makeBuiltInSignal sets the public field its kind needs after construction. For clicks,
// beatFrames must be nonzero before the first read, because click divides by it.
class BuiltInSignal : public InputSignal {
public:
    BuiltInSignal(Kind kind, int rate, long long frames)
        : kind(kind), sampleRate(rate), length(frames) {}

    int rate() const override { return sampleRate; }
    long long frames() const override { return length; }

    // The position carries over between calls, so the block sizes do not change the signal. Noise
    // draws left then right for each frame, which keeps its sequence independent of the blocks
    // too.
    void read(float* left, float* right, size_t count) override {
        for (size_t i = 0; i < count; ++i, ++position) {
            float l = 0.0f, r = 0.0f;
            switch (kind) {
            case Kind::silence:
                break;
            case Kind::impulse:
                l = r = position == impulseFrame ? 1.0f : 0.0f;
                break;
            case Kind::sine:
                // The phase comes from the absolute frame and not from a running sum, so rounding
                // errors do not pile up over a long signal.
                l = r =
                    float(std::sin(2.0 * std::numbers::pi * hz * double(position) / sampleRate));
                break;
            case Kind::noise:
                l = uniform(random);
                r = uniform(random);
                break;
            case Kind::clicks:
                l = r = click(position);
                break;
            }
            left[i] = l;
            right[i] = r;
        }
    }

    void rewind() override {
        position = 0;
        random.seed(cNoiseSeed);
        uniform.reset();
    }

    long long impulseFrame = 0;
    double hz = 0.0;
    double beatFrames = 0.0;

private:
    // At most one click sounds at a time: a click is far shorter than the shortest beat.
    float click(long long frame) const {
        long long clickFrames = (long long)(cClickSeconds * sampleRate);
        // Dividing gives the beat only roughly, because starts are rounded to whole frames. At 130
        // beats per minute and 44100 Hz, beat 4 falls at 81415.38 and starts at frame 81415, where
        // k is still 3; trying k + 1 finds it.
        long long k = (long long)(double(frame) / beatFrames);
        for (long long candidate : {k - 1, k, k + 1}) {
            long long start = std::llround(double(candidate) * beatFrames);
            if (candidate < 0 || frame < start || frame >= start + clickFrames)
                continue;
            double t = double(frame - start) / sampleRate;
            // The time constant is 1 ms, so the click has faded to about 0.7 % of its level when
            // it is cut off after 5 ms.
            double decay = std::exp(-t / (cClickSeconds / 5.0));
            // The quarter-cycle offset turns the sine into a cosine, so the click is at its peak
            // of 0.8 on the very frame of the beat.
            return float(cClickLevel * decay *
                         std::sin(2.0 * std::numbers::pi * cClickHz * t + 0.5 * std::numbers::pi));
        }
        return 0.0f;
    }

    Kind kind;
    int sampleRate;
    long long length;
    long long position = 0;
    std::mt19937 random{cNoiseSeed};
    std::uniform_real_distribution<float> uniform{-1.0f, 1.0f};
};

class FileSignal : public InputSignal {
public:
    explicit FileSignal(const std::string& path) : file(path) {}
    int rate() const override { return file.rate(); }
    long long frames() const override { return file.frames(); }
    void read(float* left, float* right, size_t count) override { file.read(left, right, count); }
    void rewind() override { file.rewind(); }

private:
    AudioFileReader file;
};

} // namespace

std::unique_ptr<InputSignal> makeBuiltInSignal(const std::string& name, int rate, double seconds,
                                               double tempo) {
    long long frames = std::llround(seconds * rate);
    std::unique_ptr<BuiltInSignal> signal;
    if (name == "silence") {
        signal = std::make_unique<BuiltInSignal>(Kind::silence, rate, frames);
    } else if (name == "impulse" || hasPrefix(name, "impulse:")) {
        double at = name == "impulse" ? 1.0 : parseNumber(name.substr(8), "impulse time");
        if (at < 0.0 || at * rate >= double(frames))
            throw HostError("impulse time " + std::to_string(at) +
                            " s lies outside the signal's length");
        signal = std::make_unique<BuiltInSignal>(Kind::impulse, rate, frames);
        signal->impulseFrame = std::llround(at * rate);
        // The check above compares unrounded times. In a one-second signal at 44100 Hz, 0.99999 s
        // is frame 44099.56, which passes but rounds to 44100, one past the end.
        if (signal->impulseFrame >= frames)
            signal->impulseFrame = frames - 1;
    } else if (hasPrefix(name, "sine:")) {
        double hz = parseNumber(name.substr(5), "sine frequency");
        // At exactly half the rate the samples would all land on zero crossings and give silence.
        if (hz <= 0.0 || hz >= rate / 2.0)
            throw HostError("sine frequency must lie between 0 and half the sample rate");
        signal = std::make_unique<BuiltInSignal>(Kind::sine, rate, frames);
        signal->hz = hz;
    } else if (name == "noise") {
        signal = std::make_unique<BuiltInSignal>(Kind::noise, rate, frames);
    } else if (name == "clicks") {
        signal = std::make_unique<BuiltInSignal>(Kind::clicks, rate, frames);
        // At 120 beats per minute and 44100 Hz this is 22050 frames; it stays fractional so that
        // later beats do not drift.
        signal->beatFrames = 60.0 / tempo * rate;
    }
    return signal;
}

std::unique_ptr<InputSignal> openInput(const RenderOptions& options, double builtInSeconds) {
    std::unique_ptr<InputSignal> signal =
        makeBuiltInSignal(options.input, options.rate, builtInSeconds, options.tempo);
    if (signal)
        return signal;
    // The file is opened before the options are refused, because the messages quote its own rate
    // and length.
    signal = std::make_unique<FileSignal>(options.input);
    // Silently ignored, they would leave the user believing the file was resampled or cut.
    const std::string file = "shapes built-in signals only: the audio file " + options.input;
    // A --rate equal to the file's own is accepted, whereas --length is refused even when it
    // matches.
    if (options.rateGiven && options.rate != signal->rate())
        throw UsageError("--rate " + file + " plays at its own " + std::to_string(signal->rate()) +
                         " Hz (plughost does not resample)");
    if (options.lengthGiven)
        throw UsageError("--length " + file + " plays for its own " +
                         formatNumber(double(signal->frames()) / signal->rate()) + " s");
    return signal;
}

} // namespace plughost
