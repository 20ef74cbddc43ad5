// The engine's own cost per host block: draining queued parameter changes, cutting slices at
// MIDI offsets and copying the slice outputs, around a graph that only passes its input through.
#include "bench/BenchHome.h"
#include "plugin/GenericPlugin.h"
#include "plugin/PropPluginParameter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Holds 64 integer parameters with one property each, and two channels whose output is their own
// host input. The parameters are created before initialize and the channels after it.
class PassThrough : public GenericPlugin {
public:
    PassThrough() : GenericPlugin(2) {
        for (int i = 0; i < 64; ++i) {
            parameters.push_back(std::make_unique<PropPluginParameter<int>>(this, "P"));
            parameters.back()->setLimits(0, 1000, 0);
            properties.push_back(std::make_unique<Property<int>>());
            parameters.back()->addProperty(properties.back().get());
        }
        initialize("Bench", 256);
        for (int i = 0; i < 2; ++i) {
            channels.push_back(std::make_unique<Channel>(this));
            channels.back()->setOutput(channels.back()->getHostInput());
        }
        updateParameters();
    }
    // The channels are cleared by hand because members are destroyed only after this body has run,
    // which would be later than finalize.
    ~PassThrough() override {
        channels.clear();
        finalize();
    }
    std::string getIdentifier() const override { return "BNCH"; }

    std::vector<std::unique_ptr<PropPluginParameter<int>>> parameters;
    std::vector<std::unique_ptr<Property<int>>> properties;
    std::vector<std::unique_ptr<Channel>> channels;
};

// Arguments: parameter changes per block, MIDI messages per block; 512 samples per block.
void BM_ProcessBlock(benchmark::State& state) {
    benchHome();
    PassThrough plugin;
    const int changes = int(state.range(0));
    const int messages = int(state.range(1));
    std::vector<float> in0(512, 0.5f), in1(512, -0.5f), out0(512), out1(512);
    float* inputs[] = {in0.data(), in1.data()};
    float* outputs[] = {out0.data(), out1.data()};
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Adding step gives a parameter a different value from the one it got in the block before,
        // and the modulo keeps it within the limits of 0 to 1000. With at most 64 changes no
        // parameter is set twice in a block.
        for (int i = 0; i < changes; ++i)
            plugin.parameters[size_t(i % 64)]->setValue(float((step + i) % 1000), 0);
        // Spreads the note-ons evenly inside the block, never at offset 0. Eight messages land at
        // 56, 113, 170 and so on up to 455, which divides the 512 samples into nine parts.
        for (int i = 0; i < messages; ++i)
            plugin.receiveMidiMessage({0x90, 60, 100, (i + 1) * 512 / (messages + 1)});
        plugin.process(inputs, 2, outputs, 2, 512);
        benchmark::DoNotOptimize(out1.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
// The {0, 0} run is the baseline: subtracting it from the others leaves the cost of the changes,
// of the messages, or of both together.
BENCHMARK(BM_ProcessBlock)->Args({0, 0})->Args({16, 0})->Args({64, 0})->Args({0, 8})->Args({64, 8});

} // namespace

BENCHMARK_MAIN();
