#include "dsp/filters/FilterAnalyzer.h"
#include "dsp/support/filter_test_support.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace filter_test;

TEST(FilterAnalyzer, RisesWithItsTimeConstantAndSaturatesAtTheThreshold) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.01f);
    FilterAnalyzer analyzer(&env);
    analyzer.setInput(&input);
    std::vector<float> y = render(env, analyzer, 2048);

    const double c = 1000.0 / (20.0 * 44100.0);
    auto level = [&](int i) { return 0.01 * (1.0 - std::pow(1.0 - c, i + 1)); };
    EXPECT_NEAR(y[0], level(0) / 0.005, 1e-4);
    EXPECT_NEAR(y[300], level(300) / 0.005, 1e-3);
    // The level reaches 0.005 after 20 ms × ln 2, about 611 samples, and the output stays at 1.
    EXPECT_LT(y[600], 1.0f);
    for (size_t i = 620; i < y.size(); ++i)
        ASSERT_EQ(y[i], 1.0f) << i;

    // Silence: the level decays with the same time constant.
    input.value = 0.0f;
    const double start = analyzer.getLevel();
    std::vector<float> decay = render(env, analyzer, 882);
    EXPECT_NEAR(decay.back(), start * std::pow(1.0 - c, 882) / 0.005, 1e-3);
    EXPECT_LT(decay.back(), 0.75f);
}

TEST(FilterAnalyzer, ThresholdTimeAndReset) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.01f);
    FilterAnalyzer analyzer(&env);
    analyzer.setInput(&input);
    analyzer.threshold = 0.02f;
    analyzer.time = 1.0f; // takes effect at the next block
    std::vector<float> y = render(env, analyzer, 1024);
    EXPECT_NEAR(y.back(), 0.5f, 1e-4f); // the level settles at 0.01, half the threshold

    env.reset();
    EXPECT_EQ(analyzer.getLevel(), 0.0f);

    // A mute call leaves the level as it was.
    render(env, analyzer, 64);
    const float level = analyzer.getLevel();
    env.beginBlock();
    analyzer.produce(analyzer.getOwnBlock(), 64, wave::cMuteCall);
    EXPECT_EQ(analyzer.getLevel(), level);
}

TEST(FilterAnalyzer, TimeShorterThanASampleFollowsTheInput) {
    wave::Environment env(256);
    ConstantSource input(&env, 0.002f);
    FilterAnalyzer analyzer(&env);
    analyzer.setInput(&input);
    analyzer.time = 0.0f;
    std::vector<float> y = render(env, analyzer, 16);
    EXPECT_FLOAT_EQ(y[0], 0.4f);
    EXPECT_TRUE(allFinite(y));
}

// The follower's chain runs first and its outputs are mapped four at a time afterwards: the
// same bits as the per-sample form, below, at and above the threshold, for a NaN, a time shorter
// than a sample and every slice length.
TEST(FilterAnalyzer, OutputsAsThePerSampleForm) {
    std::vector<float> x(3000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.006f * float(1.0 + std::sin(0.003 * double(i))) +
               0.002f * float(std::sin(0.21 * double(i)));
    x[2900] = NAN; // the level stays NaN from here

    for (float time : {20.0f, 0.001f})
        for (int slice : {256, 77, 4, 3, 1}) {
            wave::Environment env(256);
            signal_test::TableSource input(&env, x);
            FilterAnalyzer analyzer(&env);
            analyzer.setInput(&input);
            analyzer.time = time;
            const std::vector<float> y = signal_test::render(env, analyzer, int(x.size()), slice);
            float coefficient = 1000.0f / (time * 44100.0f);
            if (!(coefficient <= 1.0f))
                coefficient = 1.0f;
            float l = 0.0f;
            int reached = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                l = l + (x[i] - l) * coefficient;
                const float expected = l >= 0.005f ? 1.0f : l * (1.0f / 0.005f);
                reached += expected == 1.0f;
                uint32_t a, b;
                std::memcpy(&a, &y[i], 4);
                std::memcpy(&b, &expected, 4);
                ASSERT_EQ(a, b) << "time " << time << " slice " << slice << " sample " << i;
            }
            EXPECT_GT(reached, 0);
        }
}
