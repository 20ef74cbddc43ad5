/*
 * Measures what it costs to render modulation signals in slices of 256 samples, for an LFO, an
 * envelope and a four-input mixer. Each benchmark builds its nodes on a wave::Environment of its
 * own and pulls one slice per iteration between beginBlock and endBlock. Restarts, gain changes
 * and input buffers are set before beginBlock, inside the timed loop. Items are samples, so the
 * rates can be compared with each other.
 */
#include "dsp/graph/WaveNodes.h"
#include "dsp/modulation/EnvelopeGenerator.h"
#include "dsp/modulation/Mixer.h"
#include "dsp/modulation/ModulationGenerator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One 256-sample slice of an LFO at 5 Hz in each wave form (argument: the wave form).
void BM_LfoSlice(benchmark::State& state) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    // The argument is cast straight to the enum, so the DenseRange below has to follow the enum's
    // values.
    lfo.waveForm = ModulationGenerator::WaveForm(state.range(0));
    lfo.rate.getParameter() = 5.0f;
    for (auto _ : state) {
        env.beginBlock();
        benchmark::DoNotOptimize(lfo.pull(256, wave::cNormalPull));
        env.endBlock(256);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_LfoSlice)->DenseRange(0, 4);

// An envelope restarted every 64 slices, so that every stage is rendered in turn.
void BM_EnvelopeSlice(benchmark::State& state) {
    wave::Environment env(256);
    EnvelopeGenerator envelope(&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted);
    envelope.attack.getParameter() = 0.05f;
    envelope.decay.getParameter() = 0.1f;
    envelope.sustain.getParameter() = 0.5f;
    envelope.release.getParameter() = 0.1f;
    int slice = 0;
    for (auto _ : state) {
        // In each cycle of 64 slices the envelope starts at slice 0 and is finished at slice 40.
        // That leaves 40 * 256 = 10240 samples before the release and 6144 after it.
        if (slice % 64 == 0)
            envelope.start();
        if (slice % 64 == 40)
            envelope.finish();
        ++slice;
        env.beginBlock();
        benchmark::DoNotOptimize(envelope.pull(256, wave::cNormalPull));
        env.endBlock(256);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_EnvelopeSlice);

// A mode-0 mixer of four inputs at gains 0.5 (constant) or ramping.
void BM_MixerSum(benchmark::State& state) {
    wave::Environment env(256);
    // Declared before the mixer, which keeps raw pointers to these inputs, so they are destroyed
    // after it.
    std::vector<std::unique_ptr<wave::Input>> inputs;
    // Static storage starts out zeroed, so all four inputs read silence from the same buffer.
    static float host[256];
    Mixer mixer(&env, 4);
    for (int i = 0; i < 4; ++i) {
        inputs.push_back(std::make_unique<wave::Input>(&env));
        mixer.getInput(i)->input = inputs.back().get();
        mixer.getInput(i)->gain.getParameter() = 0.5f;
    }
    const bool ramping = state.range(0) != 0;
    int slice = 0;
    for (auto _ : state) {
        // A new ramp on the first input begins every 8 slices: towards 0.7 at slice 0, 0.2 at
        // slice 8, 0.7 again at slice 16.
        if (ramping && slice % 8 == 0)
            mixer.getInput(0)->gain.getParameter().setInterpolated(slice % 16 ? 0.2f : 0.7f, 20.0f);
        ++slice;
        for (auto& input : inputs)
            input->setInputBuffer(host, 256);
        env.beginBlock();
        benchmark::DoNotOptimize(mixer.pull(256, wave::cNormalPull));
        env.endBlock(256);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MixerSum)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
