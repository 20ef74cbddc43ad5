/*
 * Tests the state variable filter through whole graphs: sources drive the controls of a
 * GenericFilter, which hands the filtering to a unit, either alone or as one of up to four lanes.
 * Most tests render some blocks and then inspect the output, the unit's run lengths or its states;
 * others read the static tables or the coefficients directly. Expected values come from closed
 * formulas, chiefly atan for the clip and 2 (1 - r^0.25) for the damping. Blocks hold at most 256
 * samples, which explains many of the lengths and call counts used here.
 */
#include "dsp/filters/StateVariableFilter.h"
#include "dsp/support/filter_test_support.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <utility>

using namespace filter_test;

namespace {

// Records every customize call: the run's first frequency and its effective peak.
class RecordingFilter : public StateVariableFilter {
public:
    using StateVariableFilter::StateVariableFilter;
    // Forwards to the base after recording, so the filter sounds the same as an unrecorded one.
    void customize(float freq, float peak, float& resonance, float& saturation,
                   float& clipGain) override {
        calls.emplace_back(freq, peak);
        StateVariableFilter::customize(freq, peak, resonance, saturation, clipGain);
    }
    std::vector<std::pair<float, float>> calls;
};

// Copies the run lengths of the block computed last; earlier blocks are no longer visible here.
std::vector<int> runsOf(const StateVariableFilter& filter) {
    return {filter.getRuns(), filter.getRuns() + filter.getRunCount()};
}

// The members are built in declaration order and destroyed in reverse: env must come first because
// the others take its address, and filter last because it refers to both input and unit.
struct SingleFilter {
    explicit SingleFilter(float inputValue = 0.1f)
        : env(256), input(&env, inputValue), unit(&env), filter(&env) {
        filter.setFilter(&unit);
        filter.setInput(&input);
        setControls(filter, 1000.0, 0.0f, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
    }
    wave::Environment env;
    ConstantSource input;
    RecordingFilter unit;
    GenericFilter filter;
};

} // namespace

TEST(SvfFilterRuns, ConstantControlsGiveOneRunPerBlock) {
    SingleFilter f;
    render(f.env, f.filter, 512);
    // 512 samples are two blocks of 256 with one customize call each. Without a moving control the
    // limit of 32 samples does not apply.
    EXPECT_EQ(f.unit.calls.size(), 2u);
    EXPECT_EQ(runsOf(f.unit), std::vector<int>{256});
}

TEST(SvfFilterRuns, VaryingPeakStartsARunEvery32Samples) {
    SingleFilter f;
    SequenceSource peak(&f.env, [](int i) { return float(i) / 256.0f; });
    f.filter.peak.setController(&peak);
    render(f.env, f.filter, 100);
    // 100 samples make three full runs and a remainder of 4.
    EXPECT_EQ(runsOf(f.unit), (std::vector<int>{32, 32, 32, 4}));
    ASSERT_EQ(f.unit.calls.size(), 4u);
    EXPECT_EQ(f.unit.calls[1].second, 32.0f / 256.0f); // the run's first peak
}

TEST(SvfFilterRuns, PeakMuteSignalStartsARunEvery32Samples) {
    SingleFilter f;
    ConstantSource mute(&f.env, 0.5f);
    // A second argument of 0 makes the value hold at once, without a glide.
    f.filter.peak.getParameter().setInterpolated(0.8f, 0.0f);
    f.filter.peakMuteSwitch = true;
    f.filter.setPeakMuteController(&mute);
    render(f.env, f.filter, 64);
    // The mute signal stays at 0.5 throughout, yet its presence alone brings the cuts at 32.
    EXPECT_EQ(runsOf(f.unit), (std::vector<int>{32, 32}));
    EXPECT_FLOAT_EQ(f.unit.calls[0].second, 0.4f); // peak times peak mute
}

TEST(SvfFilterRuns, FrequencyMovesStartRuns) {
    struct Case {
        const char* what;
        std::function<float(int)> freq;
        std::vector<int> runs;
    };
    // In the ramp, sample 1 has moved 0.0625 and sample 2 0.125, so each run lasts two samples. In
    // the last case the jump at 40 cuts the run begun at 32, and the next one ends at 64, giving
    // 32, 8, 24, 6.
    const Case cases[] = {
        {"a ramp of 1/16 per sample passes 0.1 at the second sample",
         [](int i) { return 10.0f + 0.0625f * float(i); },
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"a jump of exactly 0.1 starts no run", [](int i) { return i < 5 ? 0.0f : 0.1f; }, {20}},
        {"a jump just above 0.1 starts one", [](int i) { return i < 5 ? 0.0f : 0.1001f; }, {5, 15}},
        {"runs are also cut at 32", [](int i) { return i < 40 ? 0.0f : 1.0f; }, {32, 8, 24, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SingleFilter f;
        SequenceSource freq(&f.env, c.freq);
        f.filter.frequency.setController(&freq);
        // The expected runs cover the whole block, so their sum is the number of samples to
        // render.
        const int n = std::accumulate(c.runs.begin(), c.runs.end(), 0);
        render(f.env, f.filter, n);
        EXPECT_EQ(runsOf(f.unit), c.runs);
        // The last customize call must have seen the frequency at the first sample of the last
        // run; in the last case that is sample 70 - 6 = 64.
        EXPECT_EQ(f.unit.calls.back().first, c.freq(n - c.runs.back()));
    }
}

TEST(SvfFilter, SlopeGivesTheStageCountAndResponseThreeIsBandPass) {
    // cNoSlope still filters, with four stages, although isSlopeSupported denies it below.
    const std::pair<GenericFilter::Slope, int> cases[] = {{GenericFilter::cSlope12dB, 1},
                                                          {GenericFilter::cSlope24dB, 2},
                                                          {GenericFilter::cSlope48dB, 4},
                                                          {GenericFilter::cNoSlope, 4}};
    for (auto [slope, stages] : cases) {
        SingleFilter f(0.5f);
        f.filter.slope = slope;
        render(f.env, f.filter, 256);
        // A constant through a low-pass charges every stage that runs, so a low state still at
        // zero means the stage was not computed. With a single filter the first four state entries
        // are its stages.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(f.unit.getLowState(s) != 0.0f, s < stages)
                << "slope " << slope << " stage " << s;
    }
    wave::Environment env(256);
    StateVariableFilter unit(&env);
    EXPECT_FALSE(unit.isSlopeSupported(GenericFilter::cNoSlope));
    EXPECT_TRUE(unit.isSlopeSupported(GenericFilter::cSlope48dB));
    EXPECT_TRUE(unit.isResponseSupported(GenericFilter::Response(3)));

    // Any response other than low- and high-pass is band-pass.
    std::vector<float> outputs[2];
    // Each pass builds its own environment, source and unit, so both start from the same state and
    // the outputs can be compared for equality.
    for (int k = 0; k < 2; ++k) {
        wave::Environment env2(256);
        SineSource input(&env2, 700.0, 0.3f);
        StateVariableFilter svf(&env2);
        GenericFilter filter(&env2);
        filter.setFilter(&svf);
        filter.setInput(&input);
        setControls(filter, 1000.0, 0.5f, GenericFilter::Response(k == 0 ? 2 : 3),
                    GenericFilter::cSlope24dB);
        outputs[k] = render(env2, filter, 1024);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(SvfFilter, SampleRateChangeTakesEffectAtTheNextBlock) {
    // The cut-off follows the rate: 1 kHz stays at -6 dB whatever the rate.
    for (float rate : {44100.0f, 22050.0f, 96000.0f}) {
        wave::Environment env(256);
        SineSource input(&env, 1000.0, 0.1f);
        StateVariableFilter svf(&env);
        GenericFilter filter(&env);
        filter.setFilter(&svf);
        filter.setInput(&input);
        setControls(filter, 1000.0, 0.0f, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
        render(env, filter, 256); // the first block at 44.1 kHz
        env.setSampleRate(rate);
        // One second of samples at the new rate. With peak 0 the damping is 2 and the gain at the
        // cut-off is 1/2, or -6.02 dB.
        std::vector<float> y = render(env, filter, int(rate));
        EXPECT_NEAR(toDB(toneAmplitude(y, size_t(rate / 2), 1000.0, rate) / 0.1), -6.0, 0.2)
            << rate;
    }
}

TEST(SvfFilter, TablesHoldTheCurves) {
    wave::Environment env(256);
    StateVariableFilter filter(&env);
    ASSERT_TRUE(StateVariableFilter::sInitialized);
    // The table is indexed by log2 of the frequency over the sample rate, so 0 is the sample rate
    // itself and -10 is 1/1024 of it.
    EXPECT_EQ(StateVariableFilter::sFreqTable.getSize(), 8192);
    EXPECT_EQ(StateVariableFilter::sFreqTable.getMinimum(), -30.0f);
    EXPECT_EQ(StateVariableFilter::sFreqTable.getMaximum(), 20.0f);
    EXPECT_EQ(StateVariableFilter::sDampTable.getSize(), 4096);
    EXPECT_EQ(StateVariableFilter::sDampLimitTable.getSize(), 8192);
    EXPECT_EQ(StateVariableFilter::sDefaultClipTable.getTable().getSize(), 8192);
    EXPECT_EQ(StateVariableFilter::sDefaultClipTable.getClipBalance(), 1.0f);

    // Peak 0 damps fully, peak 1 (resonance 0.999) nearly not at all.
    EXPECT_FLOAT_EQ(StateVariableFilter::sDampTable.lookup(0.0f), 2.0f);
    // The curve gives about 0.0005 here. Above resonance 1 it turns negative, which the next check
    // expects.
    EXPECT_NEAR(StateVariableFilter::sDampTable.lookup(0.999f), 2.0 * (1.0 - std::pow(0.999, 0.25)),
                1e-5);
    EXPECT_LT(StateVariableFilter::sDampTable.lookup(1.5f), 0.0f);
    // At or above the sample rate the coefficient is 0.95; a small one leaves the limit at 2.
    EXPECT_FLOAT_EQ(StateVariableFilter::sFreqTable.lookup(0.0f), 0.95f);
    EXPECT_FLOAT_EQ(StateVariableFilter::sFreqTable.lookup(3.0f), 0.95f);
    // The angle is 2^-10 times pi / 3, about 0.00102, so the coefficient is about 0.00205.
    EXPECT_NEAR(StateVariableFilter::sFreqTable.lookup(-10.0f),
                2.0 * std::sin(std::pow(2.0, -10.0) * std::numbers::pi / 3.0), 1e-6);
    EXPECT_FLOAT_EQ(StateVariableFilter::sDampLimitTable.lookup(0.005f), 2.0f);
    // 2 / 0.95 - 0.95 is about 1.155, so the highest coefficient holds the damping well below 2.
    EXPECT_NEAR(StateVariableFilter::sDampLimitTable.lookup(0.95f), 2.0 / 0.95 - 0.95, 1e-4);

    float resonance, saturation, clipGain;
    // Peak 1 is scaled to 0.999, which keeps the damping just above zero. The three results are
    // pure outputs and need no initial values.
    filter.customize(10.0f, 1.0f, resonance, saturation, clipGain);
    EXPECT_EQ(resonance, 0.999f);
    EXPECT_EQ(saturation, 0.0f);
    EXPECT_EQ(clipGain, 0.1f);
}

TEST(SvfFilter, DefaultClipIsNearlyTransparentForSmallSignalsAndSymmetricForLargeOnes) {
    for (float level : {0.01f, 8.0f, -8.0f}) {
        SingleFilter f(level);
        // At 15 kHz the low-pass has long settled on the constant after 4096 samples, leaving the
        // clip as the only thing that shapes the value.
        f.filter.frequency.getParameter().setInterpolated(freqToExpFreq(15000.0f), 0.0f);
        std::vector<float> y = render(f.env, f.filter, 4096);
        // A settled constant through the open low-pass: atan(0.1 x) / 0.1.
        EXPECT_NEAR(y.back(), std::atan(0.1 * level) / 0.1, 1e-3 * std::max(1.0f, std::fabs(level)))
            << level;
    }
}

TEST(SvfFilter, ClipBalanceWithinEpsilonDoesNotRebuild) {
    StateVariableFilter::ClipTable table;
    // A table has no entries until a balance is first set.
    EXPECT_EQ(table.getTable().getSize(), 0);
    table.setClipBalance(0.5f);
    EXPECT_EQ(table.getTable().getSize(), 8192);
    // The balance bends only the positive side: 10 gives atan(0.5 * 10) / 0.5, about 2.75, while
    // -10 gives plain atan(-10), about -1.47.
    EXPECT_FLOAT_EQ(table.getTable().lookup(10.0f), std::atan(5.0f) / 0.5f);
    EXPECT_FLOAT_EQ(table.getTable().lookup(-10.0f), std::atan(-10.0f));
    // The sum rounds to the next float above 0.5, so this is a real but tiny change. The table
    // keeps reporting the old balance, which shows that the call was ignored.
    table.setClipBalance(0.5f + 5e-8f);
    EXPECT_EQ(table.getClipBalance(), 0.5f);
    table.setClipBalance(0.6f);
    EXPECT_EQ(table.getClipBalance(), 0.6f);
}

// Silence through the clip stays silence for every balance, in the scalar lookup and in the clip
// kernel, while every other input reads the curve within the table's interpolation error.
TEST(SvfFilter, ClipTableMapsZeroToZeroAndFollowsTheCurve) {
    for (float balance : {1.0f, 0.3f, 0.6f, 0.9f, 1.7f}) {
        StateVariableFilter::ClipTable table;
        table.setClipBalance(balance);
        EXPECT_EQ(table.getTable().lookup(0.0f), 0.0f) << balance;
        EXPECT_EQ(table.getTable().lookup(-0.0f), 0.0f) << balance;
        alignas(16) float buffer[8] = {};
        // The output gains are the inverses of the input gains, so small signals keep their level.
        // The two runs of four samples try a quiet and a loud gain on the same silent buffer.
        const float inGains[2] = {0.1f, 10.0f}, outGains[2] = {10.0f, 0.1f};
        const int runs[2] = {4, 4};
        table.clip(buffer, inGains, outGains, runs, 8);
        for (float y : buffer)
            EXPECT_EQ(y, 0.0f) << balance;

        const StateVariableFilter::ClipTable::ClipFunction f(balance);
        double worst = 0.0;
        // The points span -39.96 to 39.96 in steps of about 0.0001, far finer than the table's
        // 8192 entries, so the error is also sampled between entries.
        for (int i = -400000; i <= 400000; ++i) {
            const float x = float(i) * 0.0000999f;
            worst = std::max(worst, std::fabs(double(table.getTable().lookup(x)) - f(x)));
        }
        // The interpolation error of the curve (its bend grows with the balance) plus rounding.
        EXPECT_LT(worst, 1.1e-5 * std::max(1.0f, balance)) << balance;
    }
}

TEST(SvfFilter, HugeHighPassOutputSaturatesInsteadOfWrappingAroundTheClipTable) {
    // At clip gain 0.1 the input of 1000 reaches the table as 100. It is held near 40, and
    // atan(40) / 0.1 is about 15.46.
    SingleFilter f(1000.0f);
    f.filter.response = GenericFilter::cHighPass;
    f.filter.frequency.getParameter().setInterpolated(freqToExpFreq(20.0f), 0.0f);
    std::vector<float> y = render(f.env, f.filter, 64);
    // The first samples of a step through a high-pass are the step itself, far beyond the table.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(y[size_t(i)], std::atan(40.0) / 0.1, 0.1) << i;
}

// A loud run (clip gain 10) beside quiet ones (clip gain 0.1): every sample is bounded by the
// gain of its own run, so the quiet runs keep their headroom. Single and four-lane filtering.
TEST(SvfFilter, EachRunIsBoundedByItsOwnClipGain) {
    class TwoGainFilter : public StateVariableFilter {
    public:
        using StateVariableFilter::StateVariableFilter;
        void customize(float, float peak, float& resonance, float& saturation,
                       float& clipGain) override {
            resonance = 0.0f;
            saturation = 0.0f;
            // The peak control selects the gain here, so the two values of the peak sequence below
            // become a loud run and quiet runs.
            clipGain = peak < 0.5f ? 10.0f : 0.1f;
        }
    };
    for (bool parallel : {false, true}) {
        wave::Environment env(256);
        ConstantSource input(&env, 8.0f);
        // The index restarts with each block, so the first 32 samples of every block are loud.
        SequenceSource peak(&env, [](int i) { return i < 32 ? 0.0f : 1.0f; });
        TwoGainFilter unit(&env);
        GenericFilter filter(&env);
        if (parallel)
            filter.setParallelFilter(&unit);
        else
            filter.setFilter(&unit);
        filter.setInput(&input);
        setControls(filter, 15000.0, 0.0f, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
        filter.peak.setController(&peak);
        std::vector<float> y = render(env, filter, 2048);
        // The checks read the last of eight blocks, where the filter has settled.
        const size_t block = 2048 - 256;
        ASSERT_EQ(runsOf(unit).front(), 32);
        // Run 0: 8 x 10 lies beyond the table and is held just inside it.
        EXPECT_NEAR(y[block + 10], std::atan(40.0) / 10.0, 1e-3) << parallel;
        // The later runs: atan(0.8) / 0.1 = 6.75, not held back to the bound of run 0.
        for (size_t i : {32u, 100u, 255u})
            EXPECT_NEAR(y[block + i], std::atan(0.8) / 0.1, 1e-3) << parallel << " " << i;
    }
}

// The further stages take 0.105, 0.07 and 0.035 of the effective peak, each damping read from
// the damping table and held under the stability limit; single and four-lane coefficients alike.
TEST(SvfFilter, FurtherStagesDampWithTheirShareOfThePeak) {
    wave::Environment env(256);
    StateVariableFilter filter(&env);
    VectorFilterResponse response;
    int stages = 0;
    filter.prepareBlock(response, stages);
    const float freq = freqToExpFreq(1000.0f), peak = 0.8f;
    // Writes entry 0. The lane call below is given run 1 and therefore writes entries 4 to 7, so
    // neither overwrites the other.
    filter.computeCoefficients(freq, peak, 4, 0, 0, 1.0f);
    const float freqs[4] = {freq, freq, freq, freq}, peaks[4] = {peak, peak, peak, peak};
    filter.computeCoefficientsLanes(freqs, peaks, 0xF, 4, 1, 1.0f);
    // The first stage has no share in this list, and the loop over the stages starts at 1.
    const double shares[4] = {0.0, 0.105, 0.07, 0.035};
    for (int entry : {0, 4, 5, 6, 7}) {
        const StateVariableFilter::Coefficients c = filter.getCoefficients(entry, entry);
        const float limit = StateVariableFilter::sDampLimitTable.lookup(c.frequency);
        // Were the limit below 2, it could replace the table's value and the comparisons below
        // would test the limit instead.
        ASSERT_EQ(limit, 2.0f); // at 1 kHz the limit does not bind
        for (int s = 1; s < 4; ++s) {
            // Stage 1 gets 0.105 * 0.8 = 0.084, which damps by 2 (1 - 0.084^0.25), about 0.923.
            const double r = shares[s] * peak;
            EXPECT_NEAR(c.damping[s], StateVariableFilter::sDampTable.lookup(float(r)), 1e-6)
                << "entry " << entry << " stage " << s;
            // The looser bound leaves room for the table's interpolation error, since this value
            // comes from the formula and not from the table.
            EXPECT_NEAR(c.damping[s], 2.0 * (1.0 - std::pow(r, 0.25)), 1e-3)
                << "entry " << entry << " stage " << s;
        }
    }
}

TEST(SvfFilterParallel, TwoFiltersUseLanesZeroAndOne) {
    wave::Environment env(256);
    ConstantSource inputA(&env, 0.2f), inputB(&env, -0.3f);
    RecordingFilter unit(&env);
    GenericFilter a(&env), b(&env);
    a.setInput(&inputA);
    b.setInput(&inputB);
    a.setParallelFilter(&unit);
    b.setParallelFilter(&unit);
    setControls(a, 15000.0, 0.0f, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
    setControls(b, 15000.0, 0.25f, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
    std::vector<float> ya = render(env, a, 1024);
    EXPECT_NEAR(ya.back(), 0.2f, 1e-3f);
    // b was never pulled: pulling a computed both lanes and filled b's block too.
    EXPECT_NEAR(b.getCurrentBlock()->getData()[0], -0.3f, 1e-3f);
    // Only the two active lanes were customized: two calls per block.
    EXPECT_EQ(unit.calls.size(), 8u);
    // Calls come in lane order within a block, so the second one carries b's peak. 1024 samples
    // are four blocks, hence eight calls.
    EXPECT_EQ(unit.calls[1].second, 0.25f);
    // Lanes 2 and 3 filtered silence.
    EXPECT_EQ(unit.getLowState(2), 0.0f);
    // With one filter per lane the first four state entries are the first stage of lanes 0 to 3.
    EXPECT_EQ(unit.getLowState(3), 0.0f);
}

TEST(SvfFilterParallel, AllLanesInactivePassEveryInputThrough) {
    wave::Environment env(256);
    ConstantSource inputA(&env, 0.2f), inputB(&env, -0.3f);
    RecordingFilter unit(&env);
    GenericFilter a(&env), b(&env);
    a.setInput(&inputA);
    b.setInput(&inputB);
    a.setParallelFilter(&unit);
    b.setParallelFilter(&unit);
    a.mix.setInterpolated(0.0f, 0.0f);
    b.mix.setInterpolated(0.0f, 0.0f);
    env.beginBlock();
    const wave::Block* outA = a.pull(64, wave::cNormalPull);
    const wave::Block* outB = b.pull(64, wave::cNormalPull);
    // The pointers themselves are compared: with both mixes at rest on 0 a pull returns the
    // input's own block, without a copy.
    EXPECT_EQ(outA, inputA.getCurrentBlock());
    EXPECT_EQ(outB, inputB.getCurrentBlock());
    EXPECT_TRUE(unit.calls.empty());
}

// The four-lane pass and the single filter compute the same filter, runs and peak mute included.
TEST(SvfFilterParallel, AgreesWithTheSingleFilter) {
    wave::Environment env(256);
    SineSource input(&env, 440.0, 0.8f);
    SequenceSource sweep(&env, [](int i) { return 9.0f + 0.01f * float(i); });
    SequenceSource mute(&env, [](int i) { return 1.0f - float(i) / 512.0f; });
    StateVariableFilter single(&env), parallel(&env);
    GenericFilter one(&env), lane(&env);
    one.setFilter(&single);
    lane.setParallelFilter(&parallel);
    for (GenericFilter* f : {&one, &lane}) {
        f->setInput(&input);
        f->frequency.setController(&sweep);
        f->peakMuteSwitch = true;
        f->setPeakMuteController(&mute);
        setControls(*f, 1000.0, 0.9f, GenericFilter::cBandPass, GenericFilter::cSlope48dB);
    }
    double worst = 0.0;
    // The blocks are driven by hand because both filters must be pulled within the same block to
    // read the same samples of the shared sources.
    for (int block = 0; block < 40; ++block) {
        env.beginBlock();
        const float* a = one.pull(256, wave::cNormalPull)->getData();
        const float* b = lane.pull(256, wave::cNormalPull)->getData();
        for (int i = 0; i < 256; ++i)
            worst = std::max(worst, double(std::fabs(a[i] - b[i])));
        env.endBlock(256);
    }
    // The two paths agree closely but not to the bit, so a tolerance is used. The run lengths of
    // the last block must be identical.
    EXPECT_LT(worst, 1e-4);
    EXPECT_EQ(runsOf(single), runsOf(parallel));
}

// The audio path allocates nothing: all run tables and lane blocks exist from construction.
TEST(SvfFilterParallel, ProcessingAllocatesNothing) {
    wave::Environment env(256);
    SineSource input(&env, 440.0, 0.8f);
    // Moving 0.05 per sample cuts a run every few samples, so the run tables are well used while
    // allocations are counted.
    SequenceSource sweep(&env, [](int i) { return 6.0f + 0.05f * float(i); });
    SequenceSource mute(&env, [](int i) { return float(i) / 256.0f; });
    StateVariableFilter single(&env), parallel(&env);
    GenericFilter one(&env),
        lanes[3] = {GenericFilter(&env), GenericFilter(&env), GenericFilter(&env)};
    one.setFilter(&single);
    // Three filters leave the fourth lane unused.
    for (GenericFilter& lane : lanes)
        lane.setParallelFilter(&parallel);
    for (GenericFilter* f : {&one, &lanes[0], &lanes[1], &lanes[2]}) {
        f->setInput(&input);
        f->frequency.setController(&sweep);
        f->peakMuteSwitch = true;
        f->setPeakMuteController(&mute);
        setControls(*f, 1000.0, 0.7f, GenericFilter::cHighPass, GenericFilter::cSlope48dB);
    }
    // Half dry and half filtered, so the blending of a lane is covered by the count as well.
    lanes[1].mix.setInterpolated(0.5f, 0.0f);
    env.beginBlock(); // the first pulls set up nothing new either, but keep them out of the count
    env.endBlock(256);
    allocation_counter::start();
    for (int block = 0; block < 8; ++block) {
        env.beginBlock();
        one.pull(256, wave::cNormalPull);
        for (GenericFilter& lane : lanes)
            lane.pull(256, wave::cNormalPull);
        env.endBlock(256);
    }
    // The count is taken before the check, so that whatever the test framework allocates stays out
    // of it.
    const long allocations = allocation_counter::stop();
    EXPECT_EQ(allocations, 0);
}
