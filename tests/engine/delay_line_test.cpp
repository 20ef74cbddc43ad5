#include "engine/DelayLine.h"

#include "dsp/graph/WaveEnvironment.h"
#include "engine/support/EngineTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using engine_test::nonZeroIndices;
using engine_test::render;
using engine_test::SampleSource;
using engine_test::ValueSource;

namespace {

constexpr double cPi = 3.14159265358979323846;

// One delay line on its own environment, fed by a sample list, its time by a value or a list.
struct DelayRig {
    explicit DelayRig(float rate = 44100.0f, float ms = 350.0f,
                      DelayLine::ReadType type = DelayLine::ReadType::Tape)
        : env(256), input(&env), time(&env, ms), timeList(&env) {
        // Built at the default rate, like the engine; the host sets its rate afterwards.
        line = std::make_unique<DelayLine>(&env);
        env.setSampleRate(rate);
        line->setInput(&input);
        line->delayTime.setController(&time);
        line->readType = type;
    }
    std::vector<float> run(int total, int slice = 256) { return render(env, *line, total, slice); }

    wave::Environment env;
    SampleSource input;
    ValueSource time;
    SampleSource timeList;
    std::unique_ptr<DelayLine> line;
};

std::vector<float> impulseAt(size_t at, size_t length) {
    std::vector<float> x(length, 0.0f);
    x[at] = 1.0f;
    return x;
}

constexpr int cSettle = 3 * 48000; // the smoother has settled to the last bit by then

} // namespace

TEST(DelayLineTest, RingIsFiveSecondsAt192kHzPlusOneBlock) {
    DelayRig rig;
    EXPECT_EQ(rig.line->getRingLength(), 960256);
    EXPECT_EQ(rig.line->readType.get(), DelayLine::ReadType::Tape);
    EXPECT_NEAR(rig.line->getSmootherCoefficient(), 7.1238e-4f, 1e-7f);
}

struct SettledCase {
    float rate;
    float ms;
    size_t samples;
};

class DelayLineSettled : public ::testing::TestWithParam<SettledCase> {};

// Tape at a settled time: the impulse comes back exactly r * d samples later, as one sample, and
// every slicing gives the same output to the bit.
TEST_P(DelayLineSettled, TapeImpulseIsExactForEverySlicing) {
    const SettledCase c = GetParam();
    std::vector<float> reference;
    for (int slice : {1, 7, 64, 256}) {
        DelayRig rig(c.rate, c.ms);
        rig.input.samples = impulseAt(cSettle, cSettle + c.samples + 1000);
        std::vector<float> out = rig.run(int(rig.input.samples.size()), slice);
        EXPECT_EQ(float(rig.line->getSmoothedState()), c.ms) << "slice " << slice;
        std::vector<size_t> hits = nonZeroIndices(out);
        ASSERT_EQ(hits.size(), 1u) << "slice " << slice;
        EXPECT_EQ(hits[0], cSettle + c.samples) << "slice " << slice;
        EXPECT_EQ(out[hits[0]], 1.0f);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(0, std::memcmp(reference.data(), out.data(), out.size() * sizeof(float)))
                << "slice " << slice;
    }
}

TEST_P(DelayLineSettled, StretchImpulseComesBackAtTheSameSample) {
    const SettledCase c = GetParam();
    DelayRig rig(c.rate, c.ms, DelayLine::ReadType::Stretch);
    rig.input.samples = impulseAt(cSettle, cSettle + c.samples + 1000);
    std::vector<float> out = rig.run(int(rig.input.samples.size()));
    std::vector<size_t> hits = nonZeroIndices(out, 1e-6f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], cSettle + c.samples);
    EXPECT_NEAR(out[hits[0]], 1.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Rates, DelayLineSettled,
                         ::testing::Values(SettledCase{44100.0f, 350.0f, 15435},
                                           SettledCase{44100.0f, 500.0f, 22050},
                                           SettledCase{48000.0f, 350.0f, 16800},
                                           SettledCase{48000.0f, 500.0f, 24000},
                                           SettledCase{44100.0f, 5000.0f, 220500}));

