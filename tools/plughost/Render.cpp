/*
 * Renders an input signal through a plug-in process, block by block, into a WAV file and, if asked
 * for, a state file. Everything that can be refused early (shared outputs, length, event times) is
 * settled before the outputs are created. Each pass of the loop applies the control changes that
 * are due, picks a block length that stops at the next one, gathers MIDI and input for that block,
 * renders, writes and measures. The outputs take their names only after both are finished, and the
 * summary goes to standard error last.
 */
#include "tools/plughost/Render.h"

#include "hostsdk/host/HostBundle.h"
#include "tools/plughost/Controls.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/InputSignal.h"
#include "tools/plughost/OutputFile.h"
#include "tools/plughost/OutputSet.h"
#include "tools/plughost/Session.h"
#include "tools/plughost/Transport.h"
#include "tools/plughost/readers/MidiFile.h"
#include "tools/plughost/readers/TerminalText.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace plughost {
namespace {

// A fixed seed makes random block lengths repeat from run to run, so a failure that depends on
// them can be reproduced.
constexpr unsigned cBlockSeed = 0xb10c;
constexpr int cMaxRandomBlock = 2048;

// A host control change at a frame.
struct ControlEvent {
    // Counted from the start of the render, tail included; the value is already converted to the
    // plug-in's own control value.
    long long frame;
    int32_t control;
    int32_t value;
};

// A progress bar that draws only when standard error is a terminal, so redirected logs stay free
// of it.
class Progress {
public:
    explicit Progress(long long total) : total(total), shown(isatty(STDERR_FILENO) != 0) {}
    void update(long long done) {
        // The lower bound of 1 keeps an empty render from dividing by zero. Redrawing only when
        // the percentage changes limits the terminal output, however small the blocks are.
        int percent = int(done * 100 / std::max(1LL, total));
        if (!shown || percent == last)
            return;
        last = percent;
        // The bar is 40 columns wide: 50 percent gives 20 signs and 20 spaces.
        int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled,
                     "========================================", 40 - filled, "", percent);
        std::fflush(stderr);
    }
    void finish() {
        if (shown)
            std::fprintf(stderr, "\r%*s\r", 48, "");
    }

private:
    long long total;
    bool shown;
    int last = -1;
};

