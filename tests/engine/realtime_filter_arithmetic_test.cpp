// The filters of the engine run their four lanes on interleaved frames, clip them there, and
// compute the coefficients of a run for four lanes at once. Each test runs the plain form (the
// parallel kernels, the block clip, the scalar lookups and coefficients) beside the fast one and
// wants the same results to the bit. The render call's flush-to-zero closes the file.
#include "dsp/FunctionTableLanes.h"
#include "dsp/filters/DesignFilter.h"
#include "dsp/filters/FilterSettingTable.h"
#include "dsp/graph/WaveEnvironment.h"
#include "dsp/kernels/SvfKernels.h"
#include "dsp/kernels/SvfKernelsCascade.h"
#include "dsp/kernels/SvfKernelsFrames.h"
#include "dsp/kernels/VectorKernels.h"
#include "dsp/kernels/VectorKernelsTable.h"
#include "dsp/support/filter_test_support.h"
#include "dsp/support/svf_frames_support.h"
#include "engine/support/DuskvaleRig.h"
#include "support/EngineBenchSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>
#include <xmmintrin.h>

using filter_test::shapeStyle;

namespace {

constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();
// Longest block a test may ask for. The lane buffers, the coefficient rows and the runs they hold
// are all sized from it, so a case with a larger n needs this raised first.
constexpr int cMax = 256;

// Results are compared as integers because a float comparison would call a NaN unequal to itself
// and take -0 for +0. Copying the bytes avoids reading a float through a pointer of another type.
uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Four lanes of a block, as the parallel kernels take them, and the same as frames.
struct alignas(16) Lanes {
    // 260 floats are 1040 bytes, a multiple of 16, so every lane starts on a 16-byte boundary, and
    // so do the frames behind them.
    float lane[4][cMax + 4];
    float frames[4 * (cMax + 4)];
    // Both pointer sets lead to the object's own lanes, so a kernel given in and out works in
    // place and overwrites its input. A copied Lanes would still point into the original; the
    // tests build each one where it is used.
    const float* in[4];
    float* out[4];
    Lanes() : lane{}, frames{} {
        for (int k = 0; k < 4; ++k)
            in[k] = out[k] = lane[k];
    }
};

// Runs that cut the block at odd places, with empty runs among them; they add up to n.
std::vector<int> oddRuns(int n, std::mt19937& random, int longest = 9) {
    // Draws lengths from 0 to longest, both included, until n is used up. With n = 5 and draws of
    // 3, 0 and 7 the list becomes 3, 0, 2 and the closing 0.
    std::vector<int> runs;
    std::uniform_int_distribution<int> length(0, longest);
    for (int left = n; left > 0;) {
        // The last draw is cut to what is left, which keeps the sum at exactly n.
        int r = std::min(left, length(random));
        runs.push_back(r);
        left -= r;
    }
    // The list ends with an empty run, which gets coefficients like the others although no sample
    // is left for it.
    runs.push_back(0);
    return runs;
}

struct KernelCase {
    // Puts the drive kernel in the first stage; the three stages after it use the plain filter in
    // either case.
    bool drive;
    int response;
    int n;
};

class RealtimeFrameKernels : public ::testing::TestWithParam<KernelCase> {};

// A cascade of four stages as the filter runs it: the parallel kernels lane by lane against the
// frame kernels on interleaved frames; outputs and states agree to the bit.
TEST_P(RealtimeFrameKernels, CascadeMatchesTheParallelKernels) {
    const KernelCase c = GetParam();
    // The seed comes from the case alone, so a failing case fails again with the same signal, runs
    // and coefficients.
    std::mt19937 random(c.n * 31 + c.response);
    std::uniform_real_distribution<float> signal(-2.0f, 2.0f), unit(0.0f, 1.0f);
    std::vector<int> runs = oddRuns(c.n, random);
    // Entries are grouped by run, four lanes to a run. All stages share f and the runs, while each
    // stage has its own row of q; d is read by the drive stage alone.
    alignas(16) float f[4 * cMax], q[4][4 * cMax], d[4 * cMax];
    // Covers every run, the closing empty one included, and stops where the arrays end. Entries
    // after the last run stay unset.
    for (size_t e = 0; e < 4 * runs.size() && e < 4 * cMax; ++e) {
        f[e] = 0.02f + 0.9f * unit(random);
        // The range is -0.1 to 1.9, so a few entries are slightly negative and both forms must
        // agree on those too.
        for (auto& stage : q)
            stage[e] = 2.0f * unit(random) - 0.1f;
        d[e] = 0.3f * unit(random);
    }
    Lanes plain, fast;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < c.n; ++i)
            plain.lane[k][i] = signal(random);
    // One NaN in the middle of one lane: both forms must treat it alike, and if the frame kernels
    // let it spill into a neighbouring lane the comparison would show it. For n = 1 it is the only
    // sample of the lane.
    plain.lane[1][c.n / 2] = cNaN;
    // Four stages of four lanes, with stage s starting at 4 * s. The A set belongs to the parallel
    // kernels and the B set to the frame kernels; both start from the same values.
    alignas(16) float lowsA[16], bandsA[16], lowsB[16], bandsB[16];
    for (int e = 0; e < 16; ++e) {
        lowsA[e] = lowsB[e] = signal(random);
        bandsA[e] = bandsB[e] = 0.5f * signal(random);
    }
    // The frames must be taken before the parallel kernels run, because those write their output
    // over plain.lane.
    interleaveFrames(plain.in, fast.frames, c.n);

