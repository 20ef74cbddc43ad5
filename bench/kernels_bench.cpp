// Each Fast kernel against its Cpp twin on 256-sample blocks; items per second = samples per
// second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dsp/FunctionTable.h"
#include "dsp/kernels/VectorKernels.h"
#include "dsp/kernels/VectorKernelsOscillator.h"
#include "dsp/kernels/VectorKernelsTable.h"

namespace {

// Every array in Buffers has this length and every kernel call passes it. The run lengths in
// registerTableLookup must add up to it, so changing it means changing them too.
constexpr int cBlock = 256;

// The alignment reaches each array, not just the first: one array takes 256 * 4 = 1024 bytes, a
// multiple of 16, so all six start on a 16-byte boundary. A new member of another size placed
// between them could break that. The constructor fills only the four inputs.
struct alignas(16) Buffers {
    float a[cBlock], b[cBlock], c[cBlock], d[cBlock], out1[cBlock], out2[cBlock];
    Buffers() {
        // The fixed seed gives the same inputs on each run of the same build, so timings can be
        // compared between runs.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < cBlock; ++i) {
            a[i] = u(rng);
            b[i] = u(rng);
            c[i] = u(rng);
            d[i] = u(rng);
        }
    }
};

// Shared by all the benchmarks, so a Cpp form and its Fast twin read the same numbers. The cases
// pass a to d as inputs and out1 and out2 as destinations.
Buffers gBuffers;

using Kernel = std::function<void(bool fast, Buffers& io)>;

// Both arguments deduce the same F, so a pair whose signatures differ does not compile. The choice
// is made inside the timed call, but only once per block of 256 samples.
template <typename F> F pick(bool fast, F cpp, F sse) {
    return fast ? sse : cpp;
}

// The name carries no suffix; main appends "Cpp" or "Fast" when it registers the two forms.
struct ElementwiseCase {
    const char* name;
    Kernel run;
};

