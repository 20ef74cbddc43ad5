// What a listener hears: end-to-end through GenericPlugin::process, filters off unless a case
// needs them.
#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "engine/DelayLine.h"
#include "engine/DuskvaleChannel.h"
#include "engine/support/DuskvaleRig.h"
#include "engine/support/EngineTestNodes.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using engine_test::DuskvaleRig;
using engine_test::nonZeroIndices;
using engine_test::positionForDelayTime;
using engine_test::StereoBuffer;

namespace {

// This is 144000 samples: 3 s at 48 kHz and about 3.27 s at 44.1 kHz, the two rates it is used
// with here.
constexpr int cSettle = 3 * 48000; // parameter glides and the delay smoother have settled

// The index at must be below length, since the write is unchecked. Callers make the buffer longer
// than the last echo they expect, so that a stray later sample would show up too.
std::vector<float> impulse(size_t at, size_t length, float value = 1.0f) {
    std::vector<float> x(length, 0.0f);
    x[at] = value;
    return x;
}

// A rig with both delay lines at ms, filters off, no dry signal, run until everything settled.
void prepare(DuskvaleRig& rig, float msLeft, float msRight) {
    // Only parameters are set in this function, and the smoothed delay time still has to travel to
    // its target. Tests that check exact samples let cSettle samples pass before the one they
    // measure.
    rig.wetOnly();
    rig.set(rig->delayLeft.delayTime, positionForDelayTime(*rig, msLeft));
    rig.set(rig->delayRight.delayTime, positionForDelayTime(*rig, msRight));
}

// The position counts from the start of the rendered buffer, not from the impulse; the gain is
// signed and relative to an impulse of 1.
struct Echo {
    size_t at;
    float gain;
};

// The list must be complete and in rising order, because one extra sample above 1e-7 already fails
// the count. A tolerance of 0 demands the exact float.
void expectEchoes(const std::vector<float>& out, const std::vector<Echo>& echoes, float tolerance,
                  const char* what) {
    std::vector<size_t> hits = nonZeroIndices(out, 1e-7f);
    // This stops the loop below from indexing past the shorter list. ASSERT leaves only this
    // helper, so the calling test carries on.
    ASSERT_EQ(hits.size(), echoes.size()) << what;
    for (size_t k = 0; k < echoes.size(); ++k) {
        EXPECT_EQ(hits[k], echoes[k].at) << what << " echo " << k;
        EXPECT_NEAR(out[hits[k]], echoes[k].gain, tolerance) << what << " echo " << k;
    }
}

} // namespace

struct ImpulseCase {
    float rate;
    float ms;
    // The delay is rate * ms / 1000, for example 44100 * 0.35 = 15435. Each case in the table
    // gives a whole number, so no echo is split between two neighbouring samples.
    size_t samples;
};

class DuskvaleImpulse : public ::testing::TestWithParam<ImpulseCase> {};