    if (c.drive)
        vectorFilterDriveParallelFast(plain.in, plain.out, c.n, f, q[0], d, runs.data(), lowsA,
                                      bandsA, 1.3f, c.response);
    else
        vectorFilterParallelFast(plain.in, plain.out, c.n, f, q[0], runs.data(), lowsA, bandsA,
                                 c.response);
    // Each stage filters what the stage before left in place. Stage 2, for instance, reads q[2]
    // and keeps its states from index 8 on.
    for (int s = 1; s < 4; ++s)
        vectorFilterParallelFast(plain.in, plain.out, c.n, f, q[s], runs.data(), lowsA + 4 * s,
                                 bandsA + 4 * s, c.response);

    if (c.drive)
        vectorFilterDriveFramesFast(fast.frames, fast.frames, c.n, f, q[0], d, runs.data(), lowsB,
                                    bandsB, 1.3f, c.response);
    else
        vectorFilterFramesFast(fast.frames, fast.frames, c.n, f, q[0], runs.data(), lowsB, bandsB,
                               c.response);
    for (int s = 1; s < 4; ++s)
        vectorFilterFramesFast(fast.frames, fast.frames, c.n, f, q[s], runs.data(), lowsB + 4 * s,
                               bandsB + 4 * s, c.response);
    // Fills fast.lane, which has been zero until now, so that both results can be compared lane by
    // lane.
    deinterleaveFrames(fast.frames, fast.out, c.n);

    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ(bits(plain.lane[k][i]), bits(fast.lane[k][i]))
                << "lane " << k << " sample " << i;
    // The states are what the next block would start from, so equal outputs alone would not be
    // enough: a difference here would only be heard later.
    for (int e = 0; e < 16; ++e) {
        EXPECT_EQ(bits(lowsA[e]), bits(lowsB[e])) << e;
        EXPECT_EQ(bits(bandsA[e]), bits(bandsB[e])) << e;
    }
}

// Lengths such as 1, 3, 5 and 255 are no multiple of four, so any loop that steps by four samples
// is left with a remainder.
INSTANTIATE_TEST_SUITE_P(Cases, RealtimeFrameKernels,
                         ::testing::Values(KernelCase{true, 0, 256}, KernelCase{true, 1, 255},
                                           KernelCase{true, 2, 1}, KernelCase{false, 0, 3},
                                           KernelCase{false, 1, 100}, KernelCase{false, 2, 256},
                                           KernelCase{true, 0, 5}));

struct ClipCase {
    // Bit k stands for lane k: 0x5 clips lanes 0 and 2, and 0x8 clips lane 3 alone.
    int laneMask;
    int n;
};

class RealtimeFrameClip : public ::testing::TestWithParam<ClipCase> {};

