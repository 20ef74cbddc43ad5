// The delay engine's cost through GenericPlugin::process, in nanoseconds per stereo frame:
// settings a .. d (tests/support/EngineBenchSettings.h) at 44.1 and 96 kHz in host blocks of 64,
// 256 and 1024; e, a decaying tail timed block by block over a minute; f, sixteen instances side by
// side; g, a 256-sample block that carries a MIDI program change against one that does not, in
// nanoseconds per block; h, the engine at its limits (maximum feedback, every slot modulating, the
// filters off and on) over a minute of noise bursts, each second timed: a loop sliding into
// subnormal numbers shows up as a slow second long before it is audible.
//
// With --callgrind=SETTING (a .. f) the program instead runs that setting once for
// scripts/bench under valgrind --tool=callgrind, with collection toggled on GenericPlugin::process:
// it warms up, zeroes the counts and dumps them once per measured phase (a .. d: each rate and
// block, named as "a/44k/256"), printing "phase NAME FRAMES" for each dump.
#include "bench/BenchHome.h"
#include "dsp/graph/WaveEnvironment.h"
#include "engine/DuskvalePlugin.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "support/EngineBenchSettings.h"
#include "support/NeutralCharacteristics.h"
#include "support/Sandbox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <xmmintrin.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_ZERO_COUNTS() CALLGRIND_ZERO_STATS
#define BENCH_DUMP_COUNTS(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define BENCH_ZERO_COUNTS()
#define BENCH_DUMP_COUNTS(name)
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t cNoiseFrames = 1 << 16;
constexpr int cMidiPerBlock = 64;

// A bundle with neutral characteristics and an empty MIDI map in the temporary home, registered
// for the life of the process.
struct BenchBundle {
    BenchBundle() : bundle(benchHome() + "/Bench.bundle") {
        writeNeutralCharacteristics(bundle.resources());
        ControllerMapping().saveToFile(bundle.resource("MidiControllerMap.qmm"));
    }
    TemporaryBundle bundle;
};

void useBenchBundle() {
    static BenchBundle instance;
}

// One instance driven as the host does: sync, then process, block after block over looping noise.
class EngineRun {
public:
    EngineRun(char setting, float sampleRate, int blockSize)
        : plugin(std::make_unique<DuskvalePlugin>()), setting(setting), blockSize(blockSize),
          noiseL(engine_bench::noise(cNoiseFrames + size_t(blockSize), 1)),
          noiseR(engine_bench::noise(cNoiseFrames + size_t(blockSize), 2)), outL(size_t(blockSize)),
          outR(size_t(blockSize)), silence(size_t(blockSize), 0.0f) {
        plugin->getEnvironment()->setSampleRate(sampleRate);
        engine_bench::applySetting(*plugin, setting);
    }

    void block(bool silent = false) {
        if (setting == 'd')
            engine_bench::queueMidiStream(*plugin, blockSize, cMidiPerBlock, midiStep);
        float* in[2] = {noiseL.data() + position, noiseR.data() + position};
        float* out[2] = {outL.data(), outR.data()};
        if (silent)
            in[0] = in[1] = silence.data();
        plugin->sync(120.0f, beat);
        plugin->process(in, 2, out, 2, blockSize);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        position = (position + size_t(blockSize)) % cNoiseFrames;
        beat += float(blockSize) / plugin->getEnvironment()->getSampleRate() * 2.0f;
    }

    void run(double seconds) {
        int blocks = int(seconds * plugin->getEnvironment()->getSampleRate() / blockSize) + 1;
        for (int i = 0; i < blocks; ++i)
            block();
    }

    DuskvalePlugin& operator*() { return *plugin; }
    int getBlockSize() const { return blockSize; }

private:
    std::unique_ptr<DuskvalePlugin> plugin;
    char setting;
    int blockSize;
    std::vector<float> noiseL, noiseR, outL, outR, silence;
    size_t position = 0;
    float beat = 0.0f;
    uint32_t midiStep = 0;
};

