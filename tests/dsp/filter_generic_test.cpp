/*
 * Runs GenericFilter against stub units that negate their input, so the sign of an output sample
 * tells whether it was filtered. The stubs record what they were called with, and the tests read
 * these records after pulling the filter. A single unit gets its buffers as arguments of filter(),
 * while a parallel unit fetches the input of its lanes itself and stores the results back, one
 * call serving several filters. The environment's beginBlock() and endBlock() mark the slices;
 * within one slice a second pull reuses what was produced, so a test has to open a new slice to
 * see the unit called again.
 */
#include "dsp/filters/GenericFilter.h"
#include "dsp/support/filter_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace filter_test;

namespace {

// out = -in; records what each call received.
class NegatingUnit : public GenericFilter::FilterUnit {
public:
    explicit NegatingUnit(wave::Environment* env) : FilterUnit(env) {}
    // Of the peak only the first value is kept, but of the peak mute the pointer itself, so a test
    // can tell a missing signal (null) from a connected one. That pointer is good only as long as
    // the block behind it lives.
    void filter(const float* in, float* out, const float*, const float* peak, const float* peakMute,
                int n, bool controlsConstant) override {
        ++calls;
        lastPeak = peak[0];
        lastPeakMute = peakMute;
        lastConstant = controlsConstant;
        // These two are not arguments of the call: they are read from the unit's inherited
        // members, so the filter must have set them before it calls.
        responseSeen = response;
        slopeSeen = slope;
        for (int i = 0; i < n; ++i)
            out[i] = -in[i];
    }
    bool isResponseSupported(GenericFilter::Response) override { return true; }
    bool isSlopeSupported(GenericFilter::Slope) override { return true; }
    void resetState() override { ++resets; }

    int calls = 0, resets = 0;
    // The start values of lastPeak, lastConstant, responseSeen and slopeSeen differ from the
    // values expected later, so a call that never came cannot satisfy those checks.
    float lastPeak = -1.0f;
    const float* lastPeakMute = nullptr;
    bool lastConstant = false;
    GenericFilter::Response responseSeen = GenericFilter::cLowPass;
    GenericFilter::Slope slopeSeen = GenericFilter::cNoSlope;
};

// Negates every active lane through the unit's own lane input and output.
class NegatingParallelUnit : public GenericFilter::ParallelFilterUnit {
public:
    // Each lane needs a block of its own, because the filters of one slice keep their results side
    // by side: the first filter's output is still read after the second one's.
    explicit NegatingParallelUnit(wave::Environment* env) : ParallelFilterUnit(env) {
        for (auto& block : blocks)
            block = std::make_unique<wave::Block>(env);
    }
    // Stays empty because the work is done in filterParallel(); calls counts only that method.
    void filter(const float*, float*, const float*, const float*, const float*, int,
                bool) override {}
    bool isResponseSupported(GenericFilter::Response) override { return true; }
    bool isSlopeSupported(GenericFilter::Slope) override { return true; }
    void resetState() override { ++resets; }
    // Goes through all lanes, occupied or not. It relies on retrieveFilterInput() to set in for an
    // empty lane too, since the samples are read from it at once; such a lane gets the
    // environment's silent block.
    void filterParallel(int n) override {
        ++calls;
        for (int l = 0; l < cMaxLanes; ++l) {
            const wave::Block* in = nullptr;
            const float *freq = nullptr, *peak = nullptr, *peakMute = nullptr;
            bool constant = false;
            retrieveFilterInput(l, in, freq, peak, peakMute, n, constant);
            laneInputs[l] = in;
            // peak stays null for a lane without a filter and for one whose filter is muted, so it
            // serves as the sign of an active lane.
            laneActive[l] = peak != nullptr;
            for (int i = 0; i < n; ++i)
                blocks[l]->getData()[i] = -in->getData()[i];
            // Hands over the block itself. A filter that needs no blending passes this very
            // pointer on as its output, so the samples have to stay untouched for the rest of the
            // slice.
            storeFilterOutput(l, in, blocks[l].get(), n);
        }
    }