// The clip on frames against vectorLimitScaledRunsFast and vectorConvertBlockScaledRunsFast per
// lane, with samples past the bounds and NaN among them.
TEST_P(RealtimeFrameClip, MatchesTheBlockClipOfEachLane) {
    const ClipCase c = GetParam();
    DesignFilter::Style style("", 1.0f); // builds the clip table
    style.clipBalance = 0.6f;
    const FunctionTable<float>& table = style.getClipTable().getTable();
    std::mt19937 random(c.n + c.laneMask);
    std::uniform_real_distribution<float> signal(-30.0f, 30.0f), gain(0.1f, 10.0f);
    std::vector<int> runs = oddRuns(c.n, random);
    alignas(16) float scales[4 * cMax], gains[4 * cMax];
    constexpr float limit = 39.99f;
    for (size_t r = 0; r < runs.size(); ++r)
        for (int k = 0; k < 4; ++k) {
            scales[4 * r + k] = gain(random);
            // The gain is the inverse of a fresh draw, not of the scale above it, so the two do
            // not cancel and a mix-up between them changes the result.
            gains[4 * r + k] = 1.0f / gain(random);
        }
    Lanes plain, fast;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < c.n; ++i)
            plain.lane[k][i] = signal(random);
    // In the 0x8 case this lane is not clipped and the NaN must come through unchanged. With n = 1
    // it lies behind the block and takes no part.
    plain.lane[2][1] = cNaN;
    interleaveFrames(plain.in, fast.frames, c.n);
    clipFramesFast(fast.frames, c.n, c.laneMask, limit, table.getSamples(),
                   table.getOffsetFraction(), table.getOffsetInteger(), table.getInverseStep(),
                   table.getMask(), scales, gains, runs.data());
    deinterleaveFrames(fast.frames, fast.out, c.n);

    for (int k = 0; k < 4; ++k) {
        // The block kernels want one value per run for a single lane, so lane k's are picked out
        // of the interleaved entries: run 2 of lane 3 is entry 11.
        std::vector<float> laneScales, laneGains;
        for (size_t r = 0; r < runs.size(); ++r) {
            laneScales.push_back(scales[4 * r + size_t(k)]);
            laneGains.push_back(gains[4 * r + size_t(k)]);
        }
        // The limit goes first, and the table conversion then reads the limited samples in place.
        // A lane outside the mask skips both and keeps its input, so the comparison below also
        // proves that the frame clip left that lane alone.
        if (c.laneMask & (1 << k)) {
            vectorLimitScaledRunsFast(plain.lane[k], limit, laneScales.data(), runs.data(),
                                      plain.lane[k], c.n);
            vectorConvertBlockScaledRunsFast(table.getSamples(), table.getOffsetFraction(),
                                             table.getOffsetInteger(), table.getInverseStep(),
                                             table.getMask(), plain.lane[k], laneScales.data(),
                                             laneGains.data(), runs.data(), plain.lane[k], c.n);
        }
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ(bits(plain.lane[k][i]), bits(fast.lane[k][i]))
                << "lane " << k << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RealtimeFrameClip,
                         ::testing::Values(ClipCase{0xF, 256}, ClipCase{0xF, 7}, ClipCase{0x5, 100},
                                           ClipCase{0x8, 33}, ClipCase{0xF, 1}));

struct UnitCase {
    // The first stage is the one with drive and counts here, so a value of 1 runs no plain stage
    // at all.
    int stages;
    int response;
    int laneMask; // of the clip; 0 runs no clip
    int n;
    int longestRun = 9; // runs of a few samples and of many take different paths
};

class RealtimeFrameUnit : public ::testing::TestWithParam<UnitCase> {};

