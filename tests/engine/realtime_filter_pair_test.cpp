// The two filter units in one pass against each unit's own wavefront pass: outputs and states
// agree to the bit, on the pair's runs and on each unit's own, on both kernel sets.
#include "dsp/filters/DesignFilter.h"
#include "dsp/kernels/KernelSet.h"
#include "dsp/kernels/SvfKernelsCascade.h"
#include "dsp/kernels/SvfKernelsPair.h"
#include "dsp/support/svf_frames_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

using svf_frames::bits;
using svf_frames::cMax;
using svf_frames::cMaxRuns;
using svf_frames::cRow;
using svf_frames::runsOf;

// One unit: its frames, coefficients, states and clip.
struct Unit : svf_frames::Coefficients {
    float frames[4 * cMax];
    int response;
};

void fill(Unit& u, std::mt19937& random, int n, int response, int laneMask,
          const FunctionTable<float>& table, bool drive) {
    std::uniform_real_distribution<float> signal(-2.0f, 2.0f);
    for (int i = 0; i < 4 * n; ++i)
        u.frames[i] = 8.0f * signal(random);
    if (n > 2)
        u.frames[4 * (n / 3) + 1] = std::numeric_limits<float>::quiet_NaN();
    u.fill(random, laneMask, table, drive);
    u.response = response;
}

void runAlone(Unit& u, const int* runs, int n, int stages) {
    vectorFilterCascadeFramesFast(u.frames, u.frames, n, stages, u.f, u.q, cRow, u.d, runs, u.lows,
                                  u.bands, u.gain, u.response, &u.clip);
}

FramesUnit framesUnit(Unit& u, const int* entries) {
    return FramesUnit{u.f, u.q, cRow, u.d, u.lows, u.bands, u.gain, u.response, &u.clip, entries};
}

// The pair's pass as the filter runs it: both units' lanes into pair frames, the kernel, the
// frames back into the lanes (here each unit's own frames).
void runPair(Unit& a, Unit& b, const FramesUnit& unitA, const FramesUnit& unitB, const int* runs,
             int n, int stages) {
    std::vector<float> lanes(8 * size_t(cMax));
    const float* ins[8];
    float* outs[8];
    for (int k = 0; k < 8; ++k)
        ins[k] = outs[k] = lanes.data() + k * cMax;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) {
            outs[k][i] = a.frames[4 * i + k];
            outs[4 + k][i] = b.frames[4 * i + k];
        }
    alignas(32) static float frames[8 * cMax];
    interleavePairFramesFast(ins, frames, n);
    vectorFilterCascadePairFast(frames, frames, unitA, unitB, runs, n, stages);
    std::fill(lanes.begin(), lanes.end(), std::numeric_limits<float>::infinity());
    deinterleavePairFramesFast(frames, outs, n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) {
            a.frames[4 * i + k] = outs[k][i];
            b.frames[4 * i + k] = outs[4 + k][i];
        }
}

// A unit's own runs that end only where some of the pair's runs end, and the unit's run for each
// of the pair's runs.
std::vector<int> coarser(const std::vector<int>& pairRuns, std::vector<int>& entries,
                         std::mt19937& random) {
    std::vector<int> own{0};
    std::bernoulli_distribution ends(0.4);
    entries.clear();
    for (size_t k = 0; k + 1 < pairRuns.size(); ++k) {
        if (own.back() > 0 && ends(random))
            own.push_back(0);
        own.back() += pairRuns[k];
        entries.push_back(int(own.size()) - 1);
    }
    own.push_back(0);
    return own;
}

void expectSame(const Unit& a, const Unit& b, int n, int stages, const char* which) {
    for (int i = 0; i < 4 * n; ++i)
        ASSERT_EQ(bits(a.frames[i]), bits(b.frames[i]))
            << which << " lane " << i % 4 << " sample " << i / 4;
    for (int e = 0; e < 4 * stages; ++e) {
        EXPECT_EQ(bits(a.lows[e]), bits(b.lows[e])) << which << " " << e;
        EXPECT_EQ(bits(a.bands[e]), bits(b.bands[e])) << which << " " << e;
    }
}