    int calls = 0, resets = 0;
    std::unique_ptr<wave::Block> blocks[cMaxLanes];
    const wave::Block* laneInputs[cMaxLanes] = {};
    bool laneActive[cMaxLanes] = {};
};

// Starts muted, so a filter that gets it before the first pull is silent from the first slice on.
class Muter : public wave::MuteController {
public:
    bool isMute() override { return mute; }
    bool mute = true;
};

} // namespace

// The mix is left at its start value. The expected output is the exact negation, 0.5 to -0.5, in
// the filter's own block, and sample 63 is the last of the slice, so a slice filled only in part
// would show.
TEST(GenericFilter, MixAtOneOutputsTheFilteredBlockWithoutBlending) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.5f);
    NegatingUnit unit(&env);
    GenericFilter filter(&env);
    filter.setFilter(&unit);
    filter.setInput(&input);
    env.beginBlock();
    const wave::Block* out = filter.pull(64, wave::cNormalPull);
    EXPECT_EQ(out, filter.getOwnBlock());
    EXPECT_EQ(out->getData()[63], -0.5f);
    EXPECT_TRUE(filter.isActive());
    EXPECT_EQ(unit.calls, 1);
}

// With a dry value of 1 and a filtered value of -1 the crossfade is a straight line between them:
// 2 / 882, or about 0.0023 per sample at 44.1 kHz.
TEST(GenericFilter, MixRampCrossfadesToTheDryInputAndThenPassesItThrough) {
    wave::Environment env(256);
    ConstantSource input(&env, 1.0f);
    NegatingUnit unit(&env);
    GenericFilter filter(&env);
    filter.setFilter(&unit);
    filter.setInput(&input);
    // Lets the clock run first. A value set before anything was rendered jumps, and there would be
    // no ramp to look at.
    render(env, filter, 128);
    filter.mix = 0.0f; // a full-range change glides over 20 ms
    std::vector<float> y = render(env, filter, 2048, 128);
    EXPECT_NEAR(y[0], -1.0f, 0.01f);
    for (size_t i = 1; i < 882; ++i)
        EXPECT_GT(y[i], y[i - 1]) << i; // every sample one step nearer the dry signal
    // The ramp ends after 882 samples, so at sample 900 the mix is exactly zero and the dry value
    // is expected without tolerance.
    EXPECT_EQ(y[900], 1.0f);

    // The count is taken after the ramp, whose slices still needed the unit. At rest with a mix of
    // zero the filter hands on its input's block and leaves the unit alone.
    const int callsBefore = unit.calls;
    env.beginBlock();
    const wave::Block* out = filter.pull(128, wave::cNormalPull);
    EXPECT_EQ(out, input.getCurrentBlock());
    EXPECT_FALSE(filter.isActive());
    EXPECT_EQ(unit.calls, callsBefore);
}

// The unit gets a peak-mute pointer only if the switch is on and a controller is connected. The
// three renders go through switch without controller, both together, and controller without
// switch.
TEST(GenericFilter, PassesSettingsAndPeakMuteToItsUnit) {
    wave::Environment env(256);
    ConstantSource input(&env, 1.0f), muteLevel(&env, 0.25f);
    NegatingUnit unit(&env);
    GenericFilter filter(&env);
    filter.setFilter(&unit);
    filter.setInput(&input);
    filter.response = GenericFilter::cBandPass;
    filter.slope = GenericFilter::cSlope48dB;
    // A time of 0 makes the peak jump, so the first slice already holds 0.75 throughout and is
    // reported as constant.
    filter.peak.getParameter().setInterpolated(0.75f, 0.0f);

    filter.peakMuteSwitch = true; // on, but nothing connected: the peak is used as it is
    render(env, filter, 64);
    EXPECT_EQ(unit.lastPeakMute, nullptr);
    EXPECT_EQ(unit.lastPeak, 0.75f);
    EXPECT_TRUE(unit.lastConstant);
    EXPECT_EQ(unit.responseSeen, GenericFilter::cBandPass);
    EXPECT_EQ(unit.slopeSeen, GenericFilter::cSlope48dB);

    filter.setPeakMuteController(&muteLevel);
    render(env, filter, 64);
    // Stops the test here on null, because the next line reads through the pointer.
    ASSERT_NE(unit.lastPeakMute, nullptr);
    EXPECT_EQ(unit.lastPeakMute[0], 0.25f);
    EXPECT_TRUE(unit.lastConstant); // the peak-mute block does not count

    filter.peakMuteSwitch = false;
    render(env, filter, 64);
    EXPECT_EQ(unit.lastPeakMute, nullptr);
}

