// The channel graph: filter routing and slopes, links, read styles.
#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "dsp/GainAdjuster.h"
#include "engine/DelayLine.h"
#include "engine/DuskvaleChannel.h"
#include "engine/support/DuskvaleRig.h"
#include "engine/support/EngineTestNodes.h"
#include "engine/support/SignalMeasures.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <gtest/gtest.h>

#include <cmath>

using engine_test::DuskvaleRig;
using engine_test::nonZeroIndices;
using engine_test::positionForDelayTime;
using engine_test::StereoBuffer;
using engine_test::toDB;
using engine_test::toneAmplitude;

namespace {

constexpr double cRate = 44100.0;
constexpr double cPi = 3.14159265358979323846;

float freqPosition(float hz) {
    return (std::log2(hz) - 2.2666f) / (16.2064f - 2.2666f);
}

std::vector<float> tones(std::initializer_list<double> frequencies, size_t length,
                         float amplitude) {
    std::vector<float> x(length, 0.0f);
    for (size_t i = 0; i < length; ++i)
        for (double f : frequencies)
            x[i] += amplitude * float(std::sin(2.0 * cPi * f * double(i) / cRate));
    return x;
}

// The level in dB, relative to the input amplitude, of a tone in the second half of the output.
double levelDB(const std::vector<float>& out, double f, float amplitude) {
    return toDB(toneAmplitude(out, out.size() / 2, out.size(), f, cRate) / amplitude);
}

} // namespace

struct RoutingCase {
    FilterRouting routing;
    // Expected levels in dB of 100 Hz and 10 kHz, left then right.
    double low[2];
    double high[2];
};

class DuskvaleRouting : public ::testing::TestWithParam<RoutingCase> {};

// Filter 1 a low-pass and filter 2 a high-pass, both at 1 kHz: what reaches each output shows
// how the two are wired.
TEST_P(DuskvaleRouting, WiresTheTwoFilters) {
    const RoutingCase c = GetParam();
    DuskvaleRig rig;
    rig.set(rig->dryLevel, 0.0f);
    rig.set(rig->delayLeft.delayTime, positionForDelayTime(*rig, 10.0f));
    rig.set(rig->delayRight.delayTime, positionForDelayTime(*rig, 10.0f));
    for (FilterParameterSet* set : {&rig->filter1, &rig->filter2})
        rig.set(set->freq, freqPosition(1000.0f));
    rig.set(rig->filter1.response, float(GenericFilter::cLowPass));
    rig.set(rig->filter2.response, float(GenericFilter::cHighPass));
    rig.set(rig->filterRouting, float(c.routing));
    const float a = 0.01f;
    StereoBuffer out = rig.run(tones({100.0, 10000.0}, 88200, a));
    const std::vector<float>* channels[2] = {&out.left, &out.right};
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(levelDB(*channels[k], 100.0, a), c.low[k], 2.0) << "channel " << k;
        EXPECT_NEAR(levelDB(*channels[k], 10000.0, a), c.high[k], 2.0) << "channel " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DuskvaleRouting,
    ::testing::Values(
        // Serial: the high-pass after the low-pass leaves little of either tone.
        RoutingCase{FilterRouting::Serial, {-40.0, -40.0}, {-41.0, -41.0}},
        // Parallel: half of each filter, so each tone at half level.
        RoutingCase{FilterRouting::Parallel, {-6.0, -6.0}, {-6.0, -6.0}},
        // Per channel: the left hears the low-pass, the right the high-pass.
        RoutingCase{FilterRouting::PerChannel, {0.0, -40.0}, {-40.0, -0.6}}));

struct SlopeCase {
    GenericFilter::Slope slope;
    double dBPerOctave;
};

class DuskvaleSlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(DuskvaleSlope, AttenuationPerOctave) {
    const SlopeCase c = GetParam();
    for (GenericFilter::Response response : {GenericFilter::cLowPass, GenericFilter::cHighPass}) {
        DuskvaleRig rig;
        rig.set(rig->dryLevel, 0.0f);
        rig.set(rig->filter2.enabled, 0.0f);
        rig.set(rig->filter1.freq, freqPosition(1000.0f));
        rig.set(rig->filter1.slope, float(c.slope));
        rig.set(rig->filter1.response, float(response));
        const float a = 0.01f;
        // Two octaves into the stop band.
        double stop = response == GenericFilter::cLowPass ? 4000.0 : 250.0;
        StereoBuffer out = rig.run(tones({stop}, 88200, a));
        EXPECT_NEAR(-levelDB(out.left, stop, a) / 2.0, c.dBPerOctave, 0.1 * c.dBPerOctave)
            << response;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DuskvaleSlope,
                         ::testing::Values(SlopeCase{GenericFilter::cSlope12dB, 12.0},
                                           SlopeCase{GenericFilter::cSlope24dB, 24.0},
                                           SlopeCase{GenericFilter::cSlope48dB, 48.0}));

TEST(DuskvaleGraphTest, DelayLinkMakesTheRightLineFollowTheLeftControls) {
    DuskvaleRig rig;
    rig.wetOnly();
    rig.set(rig->delayLeft.delayTime, positionForDelayTime(*rig, 100.0f));
    rig.set(rig->delayRight.delayTime, positionForDelayTime(*rig, 200.0f));
    rig.set(rig->delayLink, 1.0f);
    rig.silence(3 * 44100);
    StereoBuffer out = rig.run(std::vector<float>(10000, 0.0f), [] {
        std::vector<float> x(10000, 0.0f);
        x[0] = 1.0f;
        return x;
    }());
    EXPECT_EQ(nonZeroIndices(out.right), std::vector<size_t>{4410});
    // Separate again: the right line has its own controller back.
    rig.set(rig->delayLink, 0.0f);
    rig.silence(3 * 44100);
    out = rig.run(std::vector<float>(10000, 0.0f), [] {
        std::vector<float> x(10000, 0.0f);
        x[0] = 1.0f;
        return x;
    }());
    EXPECT_EQ(nonZeroIndices(out.right), std::vector<size_t>{8820});
}

TEST(DuskvaleGraphTest, FeedbackLinkGivesTheRightLineTheLeftAmounts) {
    DuskvaleRig rig;
    rig.wetOnly();
    rig.set(rig->delayLeft.delayTime, positionForDelayTime(*rig, 100.0f));
    rig.set(rig->delayRight.delayTime, positionForDelayTime(*rig, 100.0f));
    rig.set(rig->delayLeft.feedback, 0.5f); // 0.32
    rig.set(rig->feedbackLink, 1.0f);
    rig.silence(3 * 44100);
    std::vector<float> x(9000, 0.0f);
    x[0] = 1.0f;
    StereoBuffer out = rig.run(std::vector<float>(9000, 0.0f), x);
    ASSERT_EQ(nonZeroIndices(out.right), (std::vector<size_t>{4410, 8820}));
    EXPECT_NEAR(out.right[8820], 0.32f, 1e-6f);
}

// While the delay time rises, Tape reads slower than it writes and the pitch drops; on the way
// down it rises. Stretch keeps the pitch throughout.
TEST(DuskvaleGraphTest, TapeShiftsThePitchWhileTheTimeMovesStretchKeepsIt) {
    const double f = 1000.0;
    for (DelayLine::ReadType type : {DelayLine::ReadType::Tape, DelayLine::ReadType::Stretch}) {
        DuskvaleRig rig;
        rig.wetOnly();
        rig.set(rig->delayReadStyle, float(type));
        rig.set(rig->delayLeft.delayTime, positionForDelayTime(*rig, 500.0f));
        // A triangle of +-80 ms at 0.25 Hz: the time moves 0.08 ms per ms.
        rig.set(rig->lfo1Parameters.frequency,
                extremeExponentialCurveInverse((0.25f - 0.02f) / (500.0f - 0.02f)));
        ModulationSlotParameterSet* slot = rig->slotParameters.at(0);
        rig.set(slot->source, 1.0f);
        rig.set(slot->target, float(1 + DuskvalePlugin::cTargetDelayTimeLeft));
        rig.set(slot->level, 0.5f);
        StereoBuffer out = rig.run(tones({f}, 10 * 44100, 0.5f));
        double lo = 10.0, hi = 0.0;
        const size_t window = 44100 / 4;
        for (size_t from = 2 * 44100; from + window <= out.left.size(); from += window) {
            double ratio =
                engine_test::zeroCrossingFrequency(out.left, from, from + window) * cRate / f;
            lo = std::min(lo, ratio);
            hi = std::max(hi, ratio);
        }
        if (type == DelayLine::ReadType::Tape) {
            EXPECT_NEAR(lo, 0.92, 0.01);
            EXPECT_NEAR(hi, 1.08, 0.01);
        } else {
            EXPECT_NEAR(lo, 1.0, 0.02);
            EXPECT_NEAR(hi, 1.0, 0.02);
        }
    }
}

TEST(DuskvaleGraphTest, FeedbackInvertGlidesThroughZeroIn20ms) {
    DuskvaleRig rig;
    rig.silence(256);
    rig.set(rig->feedbackRightInvert, 1.0f);
    rig.silence(256);
    FloatParameter& gain = rig->getChannel(1)->getFeedbackGain()->gain;
    EXPECT_EQ(gain.getTarget(), -1.0f);
    EXPECT_EQ(gain.getRampLength(), 882); // 20 ms at 44.1 kHz
    EXPECT_EQ(rig->getChannel(0)->getFeedbackGain()->gain.getTarget(), 1.0f);
}
