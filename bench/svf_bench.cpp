// The four-lane state-variable filter kernels, scalar against SSE, at 1, 2 and 4 stages per block
// (the filter's 12, 24 and 48 dB slopes): the first stage reads the input, further stages filter
// the output in place. Items per second = samples per second summed over the four lanes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <xmmintrin.h>

#include "dsp/kernels/SvfKernels.h"

namespace {

constexpr int cBlock = 256;

// Each lane's buffer is 1024 bytes and each row of state 16, so the alignment of the struct
// carries over to every lane and stage. ins and outs point into the object itself, so a copy would
// still refer to the original's buffers.
struct alignas(16) Lanes {
    float in[4][cBlock];
    float out[4][cBlock];
    // Indexed by stage, then lane, so the four lanes' state for one stage lies side by side.
    float lows[4][4];
    float bands[4][4];
    float f[4], q[4], d[4];
    const float* ins[4];
    float* outs[4];
    Lanes() {
        // The fixed seed gives every kernel the same input.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < cBlock; ++i)
                in[k][i] = u(rng);
            ins[k] = in[k];
            outs[k] = out[k];
            f[k] = 0.1f + 0.05f * k;
            q[k] = 0.7f;
            d[k] = 0.1f;
            for (int s = 0; s < 4; ++s)
                lows[s][k] = bands[s][k] = 0.0f;
        }
    }
};

// Fast picks the SSE kernels over the scalar ones. Drive affects the first stage alone; later
// stages use the plain kernel in either case.
template <bool Fast, bool Drive> void filterStages(benchmark::State& state) {
    const int stages = int(state.range(0));
    // The SSE control register is put back at the end, so a change of rounding or denormal mode in
    // a kernel can't carry over to the next benchmark.
    const unsigned int saved = _mm_getcsr();
    Lanes l;
    const int runs[] = {cBlock};
    // A separate array is needed because C++ does not convert outs, a float**, to const float**.
    const float* inPlace[4] = {l.out[0], l.out[1], l.out[2], l.out[3]};
    for (auto _ : state) {
        for (int s = 0; s < stages; ++s) {
            const float** ins = s == 0 ? l.ins : inPlace;
            if (Drive && s == 0)
                (Fast ? vectorFilterDriveParallelFast : vectorFilterDriveParallelCpp)(
                    ins, l.outs, cBlock, l.f, l.q, l.d, runs, l.lows[s], l.bands[s], 1.0f, 0);
            else
                (Fast ? vectorFilterParallelFast : vectorFilterParallelCpp)(
                    ins, l.outs, cBlock, l.f, l.q, runs, l.lows[s], l.bands[s], 0);
        }
        // Makes the compiler treat the output as read, so the writes can't be optimised away.
        benchmark::ClobberMemory();
    }
    // Counts 1024 samples per iteration whatever the number of stages, so the rate falls as stages
    // are added.
    state.SetItemsProcessed(state.iterations() * cBlock * 4);
    _mm_setcsr(saved);
}

// Runs one filter on the first lane's data and counts 256 samples per iteration, as a yardstick
// for the four-lane kernels.
void singleFilter(benchmark::State& state) {
    Lanes l;
    const int runs[] = {cBlock};
    float low = 0, band = 0;
    for (auto _ : state) {
        vectorFilterDriveCpp(l.in[0], l.out[0], cBlock, l.f, l.q, l.d, runs, low, band, 1.0f, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cBlock);
}

} // namespace

BENCHMARK_TEMPLATE(filterStages, false, false)
    ->Name("vectorFilterParallelCpp/stages")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4);
BENCHMARK_TEMPLATE(filterStages, true, false)
    ->Name("vectorFilterParallelFast/stages")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4);
BENCHMARK_TEMPLATE(filterStages, false, true)
    ->Name("vectorFilterDriveParallelCpp+ParallelCpp/stages")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4);
BENCHMARK_TEMPLATE(filterStages, true, true)
    ->Name("vectorFilterDriveParallelFast+ParallelFast/stages")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4);
BENCHMARK(singleFilter)->Name("vectorFilterDriveCpp/one filter");

BENCHMARK_MAIN();
