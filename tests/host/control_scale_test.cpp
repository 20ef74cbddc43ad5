#include "hostsdk/plugin/ControlScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

TEST(SpreadPosition, EndsOnTheWholeRangeAndBackExactly) {
    for (uint64_t count : {2ull, 3ull, 5ull, 181ull, 65536ull, 4294967295ull, 4294967296ull}) {
        EXPECT_EQ(spreadPosition(0, count), cMinControlValue) << count;
        EXPECT_EQ(spreadPosition(count - 1, count), cMaxControlValue) << count;
        EXPECT_EQ(spreadPosition(count + 7, count), cMaxControlValue) << count;
        std::mt19937_64 random(count);
        for (int i = 0; i < 20000; ++i) {
            uint64_t k = i < 3 ? std::min<uint64_t>(uint64_t(i), count - 1) : random() % count;
            int32_t c = spreadPosition(k, count);
            ASSERT_EQ(nearestPosition(c, count), k) << count;
            // Strictly increasing.
            if (k + 1 < count) {
                ASSERT_LT(c, spreadPosition(k + 1, count));
            }
        }
    }
}

TEST(SpreadPosition, ASingleValueAndTheNearestOfAnyControlValue) {
    EXPECT_EQ(spreadPosition(0, 1), cMinControlValue);
    EXPECT_EQ(nearestPosition(12345, 1), 0u);
    // Three values sit at the bottom, middle and top; in between the nearest one wins.
    EXPECT_EQ(spreadPosition(1, 3), 0);
    EXPECT_EQ(nearestPosition(-1073741825, 3), 0u);
    EXPECT_EQ(nearestPosition(-1073741823, 3), 1u);
    EXPECT_EQ(nearestPosition(cMaxControlValue, 3), 2u);
}

struct Range {
    float minimum;
    float maximum;
};

class ContinuousScaleRanges : public ::testing::TestWithParam<Range> {};

// Random floats of the range, drawn by bit pattern so that tiny magnitudes come up as often
// as large ones, plus the values users meet: the ends, zero, round numbers.
TEST_P(ContinuousScaleRanges, EveryFloatComesBackBitForBit) {
    Range range = GetParam();
    ContinuousScale scale(range.minimum, range.maximum);
    std::mt19937 random(7);
    std::vector<float> values = {range.minimum, range.maximum, 0.001f, 0.1f,    0.5f,  350.0f,
                                 -0.0f,         0.0f,          1e-30f, -1e-30f, 1e-45f};
    for (int i = 0; i < 200000; ++i)
        values.push_back(std::bit_cast<float>(uint32_t(random())));
    int tested = 0;
    for (float v : values) {
        if (!(v >= range.minimum && v <= range.maximum))
            continue;
        if (v == 0.0f && range.minimum == 0.0f && std::signbit(v))
            continue; // -0 of a range from +0 is +0
        ++tested;
        float back = scale.toValue(scale.toControl(v));
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v))
            << v << " in " << range.minimum << " .. " << range.maximum;
    }
    EXPECT_GT(tested, 100);
    EXPECT_EQ(scale.toControl(range.minimum), cMinControlValue);
    EXPECT_EQ(scale.toControl(range.maximum), cMaxControlValue);
}

TEST_P(ContinuousScaleRanges, ControlValuesRiseWithTheValueAndStayInRange) {
    Range range = GetParam();
    ContinuousScale scale(range.minimum, range.maximum);
    std::mt19937 random(11);
    float previous = scale.toValue(cMinControlValue);
    EXPECT_EQ(previous, range.minimum);
    int64_t step = 4294967295ll / 100000;
    for (int64_t c = cMinControlValue; c <= cMaxControlValue; c += step + int64_t(random() % 7)) {
        float v = scale.toValue(int32_t(c));
        ASSERT_GE(v, previous);
        ASSERT_GE(v, range.minimum);
        ASSERT_LE(v, range.maximum);
        previous = v;
    }
    EXPECT_EQ(scale.toValue(cMaxControlValue), range.maximum);
}

INSTANTIATE_TEST_SUITE_P(ParameterRanges, ContinuousScaleRanges,
                         ::testing::Values(Range{0.0f, 1.0f}, Range{-1.0f, 1.0f},
                                           Range{10.0f, 5000.0f}, Range{-36.0f, 36.0f},
                                           Range{0.0f, 2.0f}, Range{0.02f, 500.0f},
                                           Range{-1e-6f, 3e-6f}, Range{1e-3f, 1e3f},
                                           Range{-3.4e38f, 3.4e38f}));

TEST(ContinuousScale, IsLinearAwayFromZero) {
    // Across the range, apart from a narrow band around zero, equal value steps are equal
    // control steps, so a host's straight automation ramp is a straight ramp of the value.
    ContinuousScale scale(0.0f, 1.0f);
    int64_t quarter = int64_t(scale.toControl(0.5)) - scale.toControl(0.25);
    int64_t half = int64_t(scale.toControl(1.0)) - scale.toControl(0.5);
    EXPECT_NEAR(double(half) / double(quarter), 2.0, 1e-6);
    EXPECT_GT(scale.toControl(0.01), scale.toControl(0.001));
    // The band near zero takes less than a third of the control range.
    EXPECT_LT(double(int64_t(scale.toControl(0.01)) - cMinControlValue), 4294967296.0 / 3.0);
}

TEST(ContinuousScale, OutsideTheRangeAndNaNClampToTheEnds) {
    ContinuousScale scale(10.0f, 5000.0f);
    EXPECT_EQ(scale.toControl(-1e300), cMinControlValue);
    EXPECT_EQ(scale.toControl(1e300), cMaxControlValue);
    EXPECT_EQ(scale.toControl(std::numeric_limits<double>::quiet_NaN()), cMinControlValue);
    EXPECT_EQ(scale.toControl(std::numeric_limits<double>::infinity()), cMaxControlValue);
    // A double between two floats takes the nearer float.
    EXPECT_EQ(scale.toValue(scale.toControl(350.00000001)), 350.0f);
}

TEST(ContinuousScale, WithoutAUsableRangeHoldsOneValue) {
    for (Range range : {Range{5.0f, 5.0f}, Range{3.0f, 1.0f}, Range{0.0f, NAN}}) {
        ContinuousScale scale(range.minimum, range.maximum);
        EXPECT_EQ(scale.getCount(), 1u);
        EXPECT_EQ(scale.toControl(range.minimum), cMinControlValue);
        EXPECT_EQ(scale.toValue(12345), range.minimum);
    }
    ContinuousScale infinite(0.0f, INFINITY);
    EXPECT_EQ(infinite.toValue(cMaxControlValue), 0.0f);
}

} // namespace
