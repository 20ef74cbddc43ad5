/*
 * Converts between frequency, note number, decibels and amplitude, and bends control positions
 * along piecewise-linear curves. The curves are compile-time knot tables that are all read through
 * translateRange, which clamps at both ends. Inverse curves are the same tables with their axes
 * swapped, and the pot-meter pair is mirrored for negative input. Nothing here keeps mutable
 * state, so calls can come in any order.
 */
#include "dsp/Curves.h"

#include <array>
#include <cmath>

#include "foundation/Helpers.h"

namespace {

constexpr double cLn2 = 0.69314718055994530942;

template <std::size_t N> struct KnotTable {
    std::array<float, N> xs;
    std::array<float, N> ys;
    float operator()(float x) const { return translateRange(x, xs.data(), ys.data(), int(N)); }
    // Swapping the axes gives an inverse only while ys ascends as well, so a new knot must keep
    // both arrays rising.
    constexpr KnotTable<N> inverse() const { return {ys, xs}; }
};

constexpr KnotTable<14> cEGTime{
    {0.0f, 0.15f, 0.2f, 0.33f, 0.4f, 0.5f, 0.6f, 0.68f, 0.75f, 0.85f, 0.9f, 0.95f, 0.98f, 1.0f},
    {0.0f, 0.02f, 0.03f, 0.05f, 0.07f, 0.1f, 0.13f, 0.17f, 0.22f, 0.35f, 0.46f, 0.66f, 0.82f,
     1.0f}};

constexpr KnotTable<7> cPotMeter{{0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 0.9f, 1.0f},
                                 {0.0f, 0.002f, 0.05f, 0.16f, 0.36f, 0.91f, 1.0f}};

// The knots cover both signs, so this table is read without oddSymmetric; 0 falls midway between
// -1/60 and 1/60.
constexpr KnotTable<6> cDetune{
    {-1.0f, -0.4f, -0.2f, 0.2f, 0.4f, 1.0f},
    {-1.0f, float(-1.0 / 12), float(-1.0 / 60), float(1.0 / 60), float(1.0 / 12), 1.0f}};

constexpr KnotTable<15> cVeryExponential{{0.0f, 0.05f, 0.12f, 0.3f, 0.4f, 0.5f, 0.6f, 0.65f, 0.7f,
                                          0.78f, 0.85f, 0.9f, 0.95f, 0.98f, 1.0f},
                                         {0.0f, 0.001f, 0.003f, 0.01f, 0.0167f, 0.0269f, 0.0429f,
                                          0.0543f, 0.0691f, 0.1015f, 0.156f, 0.2193f, 0.3421f,
                                          0.4772f, 1.0f}};

// The last knot is at 0.98: positions above it stay at 1, and the inverse never returns more than
// 0.98.
constexpr KnotTable<8> cExtremeExponential{{0.0f, 0.2f, 0.5f, 0.7f, 0.8f, 0.9f, 0.95f, 0.98f},
                                           {0.0f, 0.001f, 0.007f, 0.03f, 0.1f, 0.3f, 0.5f, 1.0f}};

// The ratio table's y knots are the ratios 1:1 to 100:1 mapped by (r - 1) / 99. Computed at
// compile time, so it is complete before any caller (even a static initialiser) can read it.
constexpr KnotTable<11> makeRatioTable() {
    constexpr double ratios[11] = {1, 1.1, 1.25, 1.5, 2, 2.75, 4, 6, 8, 10, 100};
    constexpr double positions[11] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1};
    KnotTable<11> table{};
    for (int i = 0; i < 11; ++i) {
        table.xs[i] = float(positions[i]);
        table.ys[i] = float((ratios[i] - 1.0) / 99.0);
    }
    return table;
}
constexpr KnotTable<11> cRatio = makeRatioTable();

constexpr auto cPotMeterInverse = cPotMeter.inverse();
constexpr auto cDetuneInverse = cDetune.inverse();
constexpr auto cExtremeExponentialInverse = cExtremeExponential.inverse();