// A whole unit in one wavefront pass against its stages and clip run one after another on the
// frames: outputs and states agree to the bit, across runs of every length.
TEST_P(RealtimeFrameUnit, WavefrontMatchesTheStagesInTurn) {
    const UnitCase c = GetParam();
    DesignFilter::Style style("", 1.0f); // builds the clip table
    style.clipBalance = 0.3f;
    const FunctionTable<float>& table = style.getClipTable().getTable();
    std::mt19937 random(c.n * 7 + c.stages * 3 + c.response + c.laneMask);
    std::uniform_real_distribution<float> signal(-2.0f, 2.0f), unit(0.0f, 1.0f);
    std::vector<int> runs = oddRuns(c.n, random, c.longestRun);
    // Distance in floats from one stage's q entries to the next: stage 2, run 3, lane 1 is at 2 *
    // 1024 + 13 = 2061.
    constexpr int row = 4 * cMax;
    // Being static, these keep the values of earlier cases, so the loop below must write every
    // entry that this case's runs use.
    alignas(16) static float f[4 * cMax], q[4 * row], d[4 * cMax], scales[4 * cMax],
        gains[4 * cMax];
    for (size_t e = 0; e < 4 * runs.size() && e < 4 * cMax; ++e) {
        f[e] = 0.02f + 0.9f * unit(random);
        // All four rows are filled even when fewer stages run, so the number of draws per entry
        // does not depend on the stage count.
        for (int s = 0; s < 4; ++s)
            q[s * row + int(e)] = 2.0f * unit(random) - 0.1f;
        d[e] = 0.3f * unit(random);
        scales[e] = 0.1f + 9.9f * unit(random);
        gains[e] = 1.0f / (0.1f + 9.9f * unit(random));
    }
    Lanes in, apart, together;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < c.n; ++i)
            in.lane[k][i] = 8.0f * signal(random);
    // Lane 3 is outside some of the masks, so the NaN meets both the clipped and the unclipped
    // path. A third of n rounds down to sample 0 for the shortest blocks.
    in.lane[3][c.n / 3] = cNaN;
    interleaveFrames(in.in, apart.frames, c.n);
    interleaveFrames(in.in, together.frames, c.n);
    alignas(16) float lowsA[16], bandsA[16], lowsB[16], bandsB[16];
    for (int e = 0; e < 16; ++e) {
        lowsA[e] = lowsB[e] = signal(random);
        bandsA[e] = bandsB[e] = 0.5f * signal(random);
    }
    constexpr float limit = 39.99f, gain = 1.7f;

    // The reference takes the whole block through one step before the next begins: the drive
    // stage, the plain stages, then the clip, each in place.
    vectorFilterDriveFramesFast(apart.frames, apart.frames, c.n, f, q, d, runs.data(), lowsA,
                                bandsA, gain, c.response);
    for (int s = 1; s < c.stages; ++s)
        vectorFilterFramesFast(apart.frames, apart.frames, c.n, f, q + s * row, runs.data(),
                               lowsA + 4 * s, bandsA + 4 * s, c.response);
    // With a mask of 0 this call still runs and must change nothing, since the single pass is then
    // given no clip at all.
    clipFramesFast(apart.frames, c.n, c.laneMask, limit, table.getSamples(),
                   table.getOffsetFraction(), table.getOffsetInteger(), table.getInverseStep(),
                   table.getMask(), scales, gains, runs.data());

    const FramesClip clip = svf_frames::framesClipOf(c.laneMask, limit, table, scales, gains);
    // Also in place: the pass may not overwrite a frame before it has read it, or the results part
    // from the reference.
    vectorFilterCascadeFramesFast(together.frames, together.frames, c.n, c.stages, f, q, row, d,
                                  runs.data(), lowsB, bandsB, gain, c.response,
                                  c.laneMask ? &clip : nullptr);

    // The frames are compared without being split into lanes; index 10 is lane 2 of sample 2.
    for (int i = 0; i < 4 * c.n; ++i)
        ASSERT_EQ(bits(apart.frames[i]), bits(together.frames[i]))
            << "lane " << i % 4 << " sample " << i / 4;
    // Only the states of the stages that ran are compared, four to a stage.
    for (int e = 0; e < 4 * c.stages; ++e) {
        EXPECT_EQ(bits(lowsA[e]), bits(lowsB[e])) << e;
        EXPECT_EQ(bits(bandsA[e]), bits(bandsB[e])) << e;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealtimeFrameUnit,
    ::testing::Values(UnitCase{4, 0, 0xF, 256}, UnitCase{4, 1, 0x5, 255}, UnitCase{4, 2, 0, 100},
                      UnitCase{2, 1, 0xF, 1}, UnitCase{2, 0, 0x8, 37}, UnitCase{1, 2, 0xF, 3},
                      UnitCase{1, 0, 0, 64}, UnitCase{3, 1, 0xF, 200}, UnitCase{4, 0, 0xF, 2},
                      UnitCase{4, 2, 0xF, 5}, UnitCase{4, 1, 0xF, 256, 60},
                      UnitCase{2, 2, 0x6, 255, 40}, UnitCase{1, 0, 0xF, 200, 33},
                      UnitCase{4, 0, 0, 256, 256}));

