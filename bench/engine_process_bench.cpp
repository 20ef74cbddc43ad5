// The delay engine's cost per host block: the whole plug-in through GenericPlugin::process, and a
// delay line alone in each read style.
#include "bench/BenchHome.h"
#include "dsp/WaveEnvironment.h"
#include "dsp/filters/DesignFilter.h"
#include "engine/DelayLine.h"
#include "engine/DuskvalePlugin.h"
#include "foundation/System.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A bundle with neutral characteristics in the temporary home, registered for the life of the
// process.
struct BenchBundle {
    BenchBundle() : path(benchHome() + "/Bench.bundle") {
        fs::create_directories(path + "/Contents/Resources");
        DesignFilter::Style neutral("", 1.0f);
        for (const char* name : {"Lumo", "Gentle", "Raw", "Tube", "Metal", "EasyGoing"})
            neutral.saveToFile(path + "/Contents/Resources/" + name + ".fil");
        registerModuleInstance(path.data());
    }
    ~BenchBundle() { registerModuleInstance(nullptr); }
    std::string path;
};

void useBenchBundle() {
    static BenchBundle instance;
}

void runPlugin(benchmark::State& state, bool filters, int readStyle) {
    useBenchBundle();
    DuskvalePlugin plugin;
    if (!filters) {
        plugin.filter1.enabled.setValue(0.0f, 0);
        plugin.filter2.enabled.setValue(0.0f, 0);
    }
    plugin.delayReadStyle.setValue(float(readStyle), 0);
    plugin.delayLeft.feedback.setValue(0.6f, 0);
    plugin.delayRight.crossFeedback.setValue(0.5f, 0);
    const int n = 256;
    std::vector<float> inL(n), inR(n), outL(n), outR(n);
    for (int i = 0; i < n; ++i)
        inL[size_t(i)] = inR[size_t(i)] = float(std::sin(0.05 * i));
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (auto _ : state) {
        plugin.process(in, 2, out, 2, n);
        benchmark::DoNotOptimize(outL.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PluginFiltersTape(benchmark::State& state) {
    runPlugin(state, true, 0);
}
void BM_PluginNoFiltersTape(benchmark::State& state) {
    runPlugin(state, false, 0);
}
void BM_PluginNoFiltersStretch(benchmark::State& state) {
    runPlugin(state, false, 1);
}

class ConstantTime : public wave::Source {
public:
    ConstantTime(wave::Environment* env, float ms) : Source(env, 0), ms(ms) {}
    void produce(wave::Block* block, int n, int) override {
        for (int i = 0; i < n; ++i)
            block->getData()[i] = ms;
        setConstant(true);
    }
    float ms;
};

void runDelayLine(benchmark::State& state, DelayLine::ReadType type) {
    wave::Environment env(256);
    DelayLine line(&env);
    ConstantTime time(&env, 350.0f);
    ConstantTime input(&env, 0.25f);
    line.delayTime.setController(&time);
    line.setInput(&input);
    line.readType = type;
    for (auto _ : state) {
        env.beginBlock();
        benchmark::DoNotOptimize(line.pull(256, wave::cNormalPull)->getData());
        env.endBlock(256);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

void BM_DelayLineTape(benchmark::State& state) {
    runDelayLine(state, DelayLine::ReadType::Tape);
}
void BM_DelayLineStretch(benchmark::State& state) {
    runDelayLine(state, DelayLine::ReadType::Stretch);
}

} // namespace

BENCHMARK(BM_PluginFiltersTape);
BENCHMARK(BM_PluginNoFiltersTape);
BENCHMARK(BM_PluginNoFiltersStretch);
BENCHMARK(BM_DelayLineTape);
BENCHMARK(BM_DelayLineStretch);
BENCHMARK_MAIN();
