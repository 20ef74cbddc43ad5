#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using signal_test::render;

namespace {

constexpr float cSampleRate = 44100.0f;
constexpr double cTwoPi = 6.283185307179586;

using WaveForm = ModulationGenerator::WaveForm;
using Polarity = ModulationGenerator::Polarity;

// What a listener should get at cycle fraction c (0 .. 1) for the deterministic wave forms: the
// first half takes the share s of the cycle.
float expectedValue(WaveForm form, Polarity polarity, double s, double c) {
    bool second = c >= s;
    double p = second ? 0.5 + 0.5 * (c - s) / (1.0 - s) : 0.5 * c / s;
    bool uni = polarity == ModulationGenerator::Unipolar;
    switch (form) {
    case ModulationGenerator::Square:
        return second ? 1.0f : 0.0f;
    case ModulationGenerator::Sine:
        return float((uni ? 0.5 : 0.0) - (uni ? 0.5 : 1.0) * std::cos(cTwoPi * p));
    default: {
        double level = second ? 1.0 : (uni ? 0.0 : -1.0);
        double range = uni ? 1.0 : 2.0;
        return float(second ? level - 2.0 * (p - 0.5) * range : level + 2.0 * p * range);
    }
    }
}

struct ShapeCase {
    WaveForm form;
    Polarity polarity;
    float symmetry;
};

class LfoShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(LfoShape, FollowsTheWaveFormOverThreeCycles) {
    const ShapeCase c = GetParam();
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.waveForm = c.form;
    lfo.polarity = c.polarity;
    lfo.symmetry = c.symmetry;
    lfo.rate.getParameter() = 10.0f; // at sample position 0: no glide

    const int cycle = 4410;
    std::vector<float> out = render(env, lfo, 3 * cycle, 256);
    const double perSample = 10.0 / cSampleRate;
    int compared = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        double fraction = std::fmod(double(k) * perSample, 1.0);
        // Which side of a half change a sample lands on is a matter of rounding.
        auto near = [&](double edge) { return std::fabs(fraction - edge) < 2.0 * perSample; };
        if (near(0.0) || near(1.0) || near(c.symmetry))
            continue;
        ASSERT_NEAR(out[k], expectedValue(c.form, c.polarity, c.symmetry, fraction), 1e-4f)
            << "sample " << k << " form " << c.form << " polarity " << c.polarity << " symmetry "
            << c.symmetry;
        ++compared;
    }
    EXPECT_GT(compared, 3 * cycle - 40);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LfoShape,
    ::testing::Values(ShapeCase{ModulationGenerator::Triangle, ModulationGenerator::Bipolar, 0.5f},
                      ShapeCase{ModulationGenerator::Triangle, ModulationGenerator::Bipolar, 0.0f},
                      ShapeCase{ModulationGenerator::Triangle, ModulationGenerator::Bipolar, 1.0f},
                      ShapeCase{ModulationGenerator::Triangle, ModulationGenerator::Bipolar, 0.25f},
                      ShapeCase{ModulationGenerator::Triangle, ModulationGenerator::Unipolar, 0.5f},
                      ShapeCase{ModulationGenerator::Square, ModulationGenerator::Bipolar, 0.5f},
                      ShapeCase{ModulationGenerator::Square, ModulationGenerator::Bipolar, 0.0f},
                      ShapeCase{ModulationGenerator::Square, ModulationGenerator::Bipolar, 1.0f},
                      ShapeCase{ModulationGenerator::Square, ModulationGenerator::Unipolar, 0.25f},
                      ShapeCase{ModulationGenerator::Sine, ModulationGenerator::Bipolar, 0.5f},
                      ShapeCase{ModulationGenerator::Sine, ModulationGenerator::Bipolar, 0.0f},
                      ShapeCase{ModulationGenerator::Sine, ModulationGenerator::Bipolar, 1.0f},
                      ShapeCase{ModulationGenerator::Sine, ModulationGenerator::Unipolar, 0.5f}));

TEST(LfoShape, TriangleAtOneHertzTurnsAfterHalfASecond) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.rate.getParameter() = 1.0f;
    std::vector<float> out = render(env, lfo, 44100, 256);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_NEAR(out[22050], 1.0f, 1e-4f);
    EXPECT_NEAR(out[11025], 0.0f, 1e-4f);
    EXPECT_NEAR(out[33075], 0.0f, 1e-4f);
    // Rising before the turn, falling after it.
    EXPECT_LT(out[22048], out[22049]);
    EXPECT_GT(out[22051], out[22052]);
}

