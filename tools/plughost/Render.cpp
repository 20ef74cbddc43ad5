#include "tools/plughost/Render.h"

#include "hostsdk/HostBundle.h"
#include "tools/plughost/Controls.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/MidiEvents.h"
#include "tools/plughost/Signal.h"
#include "tools/plughost/StateFile.h"
#include "tools/plughost/Transport.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace plughost {
namespace {

constexpr unsigned cBlockSeed = 0xb10c;
constexpr int cMaxRandomBlock = 2048;

uint32_t typeIdentifier(const std::string& text) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// A host control change at a frame.
struct ControlEvent {
    long long frame;
    int32_t control;
    int32_t value;
};

class Session {
public:
    Session(const std::string& bundlePath, const std::string& type) {
        if (!bundle.open(bundlePath))
            throw HostError("cannot load bundle " + bundlePath + ": " + bundle.getError());
        process = bundle.getModule()->CreateProcess(typeIdentifier(type), 0);
        if (!process)
            throw HostError("the bundle made no " + type +
                            " process: " + bundle.getModule()->GetLastError());
    }
    ~Session() {
        if (process)
            process->Release();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    hostsdk::HostBundle bundle;
    hostsdk::HostProcess* process = nullptr;
};

void check(hostsdk::HostProcess* process, int32_t result, const std::string& what) {
    if (result != 0)
        throw HostError(what + ": " + process->GetLastError());
}

class Progress {
public:
    explicit Progress(long long total) : total(total), shown(isatty(STDERR_FILENO) != 0) {}
    void update(long long done) {
        int percent = int(done * 100 / std::max(1LL, total));
        if (!shown || percent == last)
            return;
        last = percent;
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

double decibels(double level) {
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

void printChannel(const char* name, const std::vector<float>& samples) {
    double peak = 0.0, sum = 0.0;
    for (float v : samples) {
        peak = std::max(peak, double(std::fabs(v)));
        sum += double(v) * double(v);
    }
    double rms = samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
    std::fprintf(stderr, "%-6s peak %.6f (%.1f dBFS)  RMS %.6f (%.1f dBFS)\n", name, peak,
                 decibels(peak), rms, decibels(rms));
}

std::string programDirectory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, size_t(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

} // namespace

void render(const RenderOptions& options, const std::string& defaultBundle) {
    Signal signal;
    if (!makeBuiltInSignal(options.input, options.rate, options.length, options.tempo, signal))
        signal = readAudioFile(options.input);
    const int rate = signal.rate;
    std::vector<TimedMidiEvent> midi;
    if (options.program >= 0)
        midi = programChangeEvents(options.program);
    if (!options.midiFile.empty()) {
        std::vector<TimedMidiEvent> fromFile = readMidiFile(options.midiFile, rate);
        midi.insert(midi.end(), fromFile.begin(), fromFile.end());
    }

    Session session(options.bundle.empty() ? defaultBundle : options.bundle, options.type);
    hostsdk::HostProcess* process = session.process;
    Controls controls(process);
    check(process, process->SetSampleRate(rate), "the plug-in refused the sample rate");
    if (!options.stateIn.empty())
        restoreState(process, options.stateIn);
    for (const ControlSetting& setting : options.settings) {
        int32_t control = controls.findParameter(setting.name);
        check(process,
              process->SetControlValue(control, controls.controlValue(control, setting.value)),
              "cannot set " + setting.name);
    }
    std::vector<ControlEvent> events;
    for (const ControlSetting& setting : options.automation) {
        int32_t control = controls.findParameter(setting.name);
        events.push_back({std::llround(setting.seconds * rate), control,
                          controls.controlValue(control, setting.value)});
    }
    for (const BypassRange& range : options.bypass) {
        events.push_back({std::llround(range.from * rate), controls.bypassControl(),
                          controls.bypassValue(true)});
        events.push_back(
            {std::llround(range.to * rate), controls.bypassControl(), controls.bypassValue(false)});
    }
    std::stable_sort(
        events.begin(), events.end(),
        [](const ControlEvent& a, const ControlEvent& b) { return a.frame < b.frame; });

    hostsdk::EffectTypeInfo typeInfo{};
    for (int32_t i = 0; i < session.bundle.getModule()->GetNumEffectTypes(); ++i)
        if (session.bundle.getModule()->GetEffectTypeInfo(i, &typeInfo) == 0 &&
            typeInfo.typeID == typeIdentifier(options.type))
            break;
    const bool monoInput = typeInfo.inputStem == 0;

    const long long total = (long long)signal.frames() + std::llround(options.tail * rate);
    std::vector<float> input[2];
    if (monoInput) {
        // A mono insert hears both channels of the source.
        input[0].resize(size_t(total));
        for (size_t i = 0; i < signal.frames(); ++i)
            input[0][i] = (signal.channels[0][i] + signal.channels[1][i]) * 0.5f;
    } else {
        for (int c = 0; c < 2; ++c) {
            input[c] = std::move(signal.channels[c]);
            input[c].resize(size_t(total));
        }
    }
    std::vector<float> output[2] = {std::vector<float>(size_t(total)),
                                    std::vector<float>(size_t(total))};

    std::mt19937 random(cBlockSeed);
    std::uniform_int_distribution<int> randomBlock(1, cMaxRandomBlock);
    std::vector<SMIDIBufferedPacket> packets;
    packets.reserve(midi.size());
    for (const TimedMidiEvent& event : midi) {
        SMIDIBufferedPacket packet{};
        packet.fLength = event.length;
        std::copy_n(event.bytes, 3, packet.fData);
        packets.push_back(packet);
    }
    std::vector<SMIDIBufferedPacket> blockPackets;
    blockPackets.reserve(packets.size());

    Progress progress(total);
    std::chrono::steady_clock::duration busy{};
    size_t nextEvent = 0, nextMidi = 0;
    for (long long position = 0; position < total;) {
        while (nextEvent < events.size() && events[nextEvent].frame <= position) {
            const ControlEvent& event = events[nextEvent++];
            check(process, process->SetControlValue(event.control, event.value),
                  "automation failed");
        }
        long long frames = options.block > 0 ? options.block : randomBlock(random);
        frames = std::min(frames, total - position);
        // Automation and bypass land on their own frame.
        if (nextEvent < events.size())
            frames = std::min(frames, events[nextEvent].frame - position);
        blockPackets.clear();
        while (nextMidi < midi.size() && midi[nextMidi].frame < position + frames) {
            SMIDIBufferedPacket packet = packets[nextMidi];
            packet.fTime = uint32_t(std::max(0LL, midi[nextMidi].frame - position));
            blockPackets.push_back(packet);
            ++nextMidi;
        }
        hostsdk::TransportState transport = transportAt(
            position, rate, options.tempo, options.meterNumerator, options.meterDenominator);
        const float* in[2] = {input[0].data() + position,
                              monoInput ? nullptr : input[1].data() + position};
        float* out[2] = {output[0].data() + position, output[1].data() + position};
        auto start = std::chrono::steady_clock::now();
        int32_t result = process->Render(in, out, int32_t(frames), blockPackets.data(),
                                         int32_t(blockPackets.size()), &transport);
        busy += std::chrono::steady_clock::now() - start;
        if (result != 0) {
            progress.finish();
            throw HostError(std::string("rendering failed: ") + process->GetLastError());
        }
        position += frames;
        progress.update(position);
    }
    progress.finish();

    if (!options.stateOut.empty())
        saveState(process, options.stateOut);
    writeWavFile(options.output, rate, output[0], output[1]);

    double seconds = double(total) / rate;
    double busySeconds = std::chrono::duration<double>(busy).count();
    std::fprintf(stderr, "%s: %.3f s at %d Hz through %s\n", options.output.c_str(), seconds, rate,
                 options.type.c_str());
    printChannel("left", output[0]);
    printChannel("right", output[1]);
    std::fprintf(stderr, "speed  %.1f x real time\n",
                 busySeconds > 0.0 ? seconds / busySeconds : INFINITY);
}

std::string defaultBundlePath() {
    return programDirectory() + "/Duskvale.bundle";
}

} // namespace plughost
