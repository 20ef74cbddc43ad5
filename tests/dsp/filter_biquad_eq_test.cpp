/*
 * Measures the gain of the two-pole low-pass and of the EQ by rendering a sine through each and
 * comparing the tone's output amplitude with its input amplitude. The low-pass unit is measured
 * inside a GenericFilter, which supplies input, cut-off and peak, while its coefficients and
 * supported modes are queried on the unit directly. The EQ is rendered on its own, with settings a
 * test leaves out staying at their defaults. Each measurement builds a new environment and filter,
 * so no filter state carries over between gains.
 */
#include "dsp/filters/BiQuadFilter.h"
#include "dsp/filters/EQFilter.h"
#include "dsp/support/filter_test_support.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace filter_test;

namespace {

double biquadGainDB(double cutOff, double hz, float peak) {
    wave::Environment env(256);
    SineSource input(&env, hz, 0.1f);
    // Declared before the filter that points to it, so it is destroyed after it.
    BiQuadFilter unit(&env);
    GenericFilter filter(&env);
    filter.setFilter(&unit);
    filter.setInput(&input);
    setControls(filter, cutOff, peak, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
    std::vector<float> y = render(env, filter, 22050);
    return toDB(toneAmplitude(y, 11025, hz, 44100.0) / 0.1);
}

// At the default amplitude a 12 dB boost gives about 0.05 × 3.98 = 0.2, well below the output
// limit of 1, which would otherwise falsify the gain.
double eqGainDB(EQFilter::Type type, double hz, float gain, float amplitude = 0.05f) {
    wave::Environment env(256);
    SineSource input(&env, hz, amplitude);
    EQFilter eq(&env);
    eq.setInput(&input);
    eq.filterType = type;
    eq.gain.getParameter().setInterpolated(gain, 0.0f);
    std::vector<float> y = render(env, eq, 22050);
    return toDB(toneAmplitude(y, 11025, hz, 44100.0) / amplitude);
}

} // namespace

TEST(BiQuadFilter, PeakZeroIsAButterworthLowPass) {
    EXPECT_NEAR(biquadGainDB(1000.0, 1000.0, 0.0f), -3.01, 0.05);
    EXPECT_NEAR(biquadGainDB(1000.0, 100.0, 0.0f), 0.0, 0.05);
    // Two octaves above the cut-off at 12 dB each; the bilinear transform's warping brings it
    // nearer -24.5, hence the wide tolerance.
    EXPECT_NEAR(biquadGainDB(1000.0, 4000.0, 0.0f), -24.0, 1.0);
    EXPECT_GT(biquadGainDB(1000.0, 1000.0, 0.8f), 10.0);

    wave::Environment env(256);
    BiQuadFilter unit(&env);
    EXPECT_TRUE(unit.isResponseSupported(GenericFilter::cLowPass));
    EXPECT_FALSE(unit.isResponseSupported(GenericFilter::cHighPass));
    EXPECT_TRUE(unit.isSlopeSupported(GenericFilter::cSlope12dB));
    EXPECT_FALSE(unit.isSlopeSupported(GenericFilter::cSlope24dB));
}

TEST(BiQuadFilter, FrequencyIsHeldBetween16And10000Hz) {
    wave::Environment env(256);
    BiQuadFilter unit(&env);
    auto coefficients = [&](float hz) {
        BiQuadFilter::Coefficients c;
        unit.calculateCoefficients(freqToExpFreq(hz), 0.0f, c);
        return std::vector<float>{c.c0, c.c1, c.c2, c.c3, c.c4};
    };
    // Exact equality holds only if both frequencies are clamped to the same value first. With the
    // inequalities below, the pairs bracket the limits: between 12 and 20 Hz, and between 9000 and
    // 12000 Hz.
    EXPECT_EQ(coefficients(5.0f), coefficients(12.0f));
    EXPECT_EQ(coefficients(19000.0f), coefficients(12000.0f));
    EXPECT_NE(coefficients(9000.0f), coefficients(12000.0f));
    EXPECT_NE(coefficients(20.0f), coefficients(12.0f));
    // a = √2 k at peak 0: c4 = (1 - a + b) c0.
    const float k = 1.0f / std::tan(1000.0f * std::numbers::pi_v<float> / 44100.0f);
    std::vector<float> c = coefficients(1000.0f);
    // At 1000 Hz k is about 14.01, so c0 is about 1 / (19.8 + 196.4 + 1) = 0.0046.
    EXPECT_NEAR(c[0], 1.0f / (1.4142135f * k + k * k + 1.0f), 1e-6f);
}

// No frequency is set, so the peak and notch cases at 1000 Hz depend on the default centre lying
// there.
TEST(EQFilter, PeakAndShelfGains) {
    EXPECT_NEAR(eqGainDB(EQFilter::cPeak, 1000.0, 12.0f), 12.0, 0.3);
    EXPECT_NEAR(eqGainDB(EQFilter::cPeak, 1000.0, -12.0f), -12.0, 0.3);
    EXPECT_NEAR(eqGainDB(EQFilter::cLowShelf, 40.0, 10.0f), 10.0, 0.5);
    EXPECT_NEAR(eqGainDB(EQFilter::cLowShelf, 8000.0, 10.0f), 0.0, 0.5);
    EXPECT_NEAR(eqGainDB(EQFilter::cHighShelf, 9000.0, -8.0f), -8.0, 0.8);
    EXPECT_NEAR(eqGainDB(EQFilter::cHighShelf, 40.0, -8.0f), 0.0, 0.3);
    EXPECT_NEAR(eqGainDB(EQFilter::cLowPass, 100.0, 0.0f), 0.0, 0.3);
    EXPECT_LT(eqGainDB(EQFilter::cLowPass, 10000.0, 0.0f), -15.0);
    EXPECT_LT(eqGainDB(EQFilter::cNotch, 1000.0, 0.0f), -30.0);
}

TEST(EQFilter, OutputIsLimitedToUnity) {
    wave::Environment env(256);
    SineSource input(&env, 60.0, 3.0f);
    EQFilter eq(&env); // low shelf +10 dB
    eq.setInput(&input);
    std::vector<float> y = render(env, eq, 8192);
    // Equality checks both sides: the boosted sine reaches the limit and no sample passes it.
    EXPECT_EQ(peakOf(y), 1.0);
    EXPECT_TRUE(allFinite(y));
    // Another type leaves the last coefficients; a fresh filter of an unknown type passes through.
    EQFilter fresh(&env);
    fresh.filterType = 9;
    ConstantSource level(&env, 0.3f);
    fresh.setInput(&level);
    EXPECT_FLOAT_EQ(render(env, fresh, 16)[15], 0.3f);
}