TEST(DelayLineTest, TapeInterpolatesAFractionalDelayLinearly) {
    // 20.84375 ms at 48 kHz is 1000.5 samples, exactly.
    DelayRig rig(48000.0f, 20.84375f);
    rig.input.samples = impulseAt(cSettle, cSettle + 2000);
    std::vector<float> out = rig.run(int(rig.input.samples.size()));
    std::vector<size_t> hits = nonZeroIndices(out);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], size_t(cSettle + 1000));
    EXPECT_EQ(out[hits[0]], 0.5f);
    EXPECT_EQ(out[hits[1]], 0.5f);
}

TEST(DelayLineTest, SmoothedTimeStartsAtZeroAndContinuesAcrossReset) {
    DelayRig rig(44100.0f, 350.0f);
    rig.run(256);
    EXPECT_LT(rig.line->getSmoothedDelay()[0], 0.01f);
    EXPECT_LT(rig.line->getSmoothedDelay()[255], 10.0f);
    rig.run(4410); // 100 ms: well under way, not there
    double before = rig.line->getSmoothedState();
    EXPECT_GT(before, 50.0);
    EXPECT_LT(before, 349.0);
    rig.env.reset();
    EXPECT_EQ(rig.line->getSmoothedState(), before);
    EXPECT_EQ(rig.line->getWritePosition(), 0);
}

TEST(DelayLineTest, ResetSilencesTheRing) {
    DelayRig rig(44100.0f, 100.0f);
    rig.input.samples.assign(44100, 0.5f);
    rig.run(44100);
    rig.env.reset();
    rig.input.samples.clear();
    std::vector<float> out = rig.run(10000);
    EXPECT_TRUE(nonZeroIndices(out).empty());
}

TEST(DelayLineTest, MuteCallReadsAndAdvancesLikeANormalRead) {
    std::vector<float> noise(20000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = float(std::sin(0.37 * double(i)) * std::cos(0.011 * double(i)));
    // A mute read and a normal read of the same block state produce the same samples.
    DelayRig c(44100.0f, 50.0f), d(44100.0f, 50.0f);
    c.input.samples = d.input.samples = noise;
    c.run(5000);
    d.run(5000);
    c.env.beginBlock();
    d.env.beginBlock();
    c.line->produce(c.line->getOwnBlock(), 256, wave::cNormalPull);
    d.line->produce(d.line->getOwnBlock(), 256, wave::cMuteCall);
    EXPECT_EQ(0, std::memcmp(c.line->getOwnBlock()->getData(), d.line->getOwnBlock()->getData(),
                             256 * sizeof(float)));
    EXPECT_EQ(c.line->getSmoothedState(), d.line->getSmoothedState());
}

TEST(DelayLineTest, SwitchToStretchPlacesTheHeadsAtTheCurrentDelay) {
    DelayRig rig(44100.0f, 200.0f);
    rig.run(cSettle);
    rig.line->readType = DelayLine::ReadType::Stretch;
    rig.input.samples = impulseAt(rig.input.position + 100, rig.input.position + 20000);
    std::vector<float> out = rig.run(20000);
    std::vector<size_t> hits = nonZeroIndices(out, 1e-6f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], 100u + 8820u);
}

TEST(DelayLineTest, BelowOneSliceTheDelayIsHeldAtOneSlice) {
    // 10 ms at 22050 Hz would be 220.5 samples, shorter than a 256-sample slice.
    DelayRig rig(22050.0f, 10.0f);
    rig.input.samples = impulseAt(cSettle, cSettle + 2000);
    std::vector<float> out = rig.run(int(rig.input.samples.size()));
    std::vector<size_t> hits = nonZeroIndices(out);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], size_t(cSettle + 256));
    EXPECT_EQ(out[hits[0]], 1.0f);
}