TEST(RealtimeTableLanes, LookupsMatchTheScalarLookup) {
    wave::Environment env(256);
    StateVariableFilter filter(&env); // fills the shared tables
    std::mt19937 random(5);
    for (const FunctionTable<float>* table :
         {&StateVariableFilter::sFreqTable, &StateVariableFilter::sDampTable,
          &StateVariableFilter::sDampLimitTable}) {
        // Reaches one unit past either end of the table, so out-of-range arguments are compared as
        // well as those inside.
        std::uniform_real_distribution<float> x(table->getMinimum() - 1.0f,
                                                table->getMaximum() + 1.0f);
        for (int i = 0; i < 20000; ++i) {
            alignas(16) float in[4] = {x(random), x(random), x(random), x(random)};
            // The first round holds the edges: a NaN, two values beyond the range of a 32-bit
            // integer, where a conversion to an index overflows, and the exact upper end of the
            // table.
            if (i == 0) {
                in[0] = cNaN;
                in[1] = 3e9f;
                in[2] = -3e9f;
                in[3] = table->getMaximum();
            }
            alignas(16) float out[4];
            // The aligned load and store need 16-byte addresses, hence the alignas on both arrays.
            _mm_store_ps(out, functiontable::lookupLanes(*table, _mm_load_ps(in)));
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(bits(out[k]), bits(table->lookup(in[k]))) << in[k];
        }
    }
}

TEST(RealtimeTableLanes, CharacteristicMatchesTheScalarReading) {
    DesignFilter::Style style("", 1.3f);
    shapeStyle(style);
    std::mt19937 random(9);
    // The peak range runs below 0 and above 1 on purpose, so both readings must treat values
    // outside that span alike.
    std::uniform_real_distribution<float> freq(0.0f, 19.0f), peak(-0.2f, 1.2f);
    for (int i = 0; i < 20000; ++i) {
        alignas(16) float f[4] = {freq(random), freq(random), freq(random), freq(random)};
        alignas(16) float p[4] = {peak(random), peak(random), peak(random), peak(random)};
        // The NaNs sit in different lanes, one as cut-off and one as peak. Negative zero equals
        // zero in a comparison but differs in its sign bit, which would show if only one form
        // carried it through.
        if (i == 0) {
            f[0] = cNaN;
            p[1] = cNaN;
            p[2] = -0.0f;
        }
        __m128 r, s, g;
        style.getFilterParametersLanes(_mm_load_ps(f), _mm_load_ps(p), r, s, g);
        alignas(16) float rl[4], sl[4], gl[4];
        _mm_store_ps(rl, r);
        _mm_store_ps(sl, s);
        _mm_store_ps(gl, g);
        for (int k = 0; k < 4; ++k) {
            float rs = 0.0f, ss = 0.0f, gs = 0.0f;
            style.getFilterParameters(f[k], p[k], rs, ss, gs);
            ASSERT_EQ(bits(rl[k]), bits(rs)) << f[k] << " " << p[k];
            ASSERT_EQ(bits(sl[k]), bits(ss)) << f[k] << " " << p[k];
            ASSERT_EQ(bits(gl[k]), bits(gs)) << f[k] << " " << p[k];
        }
    }
}

struct CoefficientCase {
    bool useStyle;
    int slope;
    int laneMask;
};

class RealtimeCoefficientLanes : public ::testing::TestWithParam<CoefficientCase> {};

