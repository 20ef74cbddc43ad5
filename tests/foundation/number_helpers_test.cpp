/*
 * Pins down the numeric helpers with tables of inputs and expected results, edge cases included.
 * The enum conversions are tested one by one and then against each other, since a choice turned
 * into a position must come back unchanged. The random generator keeps its state in the caller's
 * integer, so its tests follow that state step by step and once through its full cycle. Rounding
 * and byte order are checked with negative values too.
 */
#include "foundation/Helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

// The tolerance is inclusive: 1.0 and 1.5 are equal within 0.5. A NaN in either value or in the
// tolerance gives 1, and two equal infinities give 0 although their difference is NaN.
TEST(CompareDouble, Cases) {
    struct Case {
        double a, b, epsilon;
        int expected;
    } cases[] = {
        {1.0, 1.0, 0.0, 0},        {1.0, 1.05, 0.1, 0},       {1.05, 1.0, 0.1, 0},
        {1.0, 1.2, 0.1, -1},       {1.2, 1.0, 0.1, 1},        {1.0, 1.5, 0.5, 0},
        {1.5, 1.0, 0.5, 0},        {-inf, 0.0, 1.0, -1},      {inf, inf, 0.0, 0},
        {notANumber, 1.0, 0.1, 1}, {1.0, notANumber, 0.1, 1}, {notANumber, notANumber, 0.1, 1},
        {1.0, 1.0, notANumber, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareDouble(c.a, c.b, c.epsilon), c.expected)
            << c.a << " vs " << c.b << " within " << c.epsilon;
}

// The result is the choice's place divided by count - 1: value 2 of 5 gives 2 / 4 = 0.5. With a
// table the place is the index of the value, so 20 is at index 1 and gives 1 / 2.
TEST(EnumToFloat, Cases) {
    const int table[] = {10, 20, 30};
    struct Case {
        int value, count;
        const int* values;
        float expected;
    } cases[] = {
        {2, 5, nullptr, 0.5f}, {0, 5, nullptr, 0.0f}, {4, 5, nullptr, 1.0f}, {30, 3, table, 1.0f},
        {20, 3, table, 0.5f},  {10, 3, table, 0.0f},  {25, 3, table, 0.0f}, // not in the table
        {3, 0, nullptr, 0.0f},                                              // count below 1
        {0, 1, nullptr, 0.0f}, // one choice: no position, and no division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(enumToFloat(c.value, c.count, c.values), c.expected)
            << c.value << " of " << c.count;
}

TEST(EnumToFloat, FirstEqualEntryCounts) {
    const int table[] = {5, 7, 7, 9};
    // The value 7 stands at indices 1 and 2. The first one counts, so the result is 1 / 3 and not
    // 2 / 3.
    EXPECT_FLOAT_EQ(enumToFloat(7, 4, table), 1.0f / 3.0f);
}

// The position is scaled by count - 1 and rounded to the nearest choice, with halves going up. For
// three choices 0.24 gives 0.48 and choice 0, while 0.25 gives 0.5 and choice 1. Positions outside
// 0 to 1 end at the nearest choice, and NaN gives the first.
TEST(FloatToEnum, Cases) {
    const int table[] = {10, 20, 30};
    struct Case {
        float position;
        int count;
        const int* values;
        int expected;
    } cases[] = {
        {0.49f, 3, nullptr, 1},
        {0.24f, 3, nullptr, 0},
        {0.25f, 3, nullptr, 1},
        {1.7f, 3, nullptr, 2},
        {-0.9f, 3, nullptr, 0},
        {1.0f, 3, nullptr, 2},
        {0.0f, 3, nullptr, 0},
        {0.75f, 3, table, 30},
        {0.5f, 3, table, 20},
        {0.5f, 1, nullptr, 0},
        {0.5f, 1, table, 10},
        {0.5f, 0, nullptr, 0},
        {1e30f, 3, nullptr, 2},
        {-1e30f, 3, nullptr, 0},
        {std::numeric_limits<float>::quiet_NaN(), 3, nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floatToEnum(c.position, c.count, c.values), c.expected)
            << c.position << " of " << c.count;
}

TEST(FloatToEnum, InvertsEnumToFloat) {
    // The entries are distinct but unsorted. A repeated value would still map to itself, but the
    // order shows that lookup goes by place and not by size.
    const int table[] = {3, -1, 17, 4, 0, 99, 42};
    for (int n = 2; n <= 7; ++n) {
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(floatToEnum(enumToFloat(table[i], n, table), n, table), table[i]);
            EXPECT_EQ(floatToEnum(enumToFloat(i, n, nullptr), n, nullptr), i);
        }
    }
    // Fractions such as 1 / 23 are inexact in a float, so the way back relies on rounding to the
    // nearest choice. Cutting off the fraction could land one too low.
    for (int n : {2, 3, 5, 24, 128, 1000})
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(floatToEnum(enumToFloat(i, n, nullptr), n, nullptr), i) << i << " of " << n;
}

TEST(RandomFloat, GivenStep) {
    int state = 0x800000;
    float value = randomFloat(state);
    // Doubling 0x800000 sets bit 24, which triggers the XOR. The XOR clears that bit again and
    // leaves 0x1D872B, and dividing by 2^24 gives the returned value.
    EXPECT_EQ(state, 0x1000000 ^ 0x11D872B);
    EXPECT_EQ(value, static_cast<float>((0x1000000 ^ 0x11D872B) / 16777216.0));
}

// As long as doubling does not reach bit 24, no XOR takes place and the state is simply shifted.
TEST(RandomFloat, FirstStepsFromOne) {
    int state = 1;
    const int expected[] = {2, 4, 8, 0x10, 0x20};
    for (int s : expected) {
        float value = randomFloat(state);
        EXPECT_EQ(state, s);
        EXPECT_EQ(value, static_cast<float>(s / 16777216.0));
    }
}

// There are 2^24 - 1 non-zero states of 24 bits. The next state depends on the current one alone,
// so coming back to 1 for the first time after that many steps means that each was visited once.
TEST(RandomFloat, RunsThroughEveryNonZeroStateBeforeRepeating) {
    const int period = 0xFFFFFF;
    int state = 1;
    float lowest = 1.0f, highest = 0.0f;
    for (int step = 1; step <= period; ++step) {
        float value = randomFloat(state);
        if (state < 1 || state > 0xFFFFFF || (state == 1 && step != period))
            FAIL() << "state " << state << " at step " << step;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(state, 1);
    // The smallest and largest states are 1 and 0xFFFFFF, so from a non-zero start the results
    // stay strictly between 0 and 1.
    EXPECT_EQ(lowest, std::ldexp(1.0f, -24));
    EXPECT_EQ(highest, 1.0f - std::ldexp(1.0f, -24));
}

TEST(RandomFloat, ZeroStateStaysZero) {
    int state = 0;
    EXPECT_EQ(randomFloat(state), 0.0f);
    EXPECT_EQ(state, 0);
    state = INT_MIN; // the top bit shifts out without overflow
    randomFloat(state);
    EXPECT_EQ(state, 0);
}

// Rounding down goes towards minus infinity and not towards zero: -1 gives -4 and -5 gives -8.
// Multiples of four stay as they are in both directions.
TEST(RoundToMultipleOfFour, Cases) {
    struct Case {
        int value, down, up;
    } cases[] = {{0, 0, 0}, {1, 0, 4},   {3, 0, 4},    {4, 4, 4},    {5, 4, 8},
                 {8, 8, 8}, {-1, -4, 0}, {-4, -4, -4}, {-5, -8, -4}, {257, 256, 260}};
    for (const Case& c : cases) {
        EXPECT_EQ(roundDownToMultipleOfFour(c.value), c.down) << c.value;
        EXPECT_EQ(roundUpToMultipleOfFour(c.value), c.up) << c.value;
    }
}

TEST(ByteOrder, Conversions) {
    EXPECT_EQ(swapByteOrder(0x12345678), 0x78563412);
    EXPECT_EQ(swapByteOrder(static_cast<int>(0xFF000080u)), static_cast<int>(0x800000FFu));
    // Copies the integer's bytes as they lie in memory, so the result shows the layout and not the
    // numeric value.
    auto bytesOf = [](int value) {
        unsigned char bytes[4];
        std::memcpy(bytes, &value, 4);
        return std::vector<unsigned char>(bytes, bytes + 4);
    };
    // Whatever the host: the converted value lies in memory in the named order.
    EXPECT_EQ(bytesOf(convertIntelByteOrder(0x12345678)),
              (std::vector<unsigned char>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(bytesOf(convertNetworkByteOrder(0x12345678)),
              (std::vector<unsigned char>{0x12, 0x34, 0x56, 0x78}));
    // The conversion either swaps or does nothing, depending on the host, and both undo themselves
    // when applied twice.
    EXPECT_EQ(convertNetworkByteOrder(convertNetworkByteOrder(-12345)), -12345);
}