const ElementwiseCase cElementwise[] = {
    {"vectorAbs",
     [](bool f, Buffers& io) { pick(f, vectorAbsCpp, vectorAbsFast)(io.a, io.out1, cBlock); }},
    {"vectorAbsMax",
     [](bool f, Buffers& io) {
         pick(f, vectorAbsMaxCpp, vectorAbsMaxFast)(io.a, io.b, io.out1, cBlock);
     }},
    {"vectorAdd",
     [](bool f, Buffers& io) {
         pick(f, vectorAddCpp, vectorAddFast)(io.a, io.b, io.out1, cBlock);
     }},
    {"vectorAddS",
     [](bool f, Buffers& io) {
         pick(f, vectorAddSCpp, vectorAddSFast)(io.a, 0.5f, io.out1, cBlock);
     }},
    {"vectorAddMulAdd",
     [](bool f, Buffers& io) {
         pick(f, vectorAddMulAddCpp, vectorAddMulAddFast)(io.a, io.b, io.c, io.d, io.out1, cBlock);
     }},
    {"vectorAddSAddSMul",
     [](bool f, Buffers& io) {
         pick(f, vectorAddSAddSMulCpp, vectorAddSAddSMulFast)(io.a, 0.5f, 0.25f, io.b, io.out1,
                                                              cBlock);
     }},
    {"vectorSubMulAdd",
     [](bool f, Buffers& io) {
         pick(f, vectorSubMulAddCpp, vectorSubMulAddFast)(io.a, io.b, io.c, io.d, io.out1, cBlock);
     }},
    {"vectorMultiply",
     [](bool f, Buffers& io) {
         pick(f, vectorMultiplyCpp, vectorMultiplyFast)(io.a, io.b, io.out1, cBlock);
     }},
    {"vectorMultiplyS",
     [](bool f, Buffers& io) {
         pick(f, vectorMultiplySCpp, vectorMultiplySFast)(io.a, 0.5f, io.out1, cBlock);
     }},
    {"vectorMultiply3",
     [](bool f, Buffers& io) {
         pick(f, vectorMultiply3Cpp, vectorMultiply3Fast)(io.a, io.b, io.c, io.out1, cBlock);
     }},
    {"vectorMultiplyMax",
     [](bool f, Buffers& io) {
         pick(f, vectorMultiplyMaxCpp, vectorMultiplyMaxFast)(io.a, io.b, io.c, io.out1, cBlock);
     }},
    {"vectorMulAdd",
     [](bool f, Buffers& io) {
         pick(f, vectorMulAddCpp, vectorMulAddFast)(io.a, io.b, io.c, io.out1, cBlock);
     }},
    {"vectorMulSAdd",
     [](bool f, Buffers& io) {
         pick(f, vectorMulSAddCpp, vectorMulSAddFast)(io.a, 0.5f, io.c, io.out1, cBlock);
     }},
    {"vectorMul2MulS",
     [](bool f, Buffers& io) {
         pick(f, vectorMul2MulSCpp, vectorMul2MulSFast)(io.a, io.b, 0.5f, io.out1, cBlock);
     }},
    {"vectorMul2MulSAdd",
     [](bool f, Buffers& io) {
         pick(f, vectorMul2MulSAddCpp, vectorMul2MulSAddFast)(io.a, io.b, 0.5f, io.c, io.out1,
                                                              cBlock);
     }},
    {"vectorMul3Add",
     [](bool f, Buffers& io) {
         pick(f, vectorMul3AddCpp, vectorMul3AddFast)(io.a, io.b, io.c, io.d, io.out1, cBlock);
     }},
    {"vectorMul3MulS",
     [](bool f, Buffers& io) {
         pick(f, vectorMul3MulSCpp, vectorMul3MulSFast)(io.a, io.b, io.c, 0.5f, io.out1, cBlock);
     }},
    {"vectorMul3MulSAdd",
     [](bool f, Buffers& io) {
         pick(f, vectorMul3MulSAddCpp, vectorMul3MulSAddFast)(io.a, io.b, io.c, 0.5f, io.d, io.out1,
                                                              cBlock);
     }},
    {"vectorMax",
     [](bool f, Buffers& io) {
         pick(f, vectorMaxCpp, vectorMaxFast)(io.a, io.b, io.out1, cBlock);
     }},
    {"vectorMax3",
     [](bool f, Buffers& io) {
         pick(f, vectorMax3Cpp, vectorMax3Fast)(io.a, io.b, io.c, io.out1, cBlock);
     }},
    {"vectorLimit",
     [](bool f, Buffers& io) {
         // The inputs are spread evenly over -1 to 1, so about half of the samples lie outside
         // these bounds and the limit really acts.
         pick(f, vectorLimitCpp, vectorLimitFast)(io.a, -0.5f, 0.5f, io.out1, cBlock);
     }},
    {"vectorLevelPanFreq",
     [](bool f, Buffers& io) {
         pick(f, vectorLevelPanFreqCpp, vectorLevelPanFreqFast)(io.a, io.b, io.out1, io.out2,
                                                                cBlock);
     }},
    {"vectorLevelPanVolume",
     [](bool f, Buffers& io) {
         pick(f, vectorLevelPanVolumeCpp, vectorLevelPanVolumeFast)(io.a, io.b, io.out1, io.out2,
                                                                    cBlock);
     }},
};