TEST(DelayLineTest, AboveTheRingTheDelayIsHeldAtTheRingLessOneSlice) {
    // Five seconds at 384 kHz would need twice the ring.
    for (DelayLine::ReadType type : {DelayLine::ReadType::Tape, DelayLine::ReadType::Stretch}) {
        DelayRig rig(384000.0f, 5000.0f, type);
        const size_t at = 200000;
        rig.input.samples = impulseAt(at, at + 960000 + 1000);
        std::vector<float> out = rig.run(int(rig.input.samples.size()));
        std::vector<size_t> hits = nonZeroIndices(out, 1e-6f);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0], at + 960000u);
    }
}

TEST(DelayLineTest, RingSamplesInTheNormalRangeAreStoredUntouched) {
    for (float x : {0.0f, -0.0f, 1e-30f, 0.5f, -1.0f, 1.0f, 3.999f, 15.999999f, 16.0f, -16.0f}) {
        float y = DelayLine::limitRingSample(x);
        EXPECT_EQ(std::memcmp(&x, &y, sizeof(float)), 0) << x;
    }
}

TEST(DelayLineTest, RingSamplesAboveTheKneeAreBoundedSmoothly) {
    float previous = DelayLine::cRingKnee;
    for (float x : {16.5f, 20.0f, 40.0f, 100.0f, 1e6f, 3e38f}) {
        float y = DelayLine::limitRingSample(x);
        EXPECT_GT(y, previous) << x;
        EXPECT_LE(y, DelayLine::cRingCeiling) << x;
        EXPECT_EQ(DelayLine::limitRingSample(-x), -y);
        previous = y == DelayLine::cRingCeiling ? y - 1e-3f : y;
    }
    EXPECT_EQ(DelayLine::limitRingSample(INFINITY), DelayLine::cRingCeiling);
    EXPECT_EQ(DelayLine::limitRingSample(-INFINITY), -DelayLine::cRingCeiling);
    EXPECT_EQ(DelayLine::limitRingSample(NAN), 0.0f);
}

TEST(DelayLineTest, WithoutInputTheRingHearsSilence) {
    DelayRig rig(44100.0f, 20.0f);
    rig.line->setInput(nullptr);
    std::vector<float> out = rig.run(10000);
    EXPECT_TRUE(nonZeroIndices(out).empty());
}

// While the delay time rises at 0.25 ms per ms, Tape plays a sine at 0.75 of its pitch; Stretch
// keeps the pitch.
TEST(DelayLineTest, TapeShiftsThePitchWhileTheTimeMovesStretchKeepsIt) {
    const double f = 1000.0 / 44100.0; // cycles per sample
    const int total = 5 * 44100;
    std::vector<float> sine(total);
    for (int i = 0; i < total; ++i)
        sine[size_t(i)] = float(std::sin(2.0 * cPi * f * double(i)));
    // 300 ms for a second, then a linear rise to 1300 ms over four seconds.
    std::vector<float> times(total);
    for (int i = 0; i < total; ++i)
        times[size_t(i)] = i < 44100 ? 300.0f : float(300.0 + 0.25 * double(i - 44100) / 44.1);
    for (DelayLine::ReadType type : {DelayLine::ReadType::Tape, DelayLine::ReadType::Stretch}) {
        DelayRig rig(44100.0f, 0.0f, type);
        rig.timeList.samples = times;
        rig.line->delayTime.setController(&rig.timeList);
        rig.input.samples = sine;
        std::vector<float> out = rig.run(total);
        double measured = engine_test::zeroCrossingFrequency(out, 2 * 44100, 5 * 44100);
        if (type == DelayLine::ReadType::Tape)
            EXPECT_NEAR(measured / f, 0.75, 0.005);
        else
            EXPECT_NEAR(measured / f, 1.0, 0.01);
    }
}

