// The two filter units in one AVX2 pass against each unit's own wavefront pass: outputs and
// states agree to the bit.
#include "dsp/filters/DesignFilter.h"
#include "dsp/kernels/KernelSet.h"
#include "dsp/kernels/SvfKernelsCascade.h"
#include "dsp/kernels/SvfKernelsPair.h"
#include "dsp/support/svf_frames_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using svf_frames::bits;
using svf_frames::cMax;
using svf_frames::cRow;
using svf_frames::runsOf;

// One unit: its frames, coefficients, states and clip.
struct Unit : svf_frames::Coefficients {
    float frames[4 * cMax];
    int response;
};

void fill(Unit& u, std::mt19937& random, int n, int response, int laneMask,
          const FunctionTable<float>& table) {
    std::uniform_real_distribution<float> signal(-2.0f, 2.0f);
    for (int i = 0; i < 4 * n; ++i)
        u.frames[i] = 8.0f * signal(random);
    if (n > 2)
        u.frames[4 * (n / 3) + 1] = std::numeric_limits<float>::quiet_NaN();
    u.fill(random, laneMask, table);
    u.response = response;
}

void runAlone(Unit& u, const int* runs, int n, int stages) {
    vectorFilterCascadeFramesFast(u.frames, u.frames, n, stages, u.f, u.q, cRow, u.d, runs, u.lows,
                                  u.bands, u.gain, u.response, &u.clip);
}

FramesUnit framesUnit(Unit& u, const int* entries) {
    return FramesUnit{u.frames, u.frames, u.f,    u.q,        cRow,    u.d,
                      u.lows,   u.bands,  u.gain, u.response, &u.clip, entries};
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
    if (activeKernelSet() != KernelSet::Avx2)
        GTEST_SKIP() << "the pair runs on AVX2 only";
    const PairCase c = GetParam();
    // Two characteristics, so each unit reads its own clip table.
    DesignFilter::Style styleA("", 1.0f), styleB("", 1.0f);
    styleA.clipBalance = 0.3f;
    styleB.clipBalance = 0.8f;
    std::mt19937 random(unsigned(c.n * 11 + c.stages * 5 + c.responseA * 3 + c.responseB));
    static Unit a, b, pairA, pairB;
    fill(a, random, c.n, c.responseA, c.maskA, styleA.getClipTable().getTable());
    fill(b, random, c.n, c.responseB, c.maskB, styleB.getClipTable().getTable());
    pairA = a;
    pairB = b;
    pairA.pointClipHere();
    pairB.pointClipHere();

    const std::vector<int> runs = runsOf(c.n, c.longestRun, random);
    std::vector<int> entriesA, entriesB;
    const std::vector<int> runsA = c.ownRuns ? coarser(runs, entriesA, random) : runs;
    const std::vector<int> runsB = c.ownRuns ? coarser(runs, entriesB, random) : runs;
    runAlone(a, runsA.data(), c.n, c.stages);
    runAlone(b, runsB.data(), c.n, c.stages);
    vectorFilterCascadePairFast(framesUnit(pairA, c.ownRuns ? entriesA.data() : nullptr),
                                framesUnit(pairB, c.ownRuns ? entriesB.data() : nullptr),
                                runs.data(), c.n, c.stages);

    expectSame(a, pairA, c.n, c.stages, "first");
    expectSame(b, pairB, c.n, c.stages, "second");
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

} // namespace
