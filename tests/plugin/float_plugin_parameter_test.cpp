/*
 * Pins down the plain float parameter and the transform that sits on top of it. RecordingOwner
 * stands where the plugin would be and notes each change with its value and flags, so a test sees
 * what was stored and also whether anybody was told. The transform reads its parameter's value and
 * limits, applies a function, then scale and offset, then a display function, and has inverses for
 * the way back.
 */
#include "plugin/FloatPluginParameter.h"
#include "plugin/FloatPluginParameterTransform.h"
#include "plugin/support/RecordingOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using plugin_test::RecordingOwner;

namespace {

constexpr float cInf = std::numeric_limits<float>::infinity();
constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FloatPluginParameter, FreshParameter) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    EXPECT_EQ(0.0f, p.getMin());
    EXPECT_EQ(1.0f, p.getMax());
    EXPECT_EQ(0.0f, p.getDefault());
    EXPECT_EQ(0.0f, p.getValue());
    EXPECT_EQ("0.5", p.convertValueToString(0.5f));
    EXPECT_TRUE(owner.changes.empty());
}

// One setValue call: the value held before, the value passed in, the value expected afterwards and
// whether the owner hears of it.
struct SetCase {
    float start;
    float input;
    float stored;
    bool told;
};

TEST(FloatPluginParameter, SetValueClampsAndIgnoresTinySteps) {
    // Floats just above 0.5 are about 6e-8 apart, so a step of 1.1e-7 gives a different float and
    // is still treated as no change, while 2.5e-7 counts as one.
    const SetCase cases[] = {
        {5, 7, 7, true},
        {5, 11, 10, true},   // above the maximum: the owner receives the clamped value
        {5, -30, -10, true}, // below the minimum
        {5, cNaN, 10, true}, // NaN becomes the maximum
        {5, cInf, 10, true},
        {5, -cInf, -10, true},
        {10, 11, 10, false}, // clamped onto the value it holds
        {0.5f, 0.5f + 1.1e-7f, 0.5f, false},
        {0.5f, 0.5f - 1.1e-7f, 0.5f, false},
        {0.5f, 0.5f + 2.5e-7f, 0.5f + 2.5e-7f, true},
    };
    for (const SetCase& c : cases) {
        RecordingOwner owner;
        FloatPluginParameter p(&owner, "P");
        p.setLimits(-10, 10, c.start);
        // Moving the value to its start can itself be reported, so the log is emptied before the
        // call under test.
        owner.changes.clear();
        p.setValue(c.input, 1);
        // This comparison accepts a few units in the last place, so for the tiny steps it is the
        // number of changes that decides.
        EXPECT_FLOAT_EQ(c.stored, p.getValue()) << c.start << " <- " << c.input;
        ASSERT_EQ(c.told ? 1u : 0u, owner.changes.size()) << c.start << " <- " << c.input;
        if (c.told) {
            // Compared exactly: the owner gets the stored value, not the input. The flags are
            // passed on as given.
            EXPECT_EQ(p.getValue(), owner.changes[0].value);
            EXPECT_EQ(1, owner.changes[0].flags);
        }
    }
}

TEST(FloatPluginParameter, RunOfTinyStepsNeverMoves) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    p.setLimits(0, 1, 0.5f);
    owner.changes.clear();
    // Each step starts from the stored value, so ignored steps do not add up. If they did, a
    // hundred of them would move the value by about 1e-5.
    for (int i = 0; i < 100; ++i)
        p.setValue(p.getValue() + 1e-7f, 0);
    EXPECT_EQ(0.5f, p.getValue());
    EXPECT_TRUE(owner.changes.empty());
}

TEST(FloatPluginParameter, SetLimitsKeepsTheDefaultUnclampedAndClampsTheValue) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    // The default 2 lies above the maximum and is kept as it is, while the value moves from 0 to
    // the limit 1. That move is the one change reported, with flags 0.
    p.setLimits(0, 1, 2);
    EXPECT_EQ(2.0f, p.getDefault());
    EXPECT_EQ(1.0f, p.getValue());
    ASSERT_EQ(1u, owner.changes.size());
    EXPECT_EQ(1.0f, owner.changes[0].value);
    EXPECT_EQ(0, owner.changes[0].flags);
    p.setLimits(0, 1, 2); // the value already is 1
    EXPECT_EQ(1u, owner.changes.size());
}

TEST(FloatPluginParameter, NormalisedConversionsDoNotClamp) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    p.setLimits(10, 20, 15);
    // (5 - 10) / (20 - 10) is -0.5, and 1.5 goes back to 10 + 1.5 * 10 = 25; both lie outside the
    // limits and stay there.
    EXPECT_FLOAT_EQ(-0.5f, p.convertNaturalToNormalized(5));
    EXPECT_FLOAT_EQ(0.5f, p.convertNaturalToNormalized(15));
    EXPECT_FLOAT_EQ(25.0f, p.convertNormalizedToNatural(1.5f));
    EXPECT_FLOAT_EQ(12.5f, p.convertNormalizedToNatural(0.25f));
}