void reportFrameTime(benchmark::State& state, double frames) {
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// a .. d: one instance, steady state after a second of warm-up.
void runSetting(benchmark::State& state, char setting, float rate, int blockSize) {
    useBenchBundle();
    EngineRun run(setting, rate, blockSize);
    run.run(1.0);
    for (auto _ : state)
        run.block();
    reportFrameTime(state, double(state.iterations()) * blockSize);
}

// e: a second of noise, then silence, around a loop of gain 0.9 with the filters off and a short
// delay, so that the tail decays through the denormal range within the minute. The thread starts
// without flush-to-zero, as a host's may: only what the render call sets counts.
struct TailRun {
    explicit TailRun(int blockSize) : run('a', 44100.0f, blockSize) {
        DuskvalePlugin& p = *run;
        engine_bench::set(p.filter1.enabled, 0.0f);
        engine_bench::set(p.filter2.enabled, 0.0f);
        engine_bench::set(p.delayLeft.delayTime, 0.01f);
        engine_bench::set(p.delayRight.delayTime, 0.012f);
        float position = engine_bench::feedbackPosition(p, 0.9f);
        engine_bench::set(p.delayLeft.feedback, position);
        engine_bench::set(p.delayRight.feedback, position);
        _mm_setcsr(0x1F80);
    }
    int blocksPerSecond() const { return 44100 / run.getBlockSize(); }
    EngineRun run;
};

void BM_Tail(benchmark::State& state) {
    useBenchBundle();
    const int blockSize = 256;
    double signalNs = 0.0, tailNs = 0.0, worstSecond = 0.0;
    int64_t signalBlocks = 0, tailBlocks = 0;
    for (auto _ : state) {
        TailRun tail(blockSize);
        int perSecond = tail.blocksPerSecond();
        double secondNs = 0.0, iterationNs = 0.0;
        for (int b = 0; b < 60 * perSecond; ++b) {
            bool silent = b >= perSecond;
            auto start = Clock::now();
            tail.run.block(silent);
            double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            (silent ? tailNs : signalNs) += ns;
            ++(silent ? tailBlocks : signalBlocks);
            secondNs += ns;
            iterationNs += ns;
            if ((b + 1) % perSecond == 0) {
                if (silent)
                    worstSecond = std::max(worstSecond, secondNs / perSecond);
                secondNs = 0.0;
            }
        }
        state.SetIterationTime(iterationNs * 1e-9);
    }
    _mm_setcsr(0x1F80);
    double signalBlock = signalNs / double(signalBlocks);
    state.counters["signal_ns_per_frame"] = signalBlock / blockSize;
    state.counters["tail_ns_per_frame"] = tailNs / double(tailBlocks) / blockSize;
    state.counters["tail_ratio"] = tailNs / double(tailBlocks) / signalBlock;
    state.counters["worst_second_ratio"] = worstSecond / signalBlock;
}

// f: sixteen instances of setting b, each rendering the same host block in turn, against one
// instance alone; measured alternately so both see the same machine.
void BM_SixteenInstances(benchmark::State& state) {
    useBenchBundle();
    const int blockSize = 256;
    EngineRun one('b', 44100.0f, blockSize);
    std::vector<std::unique_ptr<EngineRun>> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(std::make_unique<EngineRun>('b', 44100.0f, blockSize));
    one.run(1.0);
    for (auto& r : sixteen)
        r->run(1.0);
    const int rounds = 32;
    double oneNs = 0.0, sixteenNs = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            one.block();
        auto middle = Clock::now();
        for (int i = 0; i < rounds; ++i)
            for (auto& r : sixteen)
                r->block();
        auto end = Clock::now();
        oneNs += std::chrono::duration<double, std::nano>(middle - start).count();
        sixteenNs += std::chrono::duration<double, std::nano>(end - middle).count();
    }
    double frames = double(state.iterations()) * rounds * blockSize;
    state.counters["one_ns_per_frame"] = oneNs / frames;
    state.counters["sixteen_ns_per_frame"] = sixteenNs / frames;
    state.counters["ratio"] = sixteenNs / oneNs;
}

// The calling thread's CPU time in ns: unlike the wall clock, it does not count the time the
// thread waits for a core on a busy machine.
double threadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// g: two presets of setting b that differ in the filter frequency, so each program change really
// changes values; blocks with and without a change, measured alternately in thread CPU time.
void BM_ProgramChange(benchmark::State& state) {
    useBenchBundle();
    const int blockSize = 256;
    EngineRun run('b', 44100.0f, blockSize);
    DuskvalePlugin& plugin = *run;
    const std::string root = GenericPlugin::sPresetManager->getPath();
    fs::create_directories(root);
    for (float freq : {0.4f, 0.6f}) {
        engine_bench::set(plugin.filter1.freq, freq);
        Preset preset(root + "Bench " + std::to_string(int(freq * 10)) + ".qmp");
        plugin.getParameters().savePreset(&preset, GenericPlugin::sPresetFileVersion);
    }
    GenericPlugin::sPresetManager->initialize(root);
    run.run(1.0);
    const int rounds = 32;
    double plainNs = 0.0, changeNs = 0.0;
    uint8_t program = 0;
    for (auto _ : state) {
        double start = threadNs();
        for (int i = 0; i < rounds; ++i)
            run.block();
        double middle = threadNs();
        for (int i = 0; i < rounds; ++i) {
            plugin.receiveMidiMessage({0xC0, program, 0, 100});
            program ^= 1;
            run.block();
        }
        plainNs += middle - start;
        changeNs += threadNs() - middle;
    }
    double blocks = double(state.iterations()) * rounds;
    state.counters["plain_ns_per_block"] = plainNs / blocks;
    state.counters["program_change_ns_per_block"] = changeNs / blocks;
    state.counters["ratio"] = changeNs / plainNs;
}