// A settled delay gives the impulse back at the exact sample, as one sample, and every host
// block size gives the same output to the bit.
TEST_P(DuskvaleImpulse, ExactAtEveryHostBlockSize) {
    const ImpulseCase c = GetParam();
    // The silence ahead of the impulse doubles as the settling time, so settling also runs at the
    // block size under test.
    const std::vector<float> input = impulse(cSettle, cSettle + c.samples + 2000);
    StereoBuffer reference;
    for (int blockSize : {1, 7, 64, 256, 300, 1024}) {
        SCOPED_TRACE(blockSize);
        // A new rig for each block size starts from the same state; a reused one would carry over
        // its ring and glides, and the outputs could not be compared bit by bit.
        DuskvaleRig rig(c.rate);
        prepare(rig, c.ms, c.ms);
        // With an empty right input both channels are expected to return the impulse. Tests that
        // want the left side alone pass a list of zeros instead.
        StereoBuffer out = rig.run(input, {}, blockSize);
        for (const std::vector<float>* channel : {&out.left, &out.right})
            expectEchoes(*channel, {{cSettle + c.samples, 1.0f}}, 0.0f, "impulse");
        // The first pass, with blocks of one sample, becomes the reference that the later sizes
        // are compared with.
        if (reference.left.empty()) {
            reference = out;
            continue;
        }
        // Comparing bytes is stricter than comparing floats, as 0.0 and -0.0 would count as
        // different. The 4 is the size of a float.
        EXPECT_EQ(0, std::memcmp(reference.left.data(), out.left.data(), out.left.size() * 4));
        EXPECT_EQ(0, std::memcmp(reference.right.data(), out.right.data(), out.right.size() * 4));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DuskvaleImpulse,
                         ::testing::Values(ImpulseCase{44100.0f, 350.0f, 15435},
                                           ImpulseCase{44100.0f, 500.0f, 22050},
                                           ImpulseCase{48000.0f, 350.0f, 16800},
                                           ImpulseCase{48000.0f, 500.0f, 24000}));

// A synced delay settles on the beat exactly, and its repeats stay there.
TEST(DuskvaleAudioTest, TempoSyncedEchoesStayOnTheBeat) {
    // At 120 beats per minute a beat lasts 500 ms, or 22050 samples. The repeats grow by 1.82 each
    // time, so the fourth echo is about 1.82^3 = 6.03, and the buffer ends ten samples after it.
    DuskvaleRig rig;
    rig.tempo = 120.0f;
    rig.wetOnly();
    rig.set(rig->delayLeft.sync, float(DelaySync::Note)); // 500 ms
    rig.set(rig->delayLeft.feedback, 0.9f);               // 1.82: loud, but below the knee
    rig.silence(cSettle);
    StereoBuffer out =
        rig.run(impulse(0, 4 * 22050 + 10), std::vector<float>(4 * 22050 + 10, 0.0f));
    std::vector<size_t> hits = nonZeroIndices(out.left);
    EXPECT_EQ(hits, (std::vector<size_t>{22050, 44100, 66150, 88200}));
}

TEST(DuskvaleAudioTest, FeedbackEchoesFollowTheFeedbackCurve) {
    const size_t D = 4410; // 100 ms
    struct Case {
        float position;
        float invert;
    };
    // The loudest case is position 0.9 inverted: its gains run 1, -1.82, 3.31, -6.03, 10.97. They
    // stay below the ring's knee, so the plain power law holds for all five echoes.
    for (Case c : {Case{0.5f, 0.0f}, Case{0.7f, 0.0f}, Case{0.9f, 1.0f}, Case{0.5f, 1.0f}}) {
        SCOPED_TRACE(c.position);
        SCOPED_TRACE(c.invert);
        DuskvaleRig rig;
        prepare(rig, 100.0f, 100.0f);
        rig.set(rig->delayLeft.feedback, c.position);
        rig.set(rig->feedbackLeftInvert, c.invert);
        rig.silence(cSettle);
        StereoBuffer out = rig.run(impulse(0, 5 * D + 100), std::vector<float>(5 * D + 100, 0.0f));
        // Echo k comes back with gain g^(k-1), g = 2 potMeterCurve(position), the sign
        // alternating when inverted.
        float g = 2.0f * potMeterCurve(c.position) * (c.invert != 0.0f ? -1.0f : 1.0f);
        std::vector<Echo> echoes;
        float gain = 1.0f;
        // The gain is multiplied after the push, so the first echo keeps gain 1: feedback acts
        // only on what goes round again.
        for (size_t k = 1; k <= 5; ++k, gain *= g)
            echoes.push_back({k * D, gain});
        expectEchoes(out.left, echoes, 1e-5f, "left");
        // The right input is silent, so sound here would mean that the left line leaks across,
        // through cross feedback or through its default panning.
        EXPECT_TRUE(nonZeroIndices(out.right).empty());
    }
}

TEST(DuskvaleAudioTest, PingPongThroughCrossFeedback) {
    // Unequal times keep the two lines' echoes on separate samples. The impulse leaves the left
    // line at 4410, the right at 11025 with gain 0.36, and the left again at 15435 with 0.36 *
    // 0.91 = 0.3276. The lists have no entry at 2 * DL, so a line feeding itself would fail the
    // count.
    const size_t DL = 4410, DR = 6615; // 100 ms and 150 ms
    DuskvaleRig rig;
    prepare(rig, 100.0f, 150.0f);
    rig.set(rig->delayLeft.crossFeedback, 0.9f);  // 0.91
    rig.set(rig->delayRight.crossFeedback, 0.7f); // 0.36
    rig.silence(cSettle);
    // The last expected echo is the right one at 3 * (DL + DR) = 33075. The left line's next one,
    // at 37485, falls outside the buffer.
    const size_t length = 3 * (DL + DR) + 100;
    StereoBuffer out = rig.run(impulse(0, length), std::vector<float>(length, 0.0f));
    const float cl = 0.91f, cr = 0.36f;
    // Right weights the left feedback by its own cross feedback, and back.
    expectEchoes(out.left,
                 {{DL, 1.0f}, {2 * DL + DR, cr * cl}, {3 * DL + 2 * DR, cr * cl * cr * cl}}, 1e-5f,
                 "left");
    expectEchoes(
        out.right,
        {{DL + DR, cr}, {2 * DL + 2 * DR, cr * cl * cr}, {3 * DL + 3 * DR, cr * cl * cr * cl * cr}},
        1e-5f, "right");
}

// The gains expected at the two outputs for one pan position. Only the side panned away from
// drops: -0.25 leaves the left at 1 and takes the right to 0.75.
struct PanCase {
    float pan;
    float left;
    float right;
};

class DuskvaleDelayPan : public ::testing::TestWithParam<PanCase> {};

TEST_P(DuskvaleDelayPan, LinearBalanceOfTheLeftDelayLine) {
    const PanCase c = GetParam();
    DuskvaleRig rig;
    prepare(rig, 100.0f, 100.0f);
    rig.set(rig->delayLeft.panning, c.pan);
    rig.silence(cSettle);
    // Only the left input gets the impulse, so both outputs at sample 4410 show the left line
    // alone. A repeat would not come before 8820, past the end of the buffer.
    StereoBuffer out = rig.run(impulse(0, 5000), std::vector<float>(5000, 0.0f));
    EXPECT_FLOAT_EQ(out.left[4410], c.left);
    EXPECT_FLOAT_EQ(out.right[4410], c.right);
}

INSTANTIATE_TEST_SUITE_P(Table, DuskvaleDelayPan,
                         ::testing::Values(PanCase{-1.0f, 1.0f, 0.0f}, PanCase{-0.25f, 1.0f, 0.75f},
                                           PanCase{0.0f, 1.0f, 1.0f}, PanCase{0.5f, 0.5f, 1.0f},
                                           PanCase{1.0f, 0.0f, 1.0f}));

// The dry flag picks the path under test; the other path's level is set to 0 so that it adds
// nothing to the sum.
struct MixCase {
    bool dry;
    float level; // position
    float pan;
};

class DuskvaleMixLaw : public ::testing::TestWithParam<MixCase> {};

// Level through convertGain, pan by the volume law: the side panned away from falls linearly.
TEST_P(DuskvaleMixLaw, LevelAndPanGains) {
    const MixCase c = GetParam();
    DuskvaleRig rig;
    prepare(rig, 100.0f, 100.0f);
    rig.set(rig->dryLevel, c.dry ? c.level : 0.0f);
    rig.set(rig->dryPan, c.dry ? c.pan : 0.0f);
    rig.set(rig->wetLevel, c.dry ? 0.0f : c.level);
    rig.set(rig->wetPan, c.dry ? 0.0f : c.pan);
    // A constant input makes the last sample a direct reading of the gain. By then the 100 ms
    // lines have long been full of 0.5, so the wet path can be read just like the dry one.
    StereoBuffer out = rig.run(std::vector<float>(cSettle, 0.5f));
    float level = convertGain(c.level);
    // At pan 0.5 the left gets half the level and the right all of it; at -0.75 the left keeps all
    // and the right a quarter.
    float left = level - std::max(c.pan, 0.0f) * level;
    float right = level + std::min(c.pan, 0.0f) * level;
    EXPECT_NEAR(out.left.back(), 0.5f * left, 1e-6f);
    EXPECT_NEAR(out.right.back(), 0.5f * right, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Table, DuskvaleMixLaw,
                         ::testing::Values(MixCase{true, 1.0f, 0.0f}, MixCase{true, 0.5f, 0.5f},
                                           MixCase{true, 0.8f, -0.75f}, MixCase{true, 0.05f, 0.0f},
                                           MixCase{false, 1.0f, 0.0f}, MixCase{false, 0.6f, 1.0f},
                                           MixCase{false, 0.9f, -0.3f}));

TEST(DuskvaleAudioTest, DryEnabledOffFadesTheDrySignalIn20ms) {
    DuskvaleRig rig;
    rig.set(rig->wetLevel, 0.0f);
    rig.run(std::vector<float>(cSettle, 1.0f));
    rig.set(rig->dryEnabled, 0.0f);
    // Blocks of 1000 make the fade end inside the first one, so the exact zeros have to begin in
    // the middle of a block.
    StereoBuffer out = rig.run(std::vector<float>(2000, 1.0f), {}, 1000);
    // 20 ms at 44.1 kHz is 882 samples of linear fade.
    EXPECT_NEAR(out.left[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out.left[441], 0.5f, 2e-3f);
    for (size_t i = 1; i < 882; ++i)
        ASSERT_LE(out.left[i], out.left[i - 1]) << i;
    // Twelve samples before its end the ramp should still be near 12 / 882 = 0.014; this catches a
    // fade that stops early.
    EXPECT_GT(out.left[870], 0.0f);
    for (size_t i = 882; i < 2000; ++i)
        ASSERT_EQ(out.left[i], 0.0f) << i;
    EXPECT_EQ(out.right, out.left);
}

TEST(DuskvaleAudioTest, LoudNoiseAtMaximumFeedbackStaysFiniteAndBounded) {
    DuskvaleRig rig;
    prepare(rig, 30.0f, 47.0f);
    for (DelayParameterSet* set : {&rig->delayLeft, &rig->delayRight}) {
        rig.set(set->feedback, 1.0f);
        rig.set(set->crossFeedback, 1.0f);
    }
    rig.set(rig->inputLevel, 36.0f);
    rig.set(rig->dryLevel, 1.0f);
    uint32_t seed = 12345;
    std::vector<float> noise(44100);
    float peak = 0.0f;
    // The rig and the seed both carry over from second to second, so the loop keeps building up
    // and the noise does not restart with each buffer.
    for (int second = 0; second < 60; ++second) {
        for (float& x : noise) {
            // The unsigned product wraps modulo 2^32 by definition, and the fixed start value
            // gives the same noise in every run.
            seed = seed * 1664525u + 1013904223u;
            x = float(int32_t(seed)) / 2147483648.0f; // full scale
        }
        StereoBuffer out = rig.run(noise);
        for (const std::vector<float>* channel : {&out.left, &out.right})
            for (float y : *channel) {
                // Each sample needs this check, because std::max(peak, NaN) returns peak and a NaN
                // would leave no trace in the maximum.
                ASSERT_TRUE(std::isfinite(y)) << "second " << second;
                peak = std::max(peak, std::fabs(y));
            }
    }
    // Two delay lines at the ring ceiling, plus the dry signal.
    EXPECT_LE(peak, 2.0f * DelayLine::cRingCeiling + 1.0f);
    EXPECT_GT(peak, DelayLine::cRingKnee); // the loop did run away into the limit
}

TEST(DuskvaleAudioTest, LfoAtFullLevelMovesTheDelayTimeByItsClassRange) {
    DuskvaleRig rig;
    prepare(rig, 1000.0f, 1000.0f);
    // A bipolar triangle, slow enough for the 5 Hz delay smoother to follow into its corners.
    rig.set(rig->lfo1Parameters.waveForm, float(ModulationGenerator::Triangle));
    // The parameter takes a curve position, so 0.1 Hz is first scaled into the range 0.02 to 500
    // and then put through the inverse curve. One LFO period is 10 s.
    rig.set(rig->lfo1Parameters.frequency,
            extremeExponentialCurveInverse((0.1f - 0.02f) / (500.0f - 0.02f)));
    ModulationSlotParameterSet* slot = rig->slotParameters.at(0);
    rig.set(slot->source, 1.0f); // LFO 1
    // The slot's target value is one higher than the index that getGlobalTargetController takes
    // below.
    rig.set(slot->target, float(1 + DuskvalePlugin::cTargetDelayTimeLeft));
    rig.set(slot->level, 1.0f);
    // The smoothed time starts at zero, so without this second of lead-in smoothedLo would record
    // the climb instead of the LFO's lower corner.
    rig.silence(44100);
    float lo = 1e9f, hi = -1e9f;
    DelayLine* line = rig->getChannel(0)->getDelayLine();
    float smoothedLo = 1e9f, smoothedHi = -1e9f;
    // This makes 1894 blocks, just under 11 s: more than one full period, so both corners of the
    // triangle are seen wherever it starts.
    for (int block = 0; block < 11 * 44100 / 256; ++block) {
        rig.silence(256);
        const float* t = rig->getModulationMatrix()
                             ->getGlobalTargetController(DuskvalePlugin::cTargetDelayTimeLeft)
                             ->getCurrentBlock()
                             ->getData();
        for (int i = 0; i < 256; ++i) {
            lo = std::min(lo, t[i]);
            hi = std::max(hi, t[i]);
        }
        smoothedLo = std::min(smoothedLo, line->getSmoothedDelay()[255]);
        smoothedHi = std::max(smoothedHi, line->getSmoothedDelay()[255]);
    }
    EXPECT_NEAR(lo, 500.0f, 1.0f);
    EXPECT_NEAR(hi, 1500.0f, 1.0f);
    // The ramp moves 1000 ms in 5 s, or 0.2 ms per ms. A 5 Hz smoother has a time constant of
    // about 32 ms and trails by roughly 6 ms, hence the wider tolerance than for the raw target.
    EXPECT_NEAR(smoothedLo, 500.0f, 10.0f);
    EXPECT_NEAR(smoothedHi, 1500.0f, 10.0f);
}

// The audio thread never allocates: parameter changes, routing and link switches, MIDI and
// both read styles included.
// Silence in gives exact silence out with both filters on, whatever their characteristic: no
// constant offset from the clip curve, at either rate.
TEST(DuskvaleAudioTest, SilenceThroughTheFiltersStaysExactlySilent) {
    // The order has to match the characteristic numbers 0 to 5, as the names label the failure
    // message by index.
    const char* const names[] = {"Lumo", "Gentle", "Raw", "Tube", "Metal", "EasyGoing"};
    for (float rate : {44100.0f, 96000.0f}) {
        for (int characteristic = 0; characteristic < 6; ++characteristic) {
            DuskvaleRig rig(rate);
            for (FilterParameterSet* filter : {&rig->filter1, &rig->filter2}) {
                rig.set(filter->enabled, 1.0f);
                rig.set(filter->characteristic, float(characteristic));
            }
            const StereoBuffer out = rig.silence(int(rate) / 2);
            for (const std::vector<float>* channel : {&out.left, &out.right}) {
                // NaN counts as sound too.
                auto sound = std::find_if(channel->begin(), channel->end(),
                                          [](float x) { return !(x == 0.0f); });
                // The message is built only when the check fails, so sound is dereferenced only
                // when it points at a real sample.
                EXPECT_TRUE(sound == channel->end())
                    << names[characteristic] << " at " << rate << ": sample "
                    << (sound - channel->begin()) << " is " << *sound;
            }
        }
    }
}

TEST(DuskvaleAudioTest, ProcessAllocatesNothing) {
    allocation_counter::start();
    // The volatile pointer keeps the compiler from dropping the new and delete pair, which it may
    // otherwise do. A count of 1 also shows that the delete is not counted.
    int* volatile probe = new int(1);
    delete probe;
    ASSERT_EQ(allocation_counter::stop(), 1); // the counter sees allocations
    DuskvaleRig rig;
    rig.silence(44100);
    std::vector<float> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = float(std::sin(0.1 * double(i)));
    rig.set(rig->delayLeft.feedback, 0.8f);
    rig.set(rig->filterRouting, 2.0f);
    rig.set(rig->delayLink, 1.0f);
    rig.set(rig->feedbackLink, 1.0f);
    rig.set(rig->delayReadStyle, 1.0f);
    rig.set(rig->dryEnabled, 0.0f);
    rig.set(rig->delayLeft.sync, 2.0f);
    rig->receiveMidiMessage(MidiMessage{0x90, 60, 100, 10});
    rig->receiveMidiMessage(MidiMessage{0xB0, 1, 100, 20});
    // All buffers exist before counting starts, so only sync and process fall inside the counted
    // stretch. Parameter changes and MIDI are handed over before it, and what is counted is how
    // process deals with them.
    std::vector<float> left = noise, right = noise, outL(4096), outR(4096);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    allocation_counter::start();
    rig->sync(120.0f, 0.0f);
    rig->process(in, 2, out, 2, 4096);
    EXPECT_EQ(allocation_counter::stop(), 0);
    // The second round turns the read style, routing and delay link to other values and sends the
    // note off, so that process also meets the changes away from the first setup.
    rig.set(rig->delayReadStyle, 0.0f);
    rig.set(rig->filterRouting, 1.0f);
    rig.set(rig->delayLink, 0.0f);
    rig->receiveMidiMessage(MidiMessage{0x80, 60, 0, 100});
    allocation_counter::start();
    rig->sync(90.0f, 8.0f);
    rig->process(in, 2, out, 2, 4096);
    EXPECT_EQ(allocation_counter::stop(), 0);
}
