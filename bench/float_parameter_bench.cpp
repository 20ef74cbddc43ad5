#include "dsp/graph/FloatParameter.h"
#include "dsp/graph/WaveNodes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One 256-sample block of a parameter that is ramping all the time.
void BM_RampingBlock(benchmark::State& state) {
    wave::Environment env(256);
    env.beginBlock();
    env.endBlock(256);
    FloatParameter parameter(&env, 0.0f);
    float target = 1.0f;
    bool constant = false;
    for (auto _ : state) {
        if (!(env.getBlockCounter() % 3)) {
            parameter.setInterpolated(target, 20.0f);
            target = 1.0f - target;
        }
        env.beginBlock();
        benchmark::DoNotOptimize(parameter.getInterpolatedBlock(256, wave::cNormalPull, constant));
        env.endBlock(256);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RampingBlock);

// One block of a parameter at rest: nothing is written after the first block.
void BM_RestingBlock(benchmark::State& state) {
    wave::Environment env(256);
    FloatParameter parameter(&env, 0.5f);
    bool constant = false;
    for (auto _ : state) {
        env.beginBlock();
        benchmark::DoNotOptimize(parameter.getInterpolatedBlock(256, wave::cNormalPull, constant));
        env.endBlock(256);
    }
}
BENCHMARK(BM_RestingBlock);

class PassFilter : public wave::Filter {
public:
    explicit PassFilter(wave::Environment* environment) : Filter(environment, 0) {}
    void filter(const wave::Block* in, wave::Block*, int, int) override { setCurrentBlock(in); }
};

// The graph's own cost per slice: a chain of filters pulled from its end.
void BM_PullChain(benchmark::State& state) {
    wave::Environment env(256);
    wave::Input input(&env);
    std::vector<std::unique_ptr<PassFilter>> chain;
    wave::Producer* last = &input;
    for (int i = 0; i < state.range(0); ++i) {
        chain.push_back(std::make_unique<PassFilter>(&env));
        chain.back()->setInput(last);
        last = chain.back().get();
    }
    std::vector<float> host(256, 1.0f);
    for (auto _ : state) {
        input.setInputBuffer(host.data(), 256);
        env.beginBlock();
        benchmark::DoNotOptimize(last->pull(256, wave::cNormalPull));
        env.endBlock(256);
    }
}
BENCHMARK(BM_PullChain)->Arg(1)->Arg(16)->Arg(64);

} // namespace

BENCHMARK_MAIN();