// h: the long run of tests/engine (engine_bench::applyLimits and LongRunInput), a minute per
// iteration, each second timed in thread CPU time; the slowest second against the median.
void BM_Limits(benchmark::State& state, bool filtersOn) {
    useBenchBundle();
    const float rate = 44100.0f;
    const int blockSize = 256;
    std::vector<float> outL(static_cast<size_t>(blockSize)), outR(outL.size());
    std::vector<double> seconds;
    for (auto _ : state) {
        DuskvalePlugin plugin;
        plugin.getEnvironment()->setSampleRate(rate);
        engine_bench::applyLimits(plugin, filtersOn);
        engine_bench::LongRunInput input(rate, blockSize);
        double secondNs = 0.0, iterationNs = 0.0;
        for (long b = 0; b < 60 * input.blocksPerSecond; ++b) {
            input.next();
            float* out[2] = {outL.data(), outR.data()};
            const double start = threadNs();
            plugin.process(input.channels(), 2, out, 2, blockSize);
            const double ns = threadNs() - start;
            benchmark::DoNotOptimize(outL.data());
            secondNs += ns;
            iterationNs += ns;
            if ((b + 1) % input.blocksPerSecond == 0) {
                seconds.push_back(secondNs);
                secondNs = 0.0;
            }
        }
        state.SetIterationTime(iterationNs * 1e-9);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    state.counters["median_second_ns_per_frame"] = median / double(rate);
    state.counters["slowest_second_ns_per_frame"] = seconds.back() / double(rate);
    state.counters["slowest_second_ratio"] = seconds.back() / median;
}

void registerBenchmarks() {
    for (char setting : {'a', 'b', 'c', 'd'})
        for (int rate : {44100, 96000})
            for (int block : {64, 256, 1024}) {
                std::string name = std::string("engine/") + setting + "/" +
                                   std::to_string(rate / 1000) + "k/" + std::to_string(block);
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
                    runSetting(s, setting, float(rate), block);
                });
            }
    benchmark::RegisterBenchmark("engine/e/tail/44k/256", BM_Tail)->Iterations(3)->UseManualTime();
    benchmark::RegisterBenchmark("engine/f/sixteen/44k/256", BM_SixteenInstances);
    benchmark::RegisterBenchmark("engine/g/program/44k/256", BM_ProgramChange);
    for (bool filtersOn : {false, true})
        benchmark::RegisterBenchmark(filtersOn ? "engine/h/limits/filters-on/44k/256"
                                               : "engine/h/limits/filters-off/44k/256",
                                     [=](benchmark::State& s) { BM_Limits(s, filtersOn); })
            ->Iterations(2)
            ->UseManualTime();
}

// --- the callgrind runs -------------------------------------------------------------------------

void measurePhase(const char* name, long frames) {
    BENCH_DUMP_COUNTS(name);
    std::printf("phase %s %ld\n", name, frames);
    std::fflush(stdout);
}

int runCallgrind(char setting) {
    useBenchBundle();
    const double seconds = 0.5;
    if (setting >= 'a' && setting <= 'd') {
        for (int rate : {44100, 96000})
            for (int block : {64, 256, 1024}) {
                EngineRun run(setting, float(rate), block);
                run.run(0.5);
                BENCH_ZERO_COUNTS();
                int blocks = int(seconds * rate / block);
                for (int i = 0; i < blocks; ++i)
                    run.block();
                measurePhase((std::string(1, setting) + "/" + std::to_string(rate / 1000) + "k/" +
                              std::to_string(block))
                                 .c_str(),
                             long(blocks) * block);
            }
        return 0;
    }
    if (setting == 'e') {
        TailRun tail(256);
        int perSecond = tail.blocksPerSecond();
        BENCH_ZERO_COUNTS();
        for (int b = 0; b < perSecond; ++b)
            tail.run.block();
        measurePhase("e/signal", long(perSecond) * 256);
        for (int b = perSecond; b < 60 * perSecond; ++b)
            tail.run.block(true);
        measurePhase("e/tail", long(59 * perSecond) * 256);
        return 0;
    }
    if (setting == 'f') {
        std::vector<std::unique_ptr<EngineRun>> sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen.push_back(std::make_unique<EngineRun>('b', 44100.0f, 256));
        for (auto& r : sixteen)
            r->run(0.5);
        BENCH_ZERO_COUNTS();
        int blocks = int(seconds * 44100.0 / 256);
        for (int i = 0; i < blocks; ++i)
            for (auto& r : sixteen)
                r->block();
        measurePhase("f/16", long(blocks) * 256 * 16); // per instance frame
        return 0;
    }
    std::fprintf(stderr, "unknown setting '%c' (a .. f)\n", setting);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--callgrind=", 12) == 0)
            return runCallgrind(argv[i][12]);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
