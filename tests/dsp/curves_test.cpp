/*
 * Checks level, pitch and control curves from several sides: single values from a table, exact
 * constants, round trips through the inverses, steady rise, and the edges of piecewise linear
 * interpolation. Curves that map a float to a float are held as function pointers, so that one
 * loop can run over many of them. The tests share only constant data and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dsp/Curves.h"

namespace {

using Curve = float (*)(float);

// The float result is widened to double for the comparison, so a tolerance of 0 demands exactly
// the expected value, while the other tolerances leave room for rounding. The name serves only the
// failure message.
struct CurveCase {
    const char* name;
    Curve curve;
    float x;
    double expected;
    double tolerance;
};

// Some rows traced: 1e-10 would be -200 dB, but amplitudeToDB stops at -180, which zero, negative
// and NaN input give too. convertGain is linear up to 0.1, so 0.05 gives half of 0.023988. Note 81
// is 880 Hz, whose base-2 logarithm is 9.78136. ratioCurve reaches 1/11 at 0.9, and at 0.95 it has
// added 0.16 of the remaining 10/11.
const CurveCase cCurveCases[] = {
    {"amplitudeToDB", amplitudeToDB, 1.0f, 0.0, 0.0},
    {"amplitudeToDB", amplitudeToDB, 0.0f, -180.0, 0.0},
    {"amplitudeToDB", amplitudeToDB, 1e-10f, -180.0, 0.0},
    {"amplitudeToDB", amplitudeToDB, -1.0f, -180.0, 0.0},
    {"amplitudeToDB", amplitudeToDB, 0.5f, -6.0206, 1e-4},
    {"amplitudeToDB", amplitudeToDB, std::numeric_limits<float>::quiet_NaN(), -180.0, 0.0},
    {"dBToAmplitude", dBToAmplitude, -6.0f, 0.50119, 1e-5},
    {"dBToAmplitude", dBToAmplitude, 20.0f, 10.0, 0.0},
    {"dBToAmplitude", dBToAmplitude, 0.0f, 1.0, 0.0},
    {"convertGain", convertGain, 1.0f, 1.0, 0.0},
    {"convertGain", convertGain, 0.1f, 0.023988, 1e-6},
    {"convertGain", convertGain, 0.100001f, 0.023988, 1e-6},
    {"convertGain", convertGain, 0.0f, 0.0, 0.0},
    {"convertGain", convertGain, 0.05f, 0.011994, 1e-6},
    {"convertGain", convertGain, 0.5f, 0.125893, 1e-5}, // -9 dB
    {"freqToExpFreq", freqToExpFreq, 440.0f, 8.78136, 1e-5},
    {"freqToExpFreq", freqToExpFreq, 1.0f, 0.0, 0.0},
    {"expFreqToFreq", expFreqToFreq, 10.0f, 1024.0, 0.0},
    {"noteNumberToExpFreq", noteNumberToExpFreq, 81.0f, 9.78136, 1e-5},
    {"noteNumberToExpFreq", noteNumberToExpFreq, 57.0f, 7.78136, 1e-5},
    {"potMeterCurve", potMeterCurve, -0.5f, -0.16, 1e-7},
    {"potMeterCurve", potMeterCurve, 0.8f, 0.635, 1e-6},
    {"potMeterCurve", potMeterCurve, 2.0f, 1.0, 0.0},
    {"potMeterCurve", potMeterCurve, -2.0f, -1.0, 0.0},
    {"potMeterCurve", potMeterCurve, 0.0f, 0.0, 0.0},
    {"potMeterCurveInverse", potMeterCurveInverse, 0.16f, 0.5, 1e-6},
    {"potMeterCurveInverse", potMeterCurveInverse, -0.635f, -0.8, 1e-6},
    {"extremeExponentialCurve", extremeExponentialCurve, 0.99f, 1.0, 0.0},
    {"extremeExponentialCurve", extremeExponentialCurve, 0.85f, 0.2, 1e-6},
    {"extremeExponentialCurve", extremeExponentialCurve, -1.0f, 0.0, 0.0},
    {"extremeExponentialCurveInverse", extremeExponentialCurveInverse, 2.0f, 0.98, 1e-7},
    {"extremeExponentialCurveInverse", extremeExponentialCurveInverse, 0.2f, 0.85, 1e-6},
    {"extremeExponentialCurveInverse", extremeExponentialCurveInverse, -1.0f, 0.0, 0.0},
    {"EGTimeCurve", EGTimeCurve, 0.5f, 0.1, 1e-7},
    {"EGTimeCurve", EGTimeCurve, 0.49f, 0.097, 1e-6},
    {"EGTimeCurve", EGTimeCurve, -0.5f, 0.0, 0.0},
    {"EGTimeCurve", EGTimeCurve, 1.5f, 1.0, 0.0},
    {"detuneCurve", detuneCurve, -0.2f, -1.0 / 60, 1e-7},
    {"detuneCurve", detuneCurve, 0.4f, 1.0 / 12, 1e-7},
    {"detuneCurve", detuneCurve, 0.0f, 0.0, 1e-9},
    {"detuneCurve", detuneCurve, -3.0f, -1.0, 0.0},
    {"detuneCurve", detuneCurve, 3.0f, 1.0, 0.0},
    {"detuneCurveInverse", detuneCurveInverse, float(1.0 / 12), 0.4, 1e-6},
    {"veryExponentialCurve", veryExponentialCurve, 0.5f, 0.0269, 1e-7},
    {"veryExponentialCurve", veryExponentialCurve, 0.99f, 0.7386, 1e-4},
    {"veryExponentialCurve", veryExponentialCurve, 1.2f, 1.0, 0.0},
    {"ratioCurve", ratioCurve, 0.5f, 1.75 / 99, 1e-7},
    {"ratioCurve", ratioCurve, 0.95f, 1.0 / 11 + 0.16 * 10 / 11, 1e-6},
    {"ratioCurve", ratioCurve, 0.9f, 1.0 / 11, 1e-7},
    {"ratioCurve", ratioCurve, 0.0f, 0.0, 0.0},
    {"ratioCurve", ratioCurve, 1.0f, 1.0, 1e-7},
    {"ratioCurve", ratioCurve, 2.0f, 1.0, 1e-7},
};

TEST(Curves, ValuesOfTheConversionsAndCurves) {
    for (const CurveCase& c : cCurveCases)
        EXPECT_NEAR(c.expected, c.curve(c.x), c.tolerance) << c.name << "(" << c.x << ")";
}

TEST(Curves, ConvertGainUsesConstantsOneUnitInTheLastPlaceFromTheRoundValues) {
    // Pins the literals first: each must be the float next to 1.8 or -1.62. The loops after this
    // compare exactly, so a change in convertGain that alters even the last bit of a result, such
    // as regrouping its products, can fail here.
    EXPECT_EQ(1.8000001f, std::nextafter(1.8f, 2.0f));
    EXPECT_EQ(-1.6199999f, std::nextafter(-1.62f, 0.0f));
    for (float x : {0.2f, 0.5f, 0.75f, 1.0f, 1.3f})
        EXPECT_EQ(std::pow(10.0f, (x - 1.0f) * 1.8000001f), convertGain(x)) << x;
    // At 0.1 and below the curve is a straight line through zero, so negative input gives a
    // negative result. At 0.1 the exponential has the exponent -0.9 * 1.8 = -1.62 and the line
    // gives 10 * 0.1 * 10^-1.62, which is why the branches join without a step.
    for (float x : {0.1f, 0.05f, 0.01f, -0.2f})
        EXPECT_EQ(10.0f * (x * std::pow(10.0f, -1.6199999f)), convertGain(x)) << x;
    // The two branches meet at 0.1.
    EXPECT_NEAR(convertGain(0.1f), convertGain(std::nextafter(0.1f, 1.0f)), 1e-7);
}

TEST(Curves, ExpFreqRoundTripsWithinSinglePrecision) {
    // An error e in the exponent multiplies the frequency by 2^e, so the tolerance has to grow
    // with f: about 1.3e-4 at 440 Hz and 6e-3 at 19999 Hz.
    for (float f : {20.0f, 440.0f, 1000.0f, 19999.0f})
        EXPECT_NEAR(f, expFreqToFreq(freqToExpFreq(f)), f * 3e-7) << f;
    // Twelve notes make an octave, which is 1 in exp-frequency, and note 69 is 440 Hz.
    EXPECT_FLOAT_EQ(freqToExpFreq(440.0f) + 1.0f, noteNumberToExpFreq(81.0f));
    EXPECT_FLOAT_EQ(freqToExpFreq(440.0f), noteNumberToExpFreq(69.0f));
}

TEST(Curves, DecibelText) {
    // The limit applies to the value, not to its rounded text: -179.999 lies above it and prints
    // as -180.00, while -180 itself prints as -INF. The float nearest to 12.345 is slightly larger
    // than that, so it rounds up to 12.35.
    const struct {
        float dB;
        const char* text;
    } cases[] = {{-180.0f, "-INF"},      {-179.999f, "-180.00"}, {-200.0f, "-INF"},
                 {-6.02f, "-6.02"},      {0.0f, "0.00"},         {12.345f, "12.35"},
                 {std::nanf(""), "-INF"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.text), dBToStr(c.dB)) << c.dB;
}

TEST(Curves, InversesUndoTheirCurves) {
    const struct {
        const char* name;
        Curve curve, inverse;
        // The range in which the inverse can recover x. The extreme exponential ends at 0.98
        // because its inverse is capped there: in the case table the curve already gives 1 at
        // 0.99, and the inverse of 2 is 0.98.
        float from, to;
    } pairs[] = {
        {"potMeter", potMeterCurve, potMeterCurveInverse, -1.0f, 1.0f},
        {"detune", detuneCurve, detuneCurveInverse, -1.0f, 1.0f},
        {"extremeExponential", extremeExponentialCurve, extremeExponentialCurveInverse, 0.0f,
         0.98f},
    };
    for (const auto& p : pairs)
        for (int i = 0; i <= 100; ++i) {
            // Computed afresh from i instead of by adding steps, so that rounding does not pile up
            // over the 101 points.
            float x = p.from + (p.to - p.from) * float(i) / 100.0f;
            EXPECT_NEAR(x, p.inverse(p.curve(x)), 2e-5) << p.name << " " << x;
        }
}

TEST(Curves, ShapedCurvesNeverFall) {
    const Curve curves[] = {EGTimeCurve,
                            potMeterCurve,
                            potMeterCurveInverse,
                            detuneCurve,
                            detuneCurveInverse,
                            veryExponentialCurve,
                            extremeExponentialCurve,
                            extremeExponentialCurveInverse,
                            ratioCurve};
    for (Curve c : curves) {
        // Starts at the first point of the loop, so the first comparison is a value with itself.
        // The inputs run past -1 and 1 to take in flat ends, where equal neighbours pass. A NaN
        // would fail, since it compares false.
        float last = c(-1.5f);
        for (int i = -150; i <= 150; ++i) {
            float y = c(float(i) / 100.0f);
            EXPECT_GE(y, last) << float(i) / 100.0f;
            last = y;
        }
    }
}

TEST(Curves, TranslateRangeEdges) {
    // The second segment falls and is twice as wide as the first, so 2.0 gives 7 + (2 - 1) / 2 *
    // (3 - 7) = 5. NaN and input below the first knot give the first y, input past the last knot
    // the last y.
    const float xs[] = {0.0f, 1.0f, 3.0f}, ys[] = {5.0f, 7.0f, 3.0f};
    EXPECT_EQ(5.0f, translateRange(std::nanf(""), xs, ys, 3));
    EXPECT_EQ(5.0f, translateRange(-1.0f, xs, ys, 3));
    EXPECT_EQ(5.0f, translateRange(0.0f, xs, ys, 3));
    EXPECT_EQ(6.0f, translateRange(0.5f, xs, ys, 3));
    EXPECT_EQ(7.0f, translateRange(1.0f, xs, ys, 3));
    EXPECT_EQ(5.0f, translateRange(2.0f, xs, ys, 3));
    EXPECT_EQ(3.0f, translateRange(4.0f, xs, ys, 3));
    // The count decides how many knots are used, not the length of the arrays: with one knot 0.5
    // gives the first y instead of 6.
    EXPECT_EQ(5.0f, translateRange(0.5f, xs, ys, 1)) << "one knot";
    EXPECT_EQ(0.0f, translateRange(0.5f, xs, ys, 0)) << "no knots";
}

} // namespace