namespace {

// How the second line's times relate to the first's: the same source; a source of its own; a
// source of its own with the first's values but for a few stretches; held times of their own
// that step now and then, within a slice or at its start, and pass a NaN.
enum class Times { Shared, Own, Equal, Held };

// Two delay lines on one environment, their times from lists: moving, held, and a stretch with
// a NaN that sends one smoother down its own path.
struct TwoLines {
    TwoLines(bool paired, Times times)
        : env(256), input(&env), timeA(&env), timeB(&env), times(times) {
        for (int i = 0; i < 6000; ++i) {
            timeA.samples.push_back(i < 4000 ? 40.0f + 30.0f * float(std::sin(0.001 * i)) : 90.0f);
            timeB.samples.push_back(i >= 1000 && i < 1100 ? NAN : 70.0f + 0.01f * float(i % 700));
            input.samples.push_back(float(std::sin(0.05 * i)));
        }
        if (times == Times::Held) {
            for (int i = 0; i < 6000; ++i) {
                timeA.samples[size_t(i)] = i < 3000 ? 40.0f : 90.0f;
                timeB.samples[size_t(i)] = i >= 2000 && i < 2598 ? 75.0f : 70.0f;
            }
            timeB.samples[4000] = NAN;
        }
        if (times == Times::Equal) {
            timeB.samples = timeA.samples;
            // One sample apart, a NaN, and a value held in both but by b from a lag of its own.
            timeB.samples[700] += 0.001f;
            timeB.samples[1500] = NAN;
            for (int i = 4500; i < 4600; ++i)
                timeB.samples[size_t(i)] = 91.0f;
        }
        const bool shared = times == Times::Shared;
        timeA.holdLast = timeB.holdLast = true;
        a = std::make_unique<DelayLine>(&env);
        b = std::make_unique<DelayLine>(&env);
        a->delayTime.setController(&timeA);
        b->delayTime.setController(shared ? &timeA : &timeB);
        a->setInput(&input);
        b->setInput(&input);
        if (paired) {
            a->pairSmoother(b.get());
            b->pairSmoother(a.get());
        }
    }
    // Slice k reads the lines in the order given by k, and skips b in every seventh slice.
    std::vector<float> run() {
        std::vector<float> out;
        for (int k = 0, done = 0; done < 6000; ++k) {
            const int n = std::min(k % 3 == 0 ? 256 : 37, 6000 - done);
            env.beginBlock();
            DelayLine* order[2] = {a.get(), b.get()};
            if (k % 2)
                std::swap(order[0], order[1]);
            for (DelayLine* line : order) {
                // Equal times skip a single slice, late, so that b's states first match a's.
                if (line == b.get() && (times == Times::Equal ? k == 60 : k % 7 == 3))
                    continue;
                const float* data = line->pull(n, wave::cNormalPull)->getData();
                out.insert(out.end(), data, data + n);
                const float* s = line->getSmoothedDelay();
                out.insert(out.end(), s, s + n);
                out.push_back(float(line->getSmoothedState()));
            }
            env.endBlock(n);
            done += n;
        }
        return out;
    }
    wave::Environment env;
    SampleSource input, timeA, timeB;
    Times times;
    std::unique_ptr<DelayLine> a, b;
};

} // namespace

// The first line of a pair to read smooths both times in one loop where the other's times are
// there (a shared time); each line reads and smooths exactly as alone, whichever reads first, a
// line that skips a slice drops what its partner smoothed for it, and a time of its own is never
// pulled ahead of its line's read (the source would advance). Equal times from equal states let
// the second line take the first's result, and only then: through a sample apart, a NaN in one,
// a skipped slice that leaves the states apart, and times that meet again. A line whose times
// held has its next block smoothed ahead on the guess that they hold on; it takes that block only
// where they did, from the states the guess started from.
TEST(DelayLineTest, PairedSmoothersSoundAsAlone) {
    for (Times times : {Times::Shared, Times::Own, Times::Equal, Times::Held}) {
        TwoLines apart(false, times), together(true, times);
        std::vector<float> alone = apart.run();
        std::vector<float> paired = together.run();
        ASSERT_EQ(paired.size(), alone.size());
        EXPECT_EQ(0, std::memcmp(paired.data(), alone.data(), alone.size() * sizeof(float)))
            << "times " << int(times);
    }
}