TEST(FloatPluginParameter, TextWidensTheFloatBeforeFormatting) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    // 0.1 has no exact float. Widened to double and printed with 15 significant digits, the
    // difference shows.
    EXPECT_EQ("0.100000001490116", p.convertValueToString(0.1f));
    EXPECT_EQ("-3", p.convertValueToString(-3));
    EXPECT_EQ("INF", p.convertValueToString(cInf));
    EXPECT_EQ("-INF", p.convertValueToString(-cInf));
}

TEST(FloatPluginParameter, AssignmentSetsWithFlagsZero) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    // The expression yields the assigned 3, although the parameter stores the clamped 1.
    EXPECT_EQ(3.0f, p = 3.0f);
    EXPECT_EQ(1.0f, p.getValue());
    ASSERT_EQ(1u, owner.changes.size());
    EXPECT_EQ(0, owner.changes[0].flags);
}

float square(float x) {
    return x * x;
}
float root(float x) {
    return std::sqrt(x);
}
float toMs(float x) {
    return x * 1000.0f;
}
float fromMs(float x) {
    return x / 1000.0f;
}
std::string bracketed(float x) {
    return "[" + std::to_string(static_cast<int>(x)) + "]";
}

TEST(FloatPluginParameterTransform, RangeMapsTheLimitsAfterTheFunction) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    FloatPluginParameterTransform t(&p);
    t.setRange(0.02f, 500.0f);
    EXPECT_FLOAT_EQ(0.02f, t.getOffset());
    // The scale is the distance 500 - 0.02, so the value 1 gives 499.98 + 0.02 = 500.
    EXPECT_FLOAT_EQ(499.98f, t.getScale());
    p.setValue(1, 0);
    EXPECT_FLOAT_EQ(500.0f, t.getValue());
}

TEST(FloatPluginParameterTransform, RangeBeforeLimitsUsesTheLimitsOfThatMoment) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    FloatPluginParameterTransform t(&p);
    t.setRange(0, 10); // limits 0..1
    // The scale stays at 10 from the earlier limits, so the new value 2 gives 20, beyond the range
    // that was set.
    p.setLimits(0, 2, 2);
    EXPECT_FLOAT_EQ(20.0f, t.getValue());
}

TEST(FloatPluginParameterTransform, ValueDisplayAndTheirInverses) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    p.setLimits(0, 2, 1.5f);
    FloatPluginParameterTransform t(&p);
    t.setFunction(square, root);
    t.setDisplayFunction(toMs, fromMs);
    t.setRange(1, 9); // from the limits 0..2: scale 4, offset 1
    // The scale is 8 / 2, taken from the limits themselves and not from their squares. So 1.5
    // gives 1 + 4 * 2.25 = 10, which is above the 9 passed to setRange.
    EXPECT_FLOAT_EQ(1.0f + 4.0f * 2.25f, t.getValue());
    EXPECT_FLOAT_EQ(10000.0f, t.getDisplayValue());
    // The steps are undone in reverse: (10 - 1) / 4 = 2.25, whose root is 1.5. The display inverse
    // divides by 1000 before that.
    EXPECT_FLOAT_EQ(1.5f, t.invertValue(10.0f));
    EXPECT_FLOAT_EQ(1.5f, t.invertDisplayValue(10000.0f));
    // The text uses the argument, not the stored value.
    EXPECT_EQ("5000.000", t.convertValueToString(1.0f));
}

TEST(FloatPluginParameterTransform, NullInversesAreTheIdentity) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    FloatPluginParameterTransform t(&p);
    t.setFunction(square, nullptr);
    t.setDisplayFunction(toMs, nullptr);
    // Without an inverse the result is 0.25 itself, not its root 0.5; the display value 4 likewise
    // is not divided by 1000.
    EXPECT_FLOAT_EQ(0.25f, t.invertValue(0.25f));
    EXPECT_FLOAT_EQ(4.0f, t.invertDisplayValue(4.0f));
}

TEST(FloatPluginParameterTransform, TextFormatUnitAndFunction) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    p.setLimits(0, 10, 0);
    FloatPluginParameterTransform t(&p);
    EXPECT_EQ("2.000", t.convertValueToString(2)); // an empty unit appends nothing
    t.setDisplayUnit("ms");
    EXPECT_EQ("2.000 ms", t.convertValueToString(2));
    t.setDisplayFormat("%.1f");
    EXPECT_EQ("2.5 ms", t.convertValueToString(2.5f));
    // The function replaces the number format, but the unit is still appended.
    t.setFloatToStrFunction(bracketed);
    EXPECT_EQ("[7] ms", t.convertValueToString(7));
    // Null goes back to the format set above, with one decimal, not to the initial three.
    t.setFloatToStrFunction(nullptr);
    EXPECT_EQ("7.0 ms", t.convertValueToString(7));
}

} // namespace