// A ramp keeps its rate even when a cycle is not a whole number of samples (44.1 at 1000 Hz):
// the part of a sample that passes the cycle's end is carried into the next cycle.
TEST(LfoShape, RampsKeepTheirRateAtTheHighestRate) {
    for (float symmetry : {0.0f, 1.0f}) {
        wave::Environment env(256);
        ModulationGenerator lfo(&env, 1);
        lfo.symmetry = symmetry;
        lfo.rate.getParameter() = 1000.0f;
        std::vector<float> out = render(env, lfo, 44100, 256);
        int wraps = 0;
        for (size_t k = 1; k < out.size(); ++k)
            wraps += std::fabs(out[k] - out[k - 1]) > 1.0f;
        EXPECT_NEAR(wraps, 1000, 1) << "symmetry " << symmetry;
    }
}

TEST(LfoShape, SquareSwitchesAtTheHalfInBothPolarities) {
    for (Polarity polarity : {ModulationGenerator::Bipolar, ModulationGenerator::Unipolar}) {
        wave::Environment env(256);
        ModulationGenerator lfo(&env, 1);
        lfo.waveForm = ModulationGenerator::Square;
        lfo.polarity = polarity;
        lfo.rate.getParameter() = 1.0f;
        std::vector<float> out = render(env, lfo, 44100, 256);
        std::set<float> values(out.begin(), out.end());
        EXPECT_EQ(values, (std::set<float>{0.0f, 1.0f}));
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[22049], 0.0f);
        EXPECT_EQ(out[22051], 1.0f);
        EXPECT_EQ(out[44099], 1.0f);
    }
}

TEST(LfoShape, SineStartsAtItsBottomAndPeaksMidCycle) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.waveForm = ModulationGenerator::Sine;
    lfo.rate.getParameter() = 1.0f;
    std::vector<float> out = render(env, lfo, 44100, 256);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_NEAR(out[22050], 1.0f, 1e-6f);

    wave::Environment env2(256);
    ModulationGenerator uni(&env2, 1);
    uni.waveForm = ModulationGenerator::Sine;
    uni.polarity = ModulationGenerator::Unipolar;
    uni.rate.getParameter() = 1.0f;
    out = render(env2, uni, 44100, 256);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[22050], 1.0f, 1e-6f);
}

// The steps of a stepped signal: the value of each run of equal samples.
std::vector<float> steps(const std::vector<float>& out) {
    std::vector<float> levels{out[0]};
    for (float v : out)
        if (v != levels.back())
            levels.push_back(v);
    return levels;
}

TEST(LfoShape, SampleHoldNeverRepeatsALevelWithinPointTwo) {
    for (Polarity polarity : {ModulationGenerator::Bipolar, ModulationGenerator::Unipolar}) {
        for (int seed = 1; seed <= 40; ++seed) {
            wave::Environment env(256);
            ModulationGenerator lfo(&env, seed * 7919);
            lfo.waveForm = ModulationGenerator::SampleHold;
            lfo.polarity = polarity;
            lfo.rate.getParameter() = 20.0f;
            std::vector<float> out = render(env, lfo, 44100, 256); // 40 halves
            std::vector<float> levels = steps(out);
            EXPECT_GE(levels.size(), 39u);
            for (size_t k = 1; k < levels.size(); ++k)
                ASSERT_GE(std::fabs(levels[k] - levels[k - 1]), 0.2f - 1e-6f) << "seed " << seed;
            float low = polarity == ModulationGenerator::Unipolar ? 0.0f : -1.0f;
            for (float level : levels) {
                EXPECT_GE(level, low);
                EXPECT_LE(level, 1.0f);
            }
        }
    }
}

TEST(LfoShape, TriangleRandomRunsWithoutJumpsInsideItsRange) {
    for (Polarity polarity : {ModulationGenerator::Bipolar, ModulationGenerator::Unipolar}) {
        for (int seed = 1; seed <= 20; ++seed) {
            wave::Environment env(256);
            ModulationGenerator lfo(&env, seed * 104729);
            lfo.waveForm = ModulationGenerator::TriangleRandom;
            lfo.polarity = polarity;
            lfo.rate.getParameter() = 10.0f;
            std::vector<float> out = render(env, lfo, 44100, 256);
            float low = polarity == ModulationGenerator::Unipolar ? 0.0f : -1.0f;
            float largestStep = 0.0f;
            for (size_t k = 1; k < out.size(); ++k) {
                largestStep = std::max(largestStep, std::fabs(out[k] - out[k - 1]));
                ASSERT_GE(out[k], low - 1e-5f);
                ASSERT_LE(out[k], 1.0f + 1e-5f);
            }
            // One sample moves at most 2 x 1.9 x 10 / 44100; a half that started anywhere but at
            // the last output would jump.
            EXPECT_LT(largestStep, 0.002f) << "seed " << seed;
            // The halves really do change their targets.
            EXPECT_GT(*std::max_element(out.begin(), out.end()) -
                          *std::min_element(out.begin(), out.end()),
                      0.5f);
        }
    }
}