// Four lanes of a run at once against one lane at a time; lanes outside the mask keep their
// entries untouched.
TEST_P(RealtimeCoefficientLanes, MatchLaneByLane) {
    const CoefficientCase c = GetParam();
    wave::Environment env(256);
    env.setSampleRate(48000.0f);
    DesignFilter::Style style("", 0.8f);
    shapeStyle(style);
    // Both filters share the environment and the style, so any difference comes from the way the
    // coefficients are computed.
    DesignFilter lanes(&env, &style), single(&env, &style);
    for (DesignFilter* filter : {&lanes, &single}) {
        filter->useStyle = c.useStyle;
        filter->fixedResonance = 0.7f;
        filter->fixedSaturation = 0.05f;
        filter->slope = GenericFilter::Slope(c.slope);
    }
    VectorFilterResponse response;
    int stages = 0;
    // Must come before the coefficient calls, which are given its stage count. The two filters are
    // set alike, so the second call yields the same count.
    lanes.prepareBlock(response, stages);
    single.prepareBlock(response, stages);
    std::mt19937 random(c.laneMask * 7 + c.slope);
    std::uniform_real_distribution<float> freq(-2.0f, 18.0f), peak(0.0f, 1.1f);
    for (int run = 0; run < 40; ++run) {
        float f[4], p[4];
        for (int k = 0; k < 4; ++k) {
            f[k] = freq(random);
            p[k] = peak(random);
        }
        // Counts only where the mask includes lane 0; elsewhere the entry keeps its earlier value
        // and the NaN must leave no trace.
        if (run == 0)
            f[0] = cNaN;
        // Something else in the entries first, which lanes outside the mask must keep.
        for (int k = 0; k < 4; ++k) {
            lanes.computeCoefficients(1.0f + float(k), 0.5f, stages, run * 4 + k, run * 4 + k,
                                      1.1f);
            single.computeCoefficients(1.0f + float(k), 0.5f, stages, run * 4 + k, run * 4 + k,
                                       1.1f);
        }
        // This call takes the number of the run, while the single form takes the number of the
        // entry: run 5, lane 2 is entry 22.
        lanes.computeCoefficientsLanes(f, p, c.laneMask, stages, run, 1.1f);
        for (int k = 0; k < 4; ++k)
            if (c.laneMask & (1 << k))
                single.computeCoefficients(f[k], p[k], stages, run * 4 + k, run * 4 + k, 1.1f);
        // All four lanes are checked, not just those in the mask, so a write outside the mask is
        // caught by the earlier values.
        for (int k = 0; k < 4; ++k) {
            StateVariableFilter::Coefficients a = lanes.getCoefficients(run * 4 + k, run * 4 + k);
            StateVariableFilter::Coefficients b = single.getCoefficients(run * 4 + k, run * 4 + k);
            ASSERT_EQ(bits(a.frequency), bits(b.frequency)) << run << " " << k;
            for (int s = 0; s < stages; ++s)
                ASSERT_EQ(bits(a.damping[s]), bits(b.damping[s])) << run << " " << k << " " << s;
            ASSERT_EQ(bits(a.saturation), bits(b.saturation)) << run << " " << k;
            ASSERT_EQ(bits(a.clipGain), bits(b.clipGain)) << run << " " << k;
            ASSERT_EQ(bits(a.outputGain), bits(b.outputGain)) << run << " " << k;
        }
        // The single filter computed its masked lanes in rising order, so its last values are
        // those of the highest one, lane 2 for mask 0x6. The four-lane call must leave the same
        // behind.
        EXPECT_EQ(bits(lanes.getLastFrequency()), bits(single.getLastFrequency()));
        EXPECT_EQ(bits(lanes.getLastPeak()), bits(single.getLastPeak()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RealtimeCoefficientLanes,
                         ::testing::Values(CoefficientCase{true, 3, 0xF},
                                           CoefficientCase{true, 1, 0x6},
                                           CoefficientCase{true, 2, 0x8},
                                           CoefficientCase{false, 3, 0xF},
                                           CoefficientCase{false, 1, 0x1}));

// Run 0's coefficients are kept while their inputs hold; every change that customize reads
// between two calls with the same controls must still reach them.
TEST(RealtimeCoefficientLanes, KeptEntriesFollowEveryCharacteristicChange) {
    wave::Environment env(256);
    env.setSampleRate(48000.0f);
    // The second style is never shaped, so switching to it changes the characteristic although
    // both are built with the same arguments.
    DesignFilter::Style style("", 0.8f), other("", 0.8f);
    shapeStyle(style);
    const float f[4] = {9.0f, 11.5f, 7.25f, 13.0f}, p[4] = {0.3f, 0.75f, 1.0f, 0.5f};
    // The name only labels a failure. An edit changes either the filter it is given or the style
    // it captured by reference.
    struct Edit {
        const char* name;
        std::function<void(DesignFilter&)> apply;
    };
    // The edits add up, as nothing is undone between rounds, so their order matters: the style
    // edits come before the switch to the other style, and the fixed values change only after
    // useStyle has been cleared.
    const Edit edits[] = {
        {"nothing", [](DesignFilter&) {}},
        {"store", [&](DesignFilter&) { style.store(f[1], p[1], 3.0f, 0.4f, 2.5f); }},
        {"store for all cut-offs",
         [&](DesignFilter&) { style.storeForAllCutOff(p[2], 0.2f, 0.1f, 0.3f); }},
        {"interpolate", [&](DesignFilter&) { style.interpolateArea(0, 10); }},
        {"bound", [&](DesignFilter&) { style.upperBound = 15.0f; }},
        {"built-in", [&](DesignFilter&) { style.initializeBuiltIn(); }},
        {"other style", [&](DesignFilter& d) { d.setStyle(&other); }},
        {"no style flag", [](DesignFilter& d) { d.useStyle = false; }},
        {"fixed resonance", [](DesignFilter& d) { d.fixedResonance = 3.0f; }},
        {"fixed saturation", [](DesignFilter& d) { d.fixedSaturation = 0.09f; }},
        {"fixed clip gain", [](DesignFilter& d) { d.fixedClipGain = 5.0f; }},
    };
    // One filter lives through all rounds, so it always has earlier entries it could wrongly hold
    // on to.
    DesignFilter kept(&env, &style);
    kept.slope = GenericFilter::Slope(3);
    VectorFilterResponse response;
    int stages = 0;
    for (const Edit& edit : edits) {
        kept.prepareBlock(response, stages);
        // Fills run 0 with the inputs as they were before the edit. The call after the edit has
        // the same controls and no prepareBlock in between, so the filter must notice the change
        // by itself.
        kept.computeCoefficientsLanes(f, p, 0xF, stages, 0, 1.1f);
        edit.apply(kept);
        kept.computeCoefficientsLanes(f, p, 0xF, stages, 0, 1.1f);
        // A new filter has nothing kept and serves as the reference. It must copy every setting an
        // edit can change; an edit of another filter member needs its own line here.
        DesignFilter fresh(&env, kept.getStyle());
        fresh.slope = GenericFilter::Slope(3);
        fresh.useStyle = kept.useStyle.get();
        fresh.fixedResonance = kept.fixedResonance.get();
        fresh.fixedSaturation = kept.fixedSaturation.get();
        fresh.fixedClipGain = kept.fixedClipGain.get();
        fresh.prepareBlock(response, stages);
        fresh.computeCoefficientsLanes(f, p, 0xF, stages, 0, 1.1f);
        for (int k = 0; k < 4; ++k) {
            StateVariableFilter::Coefficients a = kept.getCoefficients(k, k);
            StateVariableFilter::Coefficients b = fresh.getCoefficients(k, k);
            EXPECT_EQ(bits(a.frequency), bits(b.frequency)) << edit.name << " " << k;
            for (int s = 0; s < stages; ++s)
                EXPECT_EQ(bits(a.damping[s]), bits(b.damping[s])) << edit.name << " " << k;
            EXPECT_EQ(bits(a.saturation), bits(b.saturation)) << edit.name << " " << k;
            EXPECT_EQ(bits(a.clipGain), bits(b.clipGain)) << edit.name << " " << k;
            EXPECT_EQ(bits(a.outputGain), bits(b.outputGain)) << edit.name << " " << k;
        }
    }
}

// A run whose inputs are the previous run's takes that run's entries in its own lanes; lanes
// outside the mask keep theirs.
TEST(RealtimeCoefficientLanes, ARepeatedRunTakesThePreviousEntries) {
    wave::Environment env(256);
    env.setSampleRate(48000.0f);
    DesignFilter::Style style("", 0.8f);
    shapeStyle(style);
    const float f[4] = {9.0f, 11.5f, 7.25f, 13.0f}, p[4] = {0.3f, 0.75f, 1.0f, 0.5f};
    DesignFilter copied(&env, &style), computed(&env, &style);
    VectorFilterResponse response;
    int stages = 0;
    for (DesignFilter* filter : {&copied, &computed}) {
        filter->slope = GenericFilter::Slope(3);
        filter->prepareBlock(response, stages);
        // Entries 4 to 7 are run 1. They get other values first, so it shows which of them the
        // calls below replace.
        for (int k = 0; k < 4; ++k)
            filter->computeCoefficients(2.0f + float(k), 0.1f, stages, 4 + k, 4 + k, 1.1f);
    }
    // Two blocks' first runs: the second knows its inputs whole.
    copied.computeCoefficientsLanes(f, p, 0x6, stages, 0, 1.1f);
    copied.computeCoefficientsLanes(f, p, 0x6, stages, 0, 1.1f);
    // Same inputs as run 0, so lanes 1 and 2 can take its entries: 5 and 6 are replaced, 4 and 7
    // keep the values set above.
    copied.computeCoefficientsLanes(f, p, 0x6, stages, 1, 1.1f);
    // This filter never saw run 0, so it has no previous run with these inputs to copy from.
    computed.computeCoefficientsLanes(f, p, 0x6, stages, 1, 1.1f);
    for (int k = 4; k < 8; ++k) {
        StateVariableFilter::Coefficients a = copied.getCoefficients(k, k);
        StateVariableFilter::Coefficients b = computed.getCoefficients(k, k);
        EXPECT_EQ(bits(a.frequency), bits(b.frequency)) << k;
        for (int s = 0; s < stages; ++s)
            EXPECT_EQ(bits(a.damping[s]), bits(b.damping[s])) << k << " " << s;
        EXPECT_EQ(bits(a.saturation), bits(b.saturation)) << k;
        EXPECT_EQ(bits(a.clipGain), bits(b.clipGain)) << k;
        EXPECT_EQ(bits(a.outputGain), bits(b.outputGain)) << k;
    }
}

// The render call runs with flush-to-zero and hands the host's mode back: a loop of gain 0.9
// decays to exact silence instead of sticking at the smallest denormal, and the thread's control
// register is as the host left it.
TEST(RealtimeFlushToZero, TailEndsInSilenceAndTheHostModeComesBack) {
    engine_test::DuskvaleRig rig;
    rig.wetOnly();
    rig.set(rig->delayLeft.delayTime, 0.01f);
    rig.set(rig->delayRight.delayTime, 0.01f);
    // A gain above one half: without flushing, 0.9 times the smallest denormal rounds back to it.
    for (DelayParameterSet* d : {&rig->delayLeft, &rig->delayRight})
        rig.set(d->feedback, engine_bench::feedbackPosition(*rig, 0.9f));
    const unsigned int hostMode = 0x1F80; // everything masked, no flushing
    // The low six bits of the register are sticky exception flags that ordinary arithmetic sets,
    // so they are left out of the comparison. The flush-to-zero and denormals-are-zero bits lie
    // outside them and are compared.
    const unsigned int statusFlags = 0x3F;
    // The register belongs to the thread, so this has to be set on the thread that renders, before
    // the first call.
    _mm_setcsr(hostMode);
    rig.run(engine_bench::noise(44100, 4));
    EXPECT_EQ(_mm_getcsr() & ~statusFlags, hostMode);
    // At a gain of 0.9 a full-scale signal needs about 829 passes through the loop to fall below
    // the smallest normal float, hence the long silence.
    engine_test::StereoBuffer tail = rig.silence(30 * 44100);
    EXPECT_EQ(_mm_getcsr() & ~statusFlags, hostMode);
    // Looks at the end of the tail only. Zero bits mean exactly +0, so a leftover denormal fails,
    // and so does a negative zero.
    for (size_t i = tail.left.size() - 4096; i < tail.left.size(); ++i) {
        ASSERT_EQ(bits(tail.left[i]), 0u) << i;
        ASSERT_EQ(bits(tail.right[i]), 0u) << i;
    }
}

} // namespace