// The body shared by all the registered benchmarks: one iteration is one kernel call on one block,
// reached through a std::function, whose small call cost is part of both forms' time.
void runKernel(benchmark::State& state, const Kernel& kernel, bool fast) {
    for (auto _ : state) {
        kernel(fast, gBuffers);
        // Nothing reads the outputs, so this barrier makes the compiler treat the writes to memory
        // as observed and keep them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cBlock);
}

// The state-variable filter's clip stage: a table lookup with per-run gains.
struct ClipTable : FunctionTableFunction {
    // The slope is 1 around zero and the curve flattens towards 10 * pi / 2, about 15.7: an input
    // of 1 gives about 0.997, an input of 40 about 13.3.
    double operator()(double x) const override { return std::atan(0.1 * x) / 0.1; }
};

// The table and the arrays are static because the kernel lambda uses them without capturing them
// and first runs from main, long after this function has returned.
void registerTableLookup() {
    static FunctionTable<float> table;
    table.initialize(8192, ClipTable(), -40.0f, 40.0f);
    static const float scales[] = {1.0f, 1.1f, 0.9f, 1.2f};
    static const float gains[] = {1.0f, 0.9f, 1.1f, 0.8f};
    // Four runs of 64 samples make up the 256 of cBlock, with one entry in scales and one in gains
    // for each run.
    static const int runs[] = {64, 64, 64, 64};
    for (bool fast : {false, true}) {
        Kernel k = [](bool f, Buffers& io) {
            pick(f, vectorConvertBlockScaledRunsCpp, vectorConvertBlockScaledRunsFast)(
                table.getSamples(), table.getOffsetFraction(), table.getOffsetInteger(),
                table.getInverseStep(), table.getMask(), io.a, scales, gains, runs, io.out1,
                cBlock);
        };
        benchmark::RegisterBenchmark(
            (std::string("vectorConvertBlockScaledRuns") + (fast ? "Fast" : "Cpp")).c_str(),
            runKernel, k, fast);
    }
}

// Oscillators: the Cpp forms carry hard sync, the Fast forms do not; same wave and pitch.
void registerOscillators() {
    // Two sine cycles in one array: the first fills 0 to 2048, the second starts at 2052 and ends
    // at 3076. The gap between them and the 13 elements at the end stay zero.
    static std::vector<float> waves(2049 + 1025 + 16);
    // The loop includes k = 2048, so the table closes with a point that repeats the start of the
    // cycle; the shorter wave below does the same at k = 1024.
    for (int k = 0; k <= 2048; ++k)
        waves[k] = float(std::sin(6.283185307179586 * k / 2048));
    for (int k = 0; k <= 1024; ++k)
        waves[2052 + k] = float(std::sin(6.283185307179586 * k / 1024));
    static const float increments[] = {0.001f, 0.002f, 0.004f, 0.008f};
    // Entries 0 and 1 of the increments go with the first wave, 2 and 3 with the second; lengths
    // then gives the cycle length of each wave without its closing point.
    static const int waveOf[] = {0, 0, 1, 1};
    static const int lengths[] = {2048, 1024};
    // A separate set of buffers, because the oscillators need steady controls instead of the
    // random values in gBuffers. Only a, b and c are overwritten here.
    static Buffers pitches;
    for (int i = 0; i < cBlock; ++i) {
        pitches.a[i] = 0.5f;  // pitch
        pitches.b[i] = 0.0f;  // sync
        pitches.c[i] = 0.25f; // width
    }
    auto params = [] {
        // The braces value-initialise the structure before the few fields below are set.
        VectorProduceParams p{};
        p.incrementTable = increments;
        p.waveTable = waveOf;
        p.waveLengths = lengths;
        // Must equal the offset at which the second wave was written above.
        p.waveStride = 2052;
        p.pitchScale = 1.0f;
        p.pulseGainA = 1.0f;
        return p;
    };
    for (bool fast : {false, true}) {
        Kernel wave = [params](bool f, Buffers& io) {
            // Static so that the parameters persist from call to call, as the kernels get a
            // pointer they may write through. Both passes of the loop use the same lambda type, so
            // the Cpp and Fast benchmarks share this one object; the square lambda has its own.
            static VectorProduceParams p = params();
            if (f)
                vectorProduceWaveFast(&p, waves.data(), pitches.a, io.out1, cBlock);
            else
                vectorProduceWaveSyncCpp(&p, waves.data(), pitches.a, pitches.b, io.out1, cBlock);
        };
        Kernel square = [params](bool f, Buffers& io) {
            static VectorProduceParams p = params();
            if (f)
                vectorProduceSquareFast(&p, waves.data(), pitches.a, pitches.c, io.out1, cBlock);
            else
                vectorProduceSquareSyncCpp(&p, waves.data(), pitches.a, pitches.b, pitches.c,
                                           io.out1, cBlock);
        };
        // The library keeps its own copies of the name, the kernel and the flag, so the temporary
        // string and the loop's locals may go out of scope.
        benchmark::RegisterBenchmark(
            (std::string(fast ? "vectorProduceWaveFast" : "vectorProduceWaveSyncCpp")).c_str(),
            runKernel, wave, fast);
        benchmark::RegisterBenchmark(
            (std::string(fast ? "vectorProduceSquareFast" : "vectorProduceSquareSyncCpp")).c_str(),
            runKernel, square, fast);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Each Cpp form is registered directly before its Fast twin, which puts the pair on
    // neighbouring lines of the report.
    for (const ElementwiseCase& c : cElementwise)
        for (bool fast : {false, true})
            benchmark::RegisterBenchmark((std::string(c.name) + (fast ? "Fast" : "Cpp")).c_str(),
                                         runKernel, c.run, fast);
    registerTableLookup();
    registerOscillators();
    // Reads the library's own flags, such as the name filter, so it must come before the run; the
    // run sees only what has been registered by then.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