// A copy whose clip reads the copy's own gains.
void assign(Unit& to, const Unit& from) {
    to = from;
    to.pointClipHere();
}

// Two units, and copies of them for the pair.
struct Units {
    Unit a, b, pairA, pairB;
};

Units& unitsFor(std::mt19937& random, int n, int responseA, int maskA, int responseB, int maskB,
                DesignFilter::Style& styleA, DesignFilter::Style& styleB, bool drive) {
    static Units u;
    fill(u.a, random, n, responseA, maskA, styleA.getClipTable().getTable(), drive);
    fill(u.b, random, n, responseB, maskB, styleB.getClipTable().getTable(), drive);
    return u;
}

// Puts back the kernel set the test started with.
struct KernelSetRestorer {
    KernelSet start = activeKernelSet();
    ~KernelSetRestorer() { useKernelSet(start); }
};

// Each unit alone on its own runs against the pair, on the pair's runs (null: each unit's own)
// with the units' entries, on every kernel set the processor runs.
void expectPairMatches(Units& u, const std::vector<int>& runsA, const std::vector<int>& runsB,
                       const int* pairRuns, const int* entriesA, const int* entriesB, int n,
                       int stages) {
    static Unit givenA, givenB;
    assign(givenA, u.a);
    assign(givenB, u.b);
    KernelSetRestorer restorer;
    for (KernelSet set : {KernelSet::Sse2, KernelSet::Avx2}) {
        if (set == KernelSet::Avx2 && !processorHasAvx2())
            continue;
        SCOPED_TRACE(kernelSetName(set));
        useKernelSet(set);
        assign(u.a, givenA);
        assign(u.b, givenB);
        assign(u.pairA, givenA);
        assign(u.pairB, givenB);
        runAlone(u.a, runsA.data(), n, stages);
        runAlone(u.b, runsB.data(), n, stages);
        runPair(u.pairA, u.pairB, framesUnit(u.pairA, entriesA), framesUnit(u.pairB, entriesB),
                pairRuns, n, stages);
        expectSame(u.a, u.pairA, n, stages, "first");
        expectSame(u.b, u.pairB, n, stages, "second");
    }
}

struct PairCase {
    int stages;
    int responseA, responseB;
    int maskA, maskB;
    int n;
    int longestRun = 0;   // 0: one run
    bool ownRuns = false; // each unit cuts fewer runs than the pair
};

class RealtimeFilterPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(RealtimeFilterPair, MatchesEachUnitAlone) {
    const PairCase c = GetParam();
    // Two characteristics, so each unit reads its own clip table.
    DesignFilter::Style styleA("", 1.0f), styleB("", 1.0f);
    styleA.clipBalance = 0.3f;
    styleB.clipBalance = 0.8f;
    std::mt19937 random(unsigned(c.n * 11 + c.stages * 5 + c.responseA * 3 + c.responseB));
    Units& u =
        unitsFor(random, c.n, c.responseA, c.maskA, c.responseB, c.maskB, styleA, styleB, true);
    const std::vector<int> runs = runsOf(c.n, c.longestRun, random);
    std::vector<int> entriesA, entriesB;
    const std::vector<int> runsA = c.ownRuns ? coarser(runs, entriesA, random) : runs;
    const std::vector<int> runsB = c.ownRuns ? coarser(runs, entriesB, random) : runs;
    expectPairMatches(u, runsA, runsB, runs.data(), c.ownRuns ? entriesA.data() : nullptr,
                      c.ownRuns ? entriesB.data() : nullptr, c.n, c.stages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealtimeFilterPair,
    ::testing::Values(PairCase{4, 0, 1, 0xF, 0xF, 256}, PairCase{4, 2, 2, 0x5, 0xF, 255},
                      PairCase{3, 1, 0, 0xF, 0x8, 100}, PairCase{2, 0, 2, 0xF, 0xF, 37},
                      PairCase{1, 1, 1, 0x3, 0xC, 64}, PairCase{1, 2, 0, 0xF, 0xF, 1},
                      PairCase{4, 1, 2, 0xF, 0xF, 3}, PairCase{2, 0, 0, 0xF, 0x1, 8},
                      PairCase{4, 0, 1, 0xF, 0xF, 256, 32}, PairCase{4, 2, 1, 0x7, 0xF, 255, 9},
                      PairCase{3, 0, 2, 0xF, 0xF, 200, 40}, PairCase{1, 1, 0, 0xF, 0x9, 64, 3},
                      PairCase{4, 0, 1, 0xF, 0xF, 256, 12, true},
                      PairCase{2, 2, 0, 0xF, 0x5, 255, 5, true},
                      PairCase{4, 1, 1, 0xF, 0xF, 100, 40, true}));

// Short runs: each half of the pair follows its own unit's runs, which need not end together.
struct OwnRunsCase {
    int stages;
    int responseA, responseB;
    int maskA, maskB;
    int n;
    int longestA, longestB; // runs of 0 .. longest samples; 0: one run
    bool drive = true;
};

void PrintTo(const OwnRunsCase& c, std::ostream* out) {
    *out << c.stages << " stages, responses " << c.responseA << "/" << c.responseB << ", n " << c.n
         << ", runs up to " << c.longestA << "/" << c.longestB << (c.drive ? ", drive" : "");
}

class RealtimeFilterPairOwnRuns : public ::testing::TestWithParam<OwnRunsCase> {};

TEST_P(RealtimeFilterPairOwnRuns, MatchesEachUnitAlone) {
    const OwnRunsCase c = GetParam();
    DesignFilter::Style styleA("", 1.0f), styleB("", 1.0f);
    styleA.clipBalance = 0.6f;
    styleB.clipBalance = 0.1f;
    std::mt19937 random(unsigned(c.n * 7 + c.stages * 3 + c.longestA * 5 + c.longestB));
    Units& u =
        unitsFor(random, c.n, c.responseA, c.maskA, c.responseB, c.maskB, styleA, styleB, c.drive);
    const std::vector<int> runsA = runsOf(c.n, c.longestA, random);
    const std::vector<int> runsB = runsOf(c.n, c.longestB, random);
    ASSERT_LE(std::max(runsA.size(), runsB.size()), size_t(cMaxRuns));
    std::vector<int> entriesA(size_t(c.n)), entriesB(size_t(c.n));
    sampleEntries(runsA.data(), c.n, entriesA.data());
    sampleEntries(runsB.data(), c.n, entriesB.data());
    expectPairMatches(u, runsA, runsB, nullptr, entriesA.data(), entriesB.data(), c.n, c.stages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealtimeFilterPairOwnRuns,
    ::testing::Values(
        OwnRunsCase{4, 0, 1, 0xF, 0xF, 256, 1, 1}, OwnRunsCase{4, 0, 1, 0xF, 0xF, 256, 2, 5},
        OwnRunsCase{4, 1, 0, 0xF, 0xF, 256, 3, 0}, OwnRunsCase{4, 2, 2, 0x5, 0xF, 255, 7, 1, false},
        OwnRunsCase{4, 0, 2, 0xF, 0x8, 100, 12, 2}, OwnRunsCase{4, 1, 1, 0xF, 0xF, 64, 0, 1},
        OwnRunsCase{4, 0, 0, 0xF, 0xF, 3, 1, 2}, OwnRunsCase{4, 2, 1, 0xF, 0xF, 1, 1, 1},
        OwnRunsCase{2, 0, 1, 0xF, 0xF, 256, 1, 3}, OwnRunsCase{2, 2, 0, 0x3, 0xC, 37, 4, 4, false},
        OwnRunsCase{2, 1, 2, 0xF, 0xF, 2, 1, 0}, OwnRunsCase{1, 0, 1, 0xF, 0xF, 256, 1, 1},
        OwnRunsCase{1, 1, 0, 0xF, 0x9, 17, 2, 8}, OwnRunsCase{1, 2, 2, 0xF, 0xF, 5, 0, 0, false},
        OwnRunsCase{3, 0, 2, 0xF, 0xF, 200, 6, 1}, OwnRunsCase{4, 0, 1, 0xF, 0xF, 256, 32, 9}));

} // namespace
