/*
 * Checks the coefficients a filter unit computes for the runs of a block, a run being a stretch of
 * samples that share one set of coefficients. The first test feeds equal controls to two filters,
 * one taking all runs in a single call and the other one run at a time, and compares the results
 * by bit pattern. It writes its own run lengths, so it does not depend on how a unit cuts a block.
 * That cutting is the subject of the second test, which pulls several filters on one shared unit
 * and compares the unit's run lengths with a plain sample-by-sample model.
 */
#include "dsp/filters/DesignFilter.h"
#include "dsp/kernels/KernelSet.h"
#include "dsp/support/filter_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace filter_test;

namespace {

// Bit patterns make equal NaNs match and tell -0.0 from 0.0; comparing floats with == would do the
// opposite in both cases.
uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float cInf = std::numeric_limits<float>::infinity();

// How the four lanes read their controls.
enum class Lanes {
    Distinct,      // each its own
    Pairs,         // lanes 1 and 3 read the very controls of lanes 0 and 2
    PairsInactive, // as Pairs, lane 3 inactive
    Middle,        // only lanes 1 and 2 active
    Last,          // only lane 3 active
};

enum class Values {
    Random,    // every sample its own
    Extremes,  // NaN, infinities, huge, negative zero, denormal
    Repeating, // the same for a few runs and from block to block
};

struct BatchCase {
    // Also becomes the suffix of the test's name, so two cases must still differ once punctuation
    // is replaced.
    const char* what;
    Lanes lanes;
    Values values;
    int slope;
    int styleMode; // 0 shaped characteristic, 1 fixed settings, 2 no characteristic
    bool peakMute;
};

class CoefficientRuns : public ::testing::TestWithParam<BatchCase> {};

// The batch over a block's runs against one call per run, as the runs were computed before, bit
// for bit: every entry of every lane (inactive lanes keep theirs), over run counts 1 .. 33 and
// consecutive blocks (run 0 kept, runs copied), on every kernel set the processor runs.
TEST_P(CoefficientRuns, MatchOneCallPerRun) {
    const BatchCase c = GetParam();
    const KernelSet initial = activeKernelSet();
    std::vector<KernelSet> sets{KernelSet::Sse2};
    if (processorHasAvx2())
        sets.push_back(KernelSet::Avx2);
    for (KernelSet set : sets) {
        SCOPED_TRACE(kernelSetName(set));
        useKernelSet(set);
        // Environment, style and filters are new for each kernel set but stay for all blocks and
        // run counts below, so whatever a filter keeps from one block enters the next comparison.
        wave::Environment env(256);
        env.setSampleRate(48000.0f);
        DesignFilter::Style style("", 0.8f);
        shapeStyle(style);
        // Mode 1 still hands the style over and only leaves useStyle off, while mode 2 passes no
        // style at all.
        DesignFilter::Style* used = c.styleMode == 2 ? nullptr : &style;
        DesignFilter batch(&env, used), single(&env, used);
        for (DesignFilter* filter : {&batch, &single}) {
            filter->useStyle = c.styleMode == 0;
            filter->fixedResonance = 0.7f;
            filter->fixedSaturation = 0.05f;
            filter->fixedClipGain = 2.5f;
            filter->slope = GenericFilter::Slope(c.slope);
        }
        VectorFilterResponse response;
        // Filled in by prepareBlock. Both filters have the same slope, so the second call leaves
        // the same count, which then bounds the damping comparison.
        int stages = 0;
        batch.prepareBlock(response, stages);
        single.prepareBlock(response, stages);

        // The seed depends on the case alone, so a failure repeats and each kernel set gets the
        // same controls. Slope 3 with Pairs and Random gives 3 * 31 + 1 * 7 + 0 = 100.
        std::mt19937 random(unsigned(c.slope * 31 + int(c.lanes) * 7 + int(c.values)));
        // Peaks reach below 0 and above 1, so values outside that range are compared as well.
        std::uniform_real_distribution<float> freq(-2.0f, 20.0f), peak(-0.2f, 1.3f),
            mute(0.0f, 1.0f);
        const float extremes[] = {cNaN, cInf,   -cInf, 1e30f,  -1e30f, -0.0f,
                                  0.0f, 1e-40f, 40.0f, -15.0f, 0.5f,   1.0f};
        // Both bounds are inclusive, hence the size less one.
        std::uniform_int_distribution<int> extreme(0, int(std::size(extremes)) - 1);

        std::vector<float> freqs[4], peaks[4], mutes[4];
        for (int blockIndex = 0; blockIndex < 3; ++blockIndex)
            for (int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 33}) {
                SCOPED_TRACE(::testing::Message() << "block " << blockIndex << " runs " << count);
                // Run lengths 1, 2, 3, 5, 8 in turn.
                std::vector<int32_t> runs;
                int n = 0;
                for (int r = 0; r < count; ++r) {
                    // Five runs take 19 samples. The largest count, 33, takes six such rounds plus
                    // 1 + 2 + 3, which is 120 samples and fits the block size of 256.
                    const int length = (int[]){1, 2, 3, 5, 8}[r % 5];
                    runs.push_back(length);
                    n += length;
                }
                // All four lanes are filled even where pairs read only lanes 0 and 2.
                for (int l = 0; l < 4; ++l) {
                    freqs[l].resize(size_t(n));
                    peaks[l].resize(size_t(n));
                    mutes[l].resize(size_t(n));
                    // Here r is the run that holds sample i and start its first sample. With
                    // lengths 1, 2, 3 the run advances at i = 1 and i = 3, so samples 1 and 2 both
                    // see r = 1.
                    for (int i = 0, r = 0, start = 0; i < n; ++i) {
                        if (i == start + runs[size_t(r)])
                            start += runs[size_t(r++)];
                        switch (c.values) {
                        case Values::Random:
                            freqs[l][size_t(i)] = freq(random);
                            peaks[l][size_t(i)] = peak(random);
                            mutes[l][size_t(i)] = mute(random);
                            break;
                        case Values::Extremes:
                            freqs[l][size_t(i)] = extremes[extreme(random)];
                            peaks[l][size_t(i)] = extremes[extreme(random)];
                            mutes[l][size_t(i)] = extremes[extreme(random)];
                            break;
                        case Values::Repeating:
                            // Changes every third run, the same in every block.
                            freqs[l][size_t(i)] = 5.0f + float(l) + float(r / 3);
                            // Runs 0 to 2 read 0.25 and runs 3 to 5 read 0.35; at run 12 the value
                            // is back at 0.25.
                            peaks[l][size_t(i)] = 0.25f + 0.1f * float(r / 3 % 4);
                            mutes[l][size_t(i)] = 0.5f;
                            break;
                        }
                    }
                }
                const float* f[4];
                const float* p[4];
                const float* m[4];
                for (int l = 0; l < 4; ++l) {
                    const bool pairs = c.lanes != Lanes::Distinct && c.lanes != Lanes::Middle &&
                                       c.lanes != Lanes::Last;
                    // Clearing the lowest bit maps lanes 0, 1, 2, 3 to 0, 0, 2, 2. Paired lanes
                    // thus share the same pointers, not just equal values.
                    const int source = pairs ? l & ~1 : l;
                    f[l] = freqs[source].data();
                    p[l] = peaks[source].data();
                    m[l] = c.peakMute ? mutes[source].data() : nullptr;
                }
                // Bit l stands for lane l, so 0x6 keeps lanes 1 and 2 and 0x8 only lane 3.
                int laneMask = 0xF;
                if (c.lanes == Lanes::PairsInactive)
                    laneMask = 0x7;
                else if (c.lanes == Lanes::Middle)
                    laneMask = 0x6;
                else if (c.lanes == Lanes::Last)
                    laneMask = 0x8;
                // The batch learns of an inactive lane from its null peak pointer, the call per
                // run from the mask, so the two must agree.
                for (int l = 0; l < 4; ++l)
                    if (!(laneMask & (1 << l)))
                        p[l] = nullptr;

                // The batch call is given only the number of runs, so the lengths have to be in
                // the filter's own table before it.
                std::copy(runs.begin(), runs.end(), batch.editRuns());
                batch.computeCoefficientsRuns(f, p, m, stages, count, 1.1f);
                // Start is the first sample of run r; the step adds the length of the finished run
                // before r moves on.
                for (int r = 0, start = 0; r < count; start += runs[size_t(r++)]) {
                    float runFreqs[4] = {}, runPeaks[4] = {};
                    for (int l = 0; l < 4; ++l)
                        if (p[l]) {
                            // A run takes its controls from its first sample alone. The peak is
                            // multiplied by the mute here, whereas the batch receives the two
                            // signals separately and has to form the product itself.
                            runFreqs[l] = f[l][start];
                            runPeaks[l] = m[l] ? p[l][start] * m[l][start] : p[l][start];
                        }
                    single.computeCoefficientsLanes(runFreqs, runPeaks, laneMask, stages, r, 1.1f);
                }

                for (int r = 0; r < count; ++r)
                    for (int l = 0; l < 4; ++l) {
                        // Each run owns four consecutive entries, one per lane: run 2, lane 3 is
                        // entry 11.
                        const int entry = 4 * r + l;
                        const StateVariableFilter::Coefficients a =
                            batch.getCoefficients(entry, entry);
                        const StateVariableFilter::Coefficients b =
                            single.getCoefficients(entry, entry);
                        ASSERT_EQ(bits(a.frequency), bits(b.frequency)) << r << " " << l;
                        // Only the stages in use are compared.
                        for (int s = 0; s < stages; ++s)
                            ASSERT_EQ(bits(a.damping[s]), bits(b.damping[s]))
                                << r << " " << l << " " << s;
                        ASSERT_EQ(bits(a.saturation), bits(b.saturation)) << r << " " << l;
                        ASSERT_EQ(bits(a.clipGain), bits(b.clipGain)) << r << " " << l;
                        ASSERT_EQ(bits(a.outputGain), bits(b.outputGain)) << r << " " << l;
                    }
                // The frequency and peak kept after the block must agree too, not only the table
                // entries.
                ASSERT_EQ(bits(batch.getLastFrequency()), bits(single.getLastFrequency()));
                ASSERT_EQ(bits(batch.getLastPeak()), bits(single.getLastPeak()));
            }
    }
    useKernelSet(initial);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoefficientRuns,
    ::testing::Values(
        BatchCase{"distinct", Lanes::Distinct, Values::Random, 3, 0, true},
        BatchCase{"pairs", Lanes::Pairs, Values::Random, 3, 0, true},
        BatchCase{"pairs, no peak mute", Lanes::Pairs, Values::Random, 2, 0, false},
        BatchCase{"pairs, one stage", Lanes::Pairs, Values::Random, 1, 0, true},
        BatchCase{"pairs, one lane inactive", Lanes::PairsInactive, Values::Random, 3, 0, true},
        BatchCase{"middle lanes", Lanes::Middle, Values::Random, 3, 0, false},
        BatchCase{"last lane", Lanes::Last, Values::Random, 2, 0, true},
        BatchCase{"pairs, extremes", Lanes::Pairs, Values::Extremes, 3, 0, true},
        BatchCase{"distinct, extremes", Lanes::Distinct, Values::Extremes, 3, 0, true},
        BatchCase{"pairs, repeating", Lanes::Pairs, Values::Repeating, 3, 0, true},
        BatchCase{"distinct, repeating", Lanes::Distinct, Values::Repeating, 2, 0, false},
        BatchCase{"pairs, fixed settings", Lanes::Pairs, Values::Random, 3, 1, true},
        BatchCase{"pairs, no characteristic", Lanes::Pairs, Values::Extremes, 3, 2, true},
        BatchCase{"middle, repeating, no characteristic", Lanes::Middle, Values::Repeating, 3, 2,
                  true}),
    [](const ::testing::TestParamInfo<BatchCase>& info) {
        // Test names may hold only letters, digits and underscores, so "pairs, one stage" becomes
        // "pairs__one_stage". The cast matters because isalnum is undefined for negative char
        // values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The runs of a block over several moving lanes: a run starts at every multiple of 32 and where
// any lane has moved more than 0.1 from its value at the run's start.
std::vector<int> expectedRuns(const std::vector<std::function<float(int)>>& lanes, int n) {
    std::vector<int> runs;
    for (int start = 0; start < n;) {
        // The next multiple of 32 after start, or the end of the block: a run starting at 40 ends
        // at 64 at the latest.
        int end = std::min(n, (start / 32 + 1) * 32);
        // Starting one past start gives every run at least one sample, so the outer loop always
        // advances.
        for (int i = start + 1; i < end; ++i) {
            bool moved = false;
            // Any comparison with NaN is false, so a move to or from NaN does not cut, nor does
            // infinity against the same infinity. A move from 1 to infinity does.
            for (const auto& lane : lanes)
                moved = moved || std::fabs(lane(i) - lane(start)) > 0.1f;
            if (moved) {
                end = i;
                break;
            }
        }
        runs.push_back(end - start);
        start = end;
    }
    return runs;
}

TEST(CoefficientRunCuts, FollowEveryMovingLane) {
    struct Case {
        const char* what;
        std::vector<std::function<float(int)>> lanes;
        int n;
    };
    // A staircase by integer division: steps(3, 0.2f) gives 0, 0, 0, 0.2 and so on. The returned
    // function outlives this call, so it must capture by value.
    auto steps = [](int every, float size) {
        return [every, size](int i) { return size * float(i / every); };
    };
    // Two traces of the model: the moves in the last samples end the block with runs of 29, 1 and
    // 2 after seven of 32, and the short block of 3 splits into 2 and 1.
    const Case cases[] = {
        {"one lane moving slowly", {[](int i) { return 8.0f + 0.01f * float(i); }}, 256},
        {"two lanes, moves at different samples", {steps(3, 0.2f), steps(5, 0.2f)}, 250},
        {"four lanes, one of them fast",
         {steps(50, 1.0f), steps(7, 0.3f), steps(1, 0.0f),
          [](int i) { return std::sin(float(i) * 0.3f); }},
         255},
        {"moves of exactly 0.1 never cut", {steps(1, 0.1f), steps(2, 0.1f)}, 64},
        {"NaN and infinities",
         {[](int i) { return i % 7 == 3 ? cNaN : 0.0f; },
          [](int i) { return i % 11 == 5 ? cInf : (i % 13 == 2 ? -cInf : 1.0f); }},
         101},
        {"moves in the last samples",
         {[](int i) { return i >= 254 ? 1.0f : 0.0f; },
          [](int i) { return i == 253 ? 1.0f : 0.0f; }},
         256},
        {"short blocks", {steps(2, 0.5f), steps(3, 0.5f)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wave::Environment env(256);
        ConstantSource input(&env, 0.1f);
        StateVariableFilter unit(&env);
        std::vector<std::unique_ptr<SequenceSource>> sources;
        std::vector<std::unique_ptr<GenericFilter>> filters;
        // The filters are given raw pointers to the sources. Holding each object by unique_ptr
        // keeps its address fixed while the vectors grow.
        for (const auto& lane : c.lanes) {
            sources.push_back(std::make_unique<SequenceSource>(&env, lane));
            filters.push_back(std::make_unique<GenericFilter>(&env));
            GenericFilter& filter = *filters.back();
            filter.setInput(&input);
            filter.setParallelFilter(&unit);
            setControls(filter, 1000.0, 0.3f, GenericFilter::cLowPass, GenericFilter::cSlope48dB);
            filter.frequency.setController(sources.back().get());
        }
        env.beginBlock();
        // Pulling one filter computes all lanes of the shared unit, so the other filters need no
        // pull of their own.
        filters.front()->pull(c.n, wave::cNormalPull);
        env.endBlock(c.n);
        EXPECT_EQ(std::vector<int>(unit.getRuns(), unit.getRuns() + unit.getRunCount()),
                  expectedRuns(c.lanes, c.n));
    }
}

} // namespace