TEST(LfoShape, ASeedRepeatsItsRunAndOthersDiffer) {
    auto run = [](int seed) {
        wave::Environment env(256);
        ModulationGenerator lfo(&env, seed);
        lfo.waveForm = ModulationGenerator::SampleHold;
        lfo.rate.getParameter() = 50.0f;
        return render(env, lfo, 8820, 256);
    };
    EXPECT_EQ(run(1234), run(1234));
    EXPECT_NE(run(1234), run(4321));
}

TEST(LfoShape, SeedsStayInsideTheGeneratorsRange) {
    EXPECT_EQ(ModulationGenerator::seedInRange(5), 5);
    EXPECT_EQ(ModulationGenerator::seedInRange(0xFFFFFF), 0xFFFFFF);
    for (int seed : {0, 0x1000000, -1, 0x7FFFFFFF, int(0x80000000u)}) {
        int state = ModulationGenerator::seedInRange(seed);
        EXPECT_GE(state, 1) << seed;
        EXPECT_LE(state, 0xFFFFFF) << seed;
    }

    // The seed rand() could give when its low 24 bits are all ones, plus one: the random wave
    // forms keep moving instead of doubling into overflow and then resting at 0.
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 0x1000000);
    lfo.waveForm = ModulationGenerator::SampleHold;
    lfo.rate.getParameter() = 100.0f;
    std::vector<float> out = render(env, lfo, 44100, 256);
    EXPECT_GE(steps(out).size(), 190u);
    EXPECT_GE(lfo.getRandomState(), 1);
    EXPECT_LE(lfo.getRandomState(), 0xFFFFFF);
}

TEST(LfoShape, TheLedFollowsSlowHalvesOnly) {
    struct Counter {
        void changed(void* sender) {
            ++changes;
            lastState = static_cast<ModulationGenerator*>(sender)->getLedState();
        }
        int changes = 0;
        int lastState = 0;
    };
    auto run = [](float rate, int total) {
        Counter counter;
        wave::Environment env(256);
        ModulationGenerator lfo(&env, 1);
        lfo.onLedChange = makeHandler(&counter, &Counter::changed);
        lfo.rate.getParameter() = rate;
        render(env, lfo, total, 256);
        EXPECT_EQ(counter.lastState, lfo.getLedState());
        return counter;
    };
    // 1 Hz: on at 22050, off at 44100, on at 66150.
    Counter slow = run(1.0f, 80000);
    EXPECT_EQ(slow.changes, 3);
    EXPECT_EQ(slow.lastState, 1);
    // Halves of 0.0617 s: the LED stays off.
    EXPECT_EQ(run(8.1f, 88200).changes, 0);
    // Halves of 0.0633 s: it follows them.
    EXPECT_GT(run(7.9f, 88200).changes, 20);
}

} // namespace

// The halves' steps are kept between calls: a new symmetry, or a new sample rate, must still
// reach the next slice. The first half of the square is 0; its runs tell each half's length.
TEST(LfoShape, HalvesFollowANewSymmetryAndSampleRateAtOnce) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.waveForm = ModulationGenerator::Square;
    lfo.symmetry = 0.5f;
    lfo.rate.getParameter() = 10.0f;
    const int cycle = 4410; // samples at 44.1 kHz, 49 slices of 90
    const int symmetryAt = 2 * cycle, rateAt = 5 * cycle;
    std::vector<float> out = render(env, lfo, 8 * cycle, 90, [&](int done) {
        if (done == symmetryAt)
            lfo.symmetry = 0.25f;
        if (done == rateAt)
            env.setSampleRate(22050.0f);
    });
    struct Expected {
        int from, to, firstHalf;
    };
    const Expected expected[] = {
        {0, symmetryAt, cycle / 2},
        {symmetryAt, rateAt, cycle / 4},
        {rateAt, 8 * cycle, cycle / 8},
    };
    for (const Expected& e : expected) {
        int runs = 0;
        // Whole runs of the first half that start and end inside the stretch.
        for (int k = e.from + 1; k < e.to; ++k) {
            if (!(out[size_t(k)] == 0.0f && out[size_t(k) - 1] == 1.0f))
                continue;
            int end = k;
            while (end < e.to && out[size_t(end)] == 0.0f)
                ++end;
            if (end == e.to)
                break;
            EXPECT_NEAR(end - k, e.firstHalf, 2) << "run from " << k;
            ++runs;
        }
        EXPECT_GE(runs, 1) << "stretch from " << e.from;
    }
}