// Full scale is 1.0, so 0.5 gives about -6.0; silence gives minus infinity rather than a logarithm
// of zero.
double decibels(double level) {
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

// Peak and RMS of one output channel, gathered block by block. Non-finite samples are counted
// apart: a NaN would pass unseen through the peak, and either would make the figures meaningless.
struct Level {
    double peak = 0.0;
    double sum = 0.0;
    long long nonFinite = 0;
    long long firstNonFinite = -1;
    void add(const float* samples, size_t count, long long position) {
        for (size_t i = 0; i < count; ++i) {
            if (!std::isfinite(samples[i])) {
                // The count before the increment is 0 only once, so the position kept is that of
                // the first bad sample.
                if (nonFinite++ == 0)
                    firstNonFinite = position + (long long)i;
                continue;
            }
            peak = std::max(peak, double(std::fabs(samples[i])));
            sum += double(samples[i]) * double(samples[i]);
        }
    }
    void print(const char* name, long long frames, int rate) const {
        if (nonFinite > 0) {
            std::fprintf(stderr,
                         "%-6s %lld of %lld samples are not finite (NaN or infinite), the first "
                         "at %.6f s\n",
                         name, nonFinite, frames, double(firstNonFinite) / rate);
            return;
        }
        // No sample was skipped when this is reached, so the sum covers all the frames, the silent
        // tail included.
        double rms = frames > 0 ? std::sqrt(sum / double(frames)) : 0.0;
        std::fprintf(stderr, "%-6s peak %.6f (%.1f dBFS)  RMS %.6f (%.1f dBFS)\n", name, peak,
                     decibels(peak), rms, decibels(rms));
    }
};

// The frame of a time given on the command line, which must lie within the render: a time
// beyond it would silently do nothing.
long long frameWithin(double seconds, int rate, long long total, bool endAllowed,
                      const std::string& what) {
    // 2.5 s at 48000 Hz is frame 120000. In a render of exactly 120000 frames that is refused as a
    // start, since no frame would follow it, but accepted as an end.
    double frame = std::round(seconds * rate);
    if (frame > double(total) || (!endAllowed && frame >= double(total)))
        throw HostError(what + " " + formatNumber(seconds) +
                        " s lies beyond the end of the render (" +
                        formatNumber(double(total) / rate) + " s of input and tail)");
    return (long long)frame;
}

std::string programDirectory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    // readlink adds no terminating zero, so the length it returned has to bound the string.
    std::string exe(path, size_t(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

} // namespace

void render(const RenderOptions& options, const std::string& defaultBundle) {
    // Has to come before the outputs are opened.
    refuseSharedOutputs({{"OUTPUT", options.output}, {"--state-out", options.stateOut}});
    std::unique_ptr<InputSignal> signal = openInput(options, options.length);
    const int rate = signal->rate();
    const long long inputFrames = signal->frames();
    const long long total = inputFrames + std::llround(options.tail * rate);
    if (double(total) > cMaxRenderSeconds * rate)
        throw HostError("the render would last " + formatNumber(double(total) / rate) +
                        " s of input and tail; plughost renders at most one hour (3600 s)");

    const std::string bundlePath = options.bundle.empty() ? defaultBundle : options.bundle;
    std::vector<TimedMidiEvent> midi;
    if (!options.midiFile.empty())
        midi = readMidiFile(options.midiFile, rate, total);

    // The session owns the process and releases it when destroyed; the pointer below is borrowed
    // and must not outlive it.
    std::unique_ptr<Session> session = openSession(options, bundlePath, rate);
    hostsdk::HostProcess* process = session->process;
    Controls controls(process);

    // Two input and two output channels, reused for each block. A block has to fit in
    // cMaxReadFrames, which bounds options.block as well as cMaxRandomBlock.
    std::vector<float> buffers[4];
    for (std::vector<float>& buffer : buffers)
        buffer.assign(AudioFileReader::cMaxReadFrames, 0.0f);
    float* in[2] = {buffers[0].data(), buffers[1].data()};
    float* out[2] = {buffers[2].data(), buffers[3].data()};
    std::vector<SMIDIBufferedPacket> blockPackets;

    std::vector<ControlEvent> events;
    for (const ControlSetting& setting : options.automation) {
        int32_t control = controls.findParameter(setting.name);
        events.push_back({frameWithin(setting.seconds, rate, total, false, "--automate time"),
                          control, controls.controlValue(control, setting.value)});
    }
    for (const BypassRange& range : options.bypass) {
        events.push_back({frameWithin(range.from, rate, total, false, "--bypass start"),
                          controls.bypassControl(), controls.bypassValue(true)});
        events.push_back({frameWithin(range.to, rate, total, true, "--bypass end"),
                          controls.bypassControl(), controls.bypassValue(false)});
    }
    // Stable, so that changes on the same frame keep the order in which they were added,
    // automation before bypass, and the last one wins.
    std::stable_sort(
        events.begin(), events.end(),
        [](const ControlEvent& a, const ControlEvent& b) { return a.frame < b.frame; });

    const bool monoInput = session->monoInput();

    // Both outputs are checked before the first frame: one that can never be written fails the run
    // before it renders.
    WavWriter wav(options.output, rate);
    OutputSet outputs;
    // The audio file is included first and so renamed first; if the state file then cannot be
    // renamed, the audio file is withdrawn. The set only points to it, while the writer keeps
    // ownership.
    outputs.include(wav.output());
    OutputFile* state = addStateFile(outputs, options.stateOut);
    Level levels[2];
    std::mt19937 random(cBlockSeed);
    std::uniform_int_distribution<int> randomBlock(1, cMaxRandomBlock);
    Progress progress(total);
    std::chrono::steady_clock::duration busy{};
    size_t nextEvent = 0, nextMidi = 0;
    for (long long position = 0; position < total;) {
        // Applies everything due by now. Afterwards the next event lies strictly ahead, so the
        // shortening below leaves at least one frame and the loop moves on.
        while (nextEvent < events.size() && events[nextEvent].frame <= position) {
            const ControlEvent& event = events[nextEvent++];
            check(process, process->SetControlValue(event.control, event.value),
                  "automation failed");
        }
        long long frames = options.block > 0 ? options.block : randomBlock(random);
        // At position 1000 with blocks of 512 and an event at frame 1200, the block shrinks to 200
        // frames.
        frames = std::min(frames, total - position);
        // Automation and bypass land on their own frame.
        if (nextEvent < events.size())
            frames = std::min(frames, events[nextEvent].frame - position);
        // MIDI does not split a block: each packet carries its offset from the block's start, so
        // an event at frame 1010 in a block from 1000 gets 10.
        blockPackets.clear();
        while (nextMidi < midi.size() && midi[nextMidi].frame < position + frames)
            blockPackets.push_back(packetOf(midi[nextMidi++], position));

        // The input, then silence for the tail.
        size_t count = size_t(frames);
        // With 1000 input frames, a block of 256 at position 900 takes 100 from the input and 156
        // of silence; past the input it takes none.
        size_t fromInput = size_t(std::clamp(inputFrames - position, 0LL, frames));
        if (fromInput > 0)
            signal->read(in[0], in[1], fromInput);
        // The buffers still hold the previous block, which would otherwise sound again in the
        // tail.
        std::fill(in[0] + fromInput, in[0] + count, 0.0f);
        std::fill(in[1] + fromInput, in[1] + count, 0.0f);
        if (monoInput) // a mono insert hears both channels of the source
            for (size_t i = 0; i < fromInput; ++i)
                in[0][i] = (in[0][i] + in[1][i]) * 0.5f;

        hostsdk::TransportState transport = transportAt(
            position, rate, options.tempo, options.meterNumerator, options.meterDenominator);
        const float* input[2] = {in[0], monoInput ? nullptr : in[1]};
        // Only the plug-in's own work is timed; reading, writing and measuring stay out of the
        // speed figure.
        auto start = std::chrono::steady_clock::now();
        int32_t result = process->Render(input, out, int32_t(frames), blockPackets.data(),
                                         int32_t(blockPackets.size()), &transport);
        busy += std::chrono::steady_clock::now() - start;
        if (result != 0) {
            // Clears the bar first, so that the error does not land on the same terminal line.
            progress.finish();
            throw HostError(std::string("rendering failed: ") + process->GetLastError());
        }
        wav.write(out[0], out[1], count);
        levels[0].add(out[0], count, position);
        levels[1].add(out[1], count, position);
        position += frames;
        progress.update(position);
    }
    progress.finish();

    // Both files are complete before either takes its name; a failure leaves neither.
    wav.finish();
    // Saved after the last block, so the state includes what the automation changed during the
    // render.
    writeStateFile(state, process);
    outputs.commit();

    double seconds = double(total) / rate;
    double busySeconds = std::chrono::duration<double>(busy).count();
    std::fprintf(stderr, "%s: %.3f s at %d Hz through %s\n", printable(options.output).c_str(),
                 seconds, rate, options.type.c_str());
    if (total == 0) // an empty input without a tail: nothing was measured
        return;
    levels[0].print("left", total, rate);
    levels[1].print("right", total, rate);
    // Ten seconds of audio rendered in half a second print as 20.0.
    if (busySeconds > 0.0)
        std::fprintf(stderr, "speed  %.1f x real time\n", seconds / busySeconds);
}

std::string defaultBundlePath() {
    return programDirectory() + "/Duskvale.bundle";
}

} // namespace plughost