// Looks up the magnitude and puts the sign back, so a table starting at 0 serves both directions:
// the pot meter gives 0.16 for 0.5 and -0.16 for -0.5.
template <std::size_t N> float oddSymmetric(const KnotTable<N>& table, float x) {
    float sign = x >= 0.0f ? 1.0f : -1.0f;
    return sign * table(std::fabs(x));
}

} // namespace

float freqToExpFreq(float f) {
    return float(double(std::log(f)) / cLn2);
}

float expFreqToFreq(float e) {
    return float(std::exp(double(e) * cLn2));
}

// Note 69 is 440 Hz and twelve notes make one unit, an octave: note 81 gives log2(880), about
// 9.78.
float noteNumberToExpFreq(float note) {
    return float(double(freqToExpFreq(440.0f)) + (double(note) - 69.0) / 12.0);
}

float dBToAmplitude(float dB) {
    return std::pow(10.0f, 0.05f * dB);
}

float amplitudeToDB(float amplitude) {
    // Keeps zero, negative and NaN amplitudes away from log10. 1e-10 is -200 dB, so the second
    // test is still needed to floor results between -200 and -180.
    if (amplitude > 1e-10f) {
        float dB = 20.0f * std::log10(amplitude);
        if (dB > -180.0f)
            return dB;
    }
    return -180.0f;
}

std::string dBToStr(float dB) {
    // -180 is the floor amplitudeToDB returns, so silence prints as -INF.
    if (dB > -180.0f)
        return floatToStr(dB, "%.2f");
    return "-INF";
}

// The delay line's crossfade relies on these two constants to the last bit: each is one unit in
// the last place away from the float nearest to 1.8 and -1.62.
float convertGain(float x) {
    // The exponential and the straight line meet at x = 0.1, where both give about 10^-1.62 =
    // 0.024. The line then reaches exactly 0 at x = 0, which the exponential never would.
    if (x > 0.1f)
        return std::pow(10.0f, (x - 1.0f) * 1.8000001f);
    return 10.0f * (x * std::pow(10.0f, -1.6199999f));
}

float translateRange(float x, const float* xs, const float* ys, int count) {
    if (count <= 0)
        return 0.0f;
    // Written as a negation so that NaN also returns the first y.
    if (!(x > xs[0]))
        return ys[0];
    if (count < 2)
        return ys[count - 1];
    // Finds the first knot at or above x. Since x is then greater than xs[i - 1], the division
    // below can't be by zero, even with repeated knots.
    int i = 1;
    while (i < count && !(x <= xs[i]))
        ++i;
    if (i == count)
        return ys[count - 1];
    return ys[i - 1] + (x - xs[i - 1]) / (xs[i] - xs[i - 1]) * (ys[i] - ys[i - 1]);
}

float EGTimeCurve(float x) {
    return cEGTime(x);
}
float potMeterCurve(float x) {
    return oddSymmetric(cPotMeter, x);
}
float potMeterCurveInverse(float x) {
    return oddSymmetric(cPotMeterInverse, x);
}
float detuneCurve(float x) {
    return cDetune(x);
}
float detuneCurveInverse(float x) {
    return cDetuneInverse(x);
}
float veryExponentialCurve(float x) {
    return cVeryExponential(x);
}
float extremeExponentialCurve(float x) {
    return cExtremeExponential(x);
}
float extremeExponentialCurveInverse(float x) {
    return cExtremeExponentialInverse(x);
}

// Above 10:1 the top segment follows the pot-meter shape rather than a straight line.
float ratioCurve(float x) {
    // Index 9 is the 10:1 entry, 9/99 = 0.0909, so the knots can't be reordered freely. For x =
    // 0.95 the table gives 0.545, so t = 0.5, the pot meter makes it 0.16, and the result 0.236
    // stands for about 24:1 instead of 55:1.
    const float knee = cRatio.ys[9];
    float y = cRatio(x);
    if (y <= knee)
        return y;
    float t = (y - knee) / (1.0f - knee);
    return knee + potMeterCurve(t) * (1.0f - knee);
}
