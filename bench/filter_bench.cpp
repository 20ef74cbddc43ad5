// The product's filter path through the graph: four filters on one shared unit (one four-lane
// pass) against four filters with a state-variable filter each, at 12 and 48 dB, with the
// controls at rest (one coefficient run per block) or with the cut-off gliding (a run every few
// samples). Items per second = samples per second summed over the four filters.
#include "dsp/Curves.h"
#include "dsp/filters/MultiDesignFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int cBlock = 256;

class Noise : public wave::Source {
public:
    explicit Noise(wave::Environment* env, unsigned seed) : Source(env, 0), state(seed) {}
    void produce(wave::Block* block, int n, int) override {
        for (int i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            block->getData()[i] = float(state >> 8) / float(1 << 23) - 1.0f;
        }
    }
    unsigned state;
};

void run(benchmark::State& state, bool shared) {
    const auto slope = GenericFilter::Slope(state.range(0));
    const bool gliding = state.range(1) != 0;
    wave::Environment env(cBlock);
    MultiDesignFilter::Style styles;
    styles.add(std::make_unique<DesignFilter::Style>("", 1.8f));
    MultiDesignFilter::ParallelUnit unit(&env, &styles);
    std::vector<std::unique_ptr<Noise>> inputs;
    std::vector<std::unique_ptr<MultiDesignFilter>> filters;
    for (unsigned k = 0; k < 4; ++k) {
        inputs.push_back(std::make_unique<Noise>(&env, k + 1));
        filters.push_back(shared ? std::make_unique<MultiDesignFilter>(&unit)
                                 : std::make_unique<MultiDesignFilter>(&env, &styles));
        filters.back()->setInput(inputs.back().get());
        filters.back()->slope = slope;
        filters.back()->peak.getParameter().setInterpolated(0.6f, 0.0f);
        filters.back()->frequency.getParameter().setInterpolated(freqToExpFreq(800.0f), 0.0f);
    }
    float target = freqToExpFreq(8000.0f);
    for (auto _ : state) {
        if (gliding && env.getBlockCounter() % 16 == 0) {
            for (auto& f : filters)
                f->frequency.getParameter().setInterpolated(target, 90.0f);
            target = target > 12.0f ? freqToExpFreq(800.0f) : freqToExpFreq(8000.0f);
        }
        env.beginBlock();
        for (auto& f : filters)
            benchmark::DoNotOptimize(f->pull(cBlock, wave::cNormalPull));
        env.endBlock(cBlock);
    }
    state.SetItemsProcessed(state.iterations() * 4 * cBlock);
}

void BM_FourFiltersSharedUnit(benchmark::State& state) {
    run(state, true);
}
void BM_FourFiltersEachOwnUnit(benchmark::State& state) {
    run(state, false);
}

BENCHMARK(BM_FourFiltersSharedUnit)->ArgsProduct({{1, 3}, {0, 1}})->ArgNames({"slope", "glide"});
BENCHMARK(BM_FourFiltersEachOwnUnit)->ArgsProduct({{1, 3}, {0, 1}})->ArgNames({"slope", "glide"});

} // namespace

BENCHMARK_MAIN();