// The input changes to 0.9 before the mute call, so any filtering would show as -0.9 in the block.
// produce() is called directly with the filter's own block, which must keep the -0.5 of the slice
// before.
TEST(GenericFilter, MuteCallLeavesStatesAndOutputUntouched) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.5f);
    NegatingUnit unit(&env);
    GenericFilter filter(&env);
    filter.setFilter(&unit);
    filter.setInput(&input);
    render(env, filter, 64);
    input.value = 0.9f;
    env.beginBlock();
    filter.produce(filter.getOwnBlock(), 64, wave::cMuteCall);
    EXPECT_EQ(unit.calls, 1);
    EXPECT_EQ(filter.getOwnBlock()->getData()[0], -0.5f);
}

TEST(GenericFilter, WithoutAUnitTheInputPassesThrough) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.5f);
    GenericFilter filter(&env);
    filter.setInput(&input);
    env.beginBlock();
    const wave::Block* out = filter.pull(32, wave::cNormalPull);
    EXPECT_EQ(out, input.getCurrentBlock());
    env.endBlock(32);

    // A filter without input hands on silence.
    GenericFilter alone(&env);
    NegatingUnit unit(&env);
    alone.setFilter(&unit);
    env.beginBlock();
    // Negated silence is -0.0f, which compares equal to 0.0f, so this holds whether or not the
    // unit ran.
    EXPECT_EQ(alone.pull(32, wave::cNormalPull)->getData()[31], 0.0f);
}

// The clock's reset reaches a unit through the filter that uses it. Once the parallel unit has
// taken the place of the single one, the second reset counts for the parallel unit alone.
TEST(GenericFilter, ResetReachesTheUnitInUse) {
    wave::Environment env(256);
    NegatingUnit single(&env);
    NegatingParallelUnit parallel(&env);
    GenericFilter filter(&env);
    filter.setFilter(&single);
    env.reset();
    EXPECT_EQ(single.resets, 1);
    filter.setParallelFilter(&parallel);
    env.reset();
    EXPECT_EQ(single.resets, 1);
    EXPECT_EQ(parallel.resets, 1);
}

