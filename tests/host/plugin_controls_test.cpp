/*
 * Checks the plug-in library's controls on their own, without a process or host. Each control maps
 * between the host's integer control range and its own values, a list index or a real number, and
 * the tests follow that mapping both ways, including input outside the range. They also pin down
 * that controls copy the strings passed to them and count nested touches.
 */
#include "hostsdk/plugin/PluginControls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PluginControls, OnOffUsesTheLibraryTextsAndSpansTheRange) {
    CPluginControl_OnOff control(fourCharCode("bypa"), "Master Bypass\nByp", false, true);
    EXPECT_EQ(control.GetKind(), hostsdk::cControlOnOff);
    EXPECT_EQ(control.GetNumValues(), 2);
    EXPECT_EQ(control.GetDiscrete(), 0);
    EXPECT_EQ(control.GetValueName(0), "off");
    EXPECT_EQ(control.GetValueName(1), "on");
    EXPECT_EQ(control.GetValueName(2), "");
    EXPECT_EQ(control.ConvertDiscreteToControl(0), cMinControlValue);
    EXPECT_EQ(control.ConvertDiscreteToControl(1), cMaxControlValue);
    // The argument is a raw control value, not an index. The control picks the nearer state, here
    // "on", and stores that state's own end of the range.
    control.SetValue(1);
    EXPECT_EQ(control.GetDiscrete(), 1);
    EXPECT_EQ(control.GetValue(), cMaxControlValue); // kept snapped
}

TEST(PluginControls, ListIndexBothWaysAndItsDefault) {
    CPluginControl_List control(7, "Filter 1 Slope", {"12dB", "24dB", "48dB"}, 1, true);
    EXPECT_EQ(control.GetKind(), hostsdk::cControlList);
    EXPECT_EQ(control.GetDiscrete(), 1);
    for (long i = 0; i < 3; ++i)
        EXPECT_EQ(control.ConvertControlToDiscrete(control.ConvertDiscreteToControl(i)), i);
    // Indices out of range are clamped: -4 counts as 0 and 9 as 2, the last of the three entries.
    EXPECT_EQ(control.ConvertDiscreteToControl(-4), cMinControlValue);
    EXPECT_EQ(control.ConvertDiscreteToControl(9), cMaxControlValue);
    EXPECT_EQ(control.GetValueName(2), "48dB");
    EXPECT_EQ(control.GetValueName(3), "");
    control.SetValue(5000000000L); // beyond 32 bits: clamped
    EXPECT_EQ(control.GetDiscrete(), 2);
}

TEST(PluginControls, EveryStringHandedOverIsCopied) {
    std::string name = "Delay Time";
    std::string prefix = "k";
    std::vector<std::string> values = {"A", "B"};
    PrefixDictionaryEntry prefixes[] = {{prefix.c_str(), 1e3}};
    CPluginControl_Linear linear(3, name.c_str(), 0.0, 1.0, 0.001, 0.5, true, prefixes, 1);
    CPluginControl_List list(4, name.c_str(), values, 0, true);
    // Overwrites the sources after construction, so a control that had kept a pointer or reference
    // to them would show the new text below.
    name.assign("overwritten");
    prefix.assign("X");
    values[0] = "Z";
    EXPECT_EQ(linear.GetNames(), "Delay Time");
    ASSERT_EQ(linear.GetPrefixes().size(), 1u);
    EXPECT_EQ(linear.GetPrefixes()[0].first, "k");
    EXPECT_EQ(list.GetNames(), "Delay Time");
    EXPECT_EQ(list.GetValueName(0), "A");
}

TEST(PluginControls, LinearKeepsItsRangeStepsAndDefault) {
    CPluginControl_Linear control(0, "Time", 10.0, 5000.0, 0.001, 350.0, true);
    EXPECT_EQ(control.GetKind(), hostsdk::cControlLinear);
    EXPECT_EQ(control.GetMinimum(), 10.0);
    EXPECT_EQ(control.GetMaximum(), 5000.0);
    // Both ends count: (5000 - 10) / 0.001 gives 4990000 steps, plus one for the starting value.
    EXPECT_EQ(control.GetNumSteps(), 4990001);
    EXPECT_EQ(control.GetContinuous(), 350.0);
    EXPECT_EQ(control.GetDefaultValue(), control.ConvertContinuousToControl(350.0));
}

TEST(PluginControls, TouchesNestAndAReleaseWithoutTouchIsRefused) {
    CPluginControl_Linear control(0, "Level", 0.0, 1.0, 0.001, 0.0, true);
    EXPECT_FALSE(control.Release());
    control.Touch();
    control.Touch();
    EXPECT_EQ(control.GetTouchCount(), 2);
    EXPECT_TRUE(control.Release());
    EXPECT_TRUE(control.Release());
    // Two touches allow two releases. The third is refused and leaves the count at 0 instead of
    // taking it below.
    EXPECT_FALSE(control.Release());
    EXPECT_EQ(control.GetTouchCount(), 0);
}

} // namespace