// Lanes are given in the order of joining: a gets lane 0, b lane 1. Pulling b first still renders
// both lanes in one call, and a finds its result ready when it is pulled later in the same slice.
TEST(GenericFilter, TwoFiltersOnOneUnitAreProducedTogether) {
    wave::Environment env(256);
    ConstantSource inputA(&env, 0.25f), inputB(&env, 0.5f);
    NegatingParallelUnit unit(&env);
    GenericFilter a(&env), b(&env);
    a.setInput(&inputA);
    b.setInput(&inputB);
    ASSERT_TRUE(a.setParallelFilter(&unit));
    ASSERT_TRUE(b.setParallelFilter(&unit));
    b.response = GenericFilter::cHighPass; // the pulled filter's settings go to the unit

    env.beginBlock();
    const wave::Block* outB = b.pull(64, wave::cNormalPull);
    EXPECT_EQ(unit.calls, 1);
    EXPECT_EQ(unit.response.get(), GenericFilter::cHighPass);
    EXPECT_EQ(outB->getData()[0], -0.5f);
    const wave::Block* outA = a.pull(64, wave::cNormalPull);
    EXPECT_EQ(unit.calls, 1); // already produced for this slice
    EXPECT_EQ(outA, unit.blocks[0].get());
    EXPECT_EQ(outA->getData()[0], -0.25f);
    // Lanes 2 and 3 have no filter: silence, inactive.
    EXPECT_EQ(unit.laneInputs[2], env.getSilentBlock());
    EXPECT_FALSE(unit.laneActive[3]);
    EXPECT_TRUE(unit.laneActive[0] && unit.laneActive[1]);
    env.endBlock(64);

    env.beginBlock();
    a.pull(64, wave::cNormalPull);
    EXPECT_EQ(unit.calls, 2);
}

// Mute is expected as the silent block itself, not merely as a block of zeros, and the filter then
// counts as inactive.
TEST(GenericFilter, AMutedFilterHandsOnSilence) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.5f);
    NegatingParallelUnit unit(&env);
    GenericFilter filter(&env);
    Muter muter;
    filter.setInput(&input);
    filter.setParallelFilter(&unit);
    filter.setMuteController(&muter);
    env.beginBlock();
    EXPECT_EQ(filter.pull(64, wave::cNormalPull), env.getSilentBlock());
    EXPECT_FALSE(unit.laneActive[0]);
    EXPECT_FALSE(filter.isActive());
    env.endBlock(64);
    // The controller is asked again in the next slice. The very first sample is then -0.5, so the
    // sound returns without a fade.
    muter.mute = false;
    env.beginBlock();
    EXPECT_EQ(filter.pull(64, wave::cNormalPull)->getData()[0], -0.5f);
}

// The lanes in use stay packed from 0 upwards. When a leaves, b moves from lane 1 to 0 and c from
// 2 to 1, so a lane number is not a lasting handle for a filter.
TEST(GenericFilter, LeavingAUnitMovesTheLanesBehindUp) {
    wave::Environment env(256);
    NegatingParallelUnit unit(&env);
    NegatingUnit single(&env);
    GenericFilter a(&env), b(&env), c(&env);
    for (GenericFilter* f : {&a, &b, &c})
        f->setParallelFilter(&unit);
    a.setFilter(&single);
    EXPECT_EQ(a.getParallelFilter(), nullptr);
    EXPECT_EQ(a.getFilterUnit(), &single);
    EXPECT_EQ(unit.getFilter(0), &b);
    EXPECT_EQ(unit.getFilter(1), &c);
    EXPECT_EQ(unit.getFilter(2), nullptr);
    {
        // Joins as the third filter and leaves through its destructor at the end of the scope, so
        // the unit keeps no pointer to a filter that is gone.
        GenericFilter d(&env);
        d.setParallelFilter(&unit);
        EXPECT_EQ(unit.getFilterCount(), 3);
    }
    EXPECT_EQ(unit.getFilterCount(), 2);
    // Setting the same unit again keeps one entry.
    EXPECT_TRUE(b.setParallelFilter(&unit));
    EXPECT_EQ(unit.getFilterCount(), 2);
}

TEST(GenericFilter, FiltersOutliveTheirUnitSafely) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.5f);
    GenericFilter filter(&env);
    filter.setInput(&input);
    {
        // The unit dies before the filter. Its end has to clear the filter's pointer to it, after
        // which the filter passes its input through as if it never had a unit.
        NegatingParallelUnit unit(&env);
        filter.setParallelFilter(&unit);
    }
    EXPECT_EQ(filter.getParallelFilter(), nullptr);
    env.beginBlock();
    const wave::Block* out = filter.pull(16, wave::cNormalPull);
    EXPECT_EQ(out, input.getCurrentBlock());
}
