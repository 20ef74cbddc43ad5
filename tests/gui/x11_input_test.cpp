#include <gtest/gtest.h>

#include <X11/X.h>

#include "foundation/System.h"
#include "gui/x11/X11Input.h"

using namespace gui;

namespace {

// X modifier state and click count to the toolkit's shift state; Alt on Mod1, Super on Mod4.
struct ModifierCase {
    unsigned int state;
    int clicks;
    ShiftState expected;
};

class X11ModifierTest : public ::testing::TestWithParam<ModifierCase> {};

TEST_P(X11ModifierTest, MapsToTheToolkitsBits) {
    const ModifierCase& c = GetParam();
    EXPECT_EQ(getX11ShiftState(c.state, c.clicks, Mod1Mask, Mod4Mask), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    X11Input, X11ModifierTest,
    ::testing::Values(ModifierCase{0, 1, 0},
                      ModifierCase{ControlMask, 1, cCommandKey},            // Ctrl as Command: 4
                      ModifierCase{ShiftMask, 2, cShiftKey | cDoubleClick}, // 65
                      ModifierCase{Mod4Mask | Mod1Mask, 1, cControlKey | cOptionKey}, // 130
                      ModifierCase{Mod1Mask, 3, cOptionKey | cDoubleClick},
                      ModifierCase{Button1Mask | LockMask | Mod2Mask, 1, 0})); // not modifiers

TEST(X11Input, AltAndSuperFollowTheModifierTheyAreOn) {
    EXPECT_EQ(getX11ShiftState(Mod3Mask, 1, Mod3Mask, Mod5Mask), cOptionKey);
    EXPECT_EQ(getX11ShiftState(Mod5Mask, 1, Mod3Mask, Mod5Mask), cControlKey);
    EXPECT_EQ(getX11ShiftState(Mod1Mask, 1, Mod3Mask, Mod5Mask), 0);
}

// Presses counted with the system layer's double-click interval (500 ms) and distance (4).
TEST(X11Input, ClicksCountWithinTheSystemsIntervalAndDistance) {
    ASSERT_EQ(getDoubleClickInterval(), 500);
    ASSERT_EQ(getDoubleClickDistance(), 4);
    ClickCounter counter;
    EXPECT_EQ(counter.press(1000, Point(10, 10)), 1);
    EXPECT_EQ(counter.press(1500, Point(14, 6)), 2); // at both limits
    EXPECT_EQ(counter.press(1600, Point(14, 6)), 3);
    EXPECT_EQ(counter.press(2101, Point(14, 6)), 1); // 501 ms later
    EXPECT_EQ(counter.press(2200, Point(19, 6)), 1); // 5 pixels away
    EXPECT_EQ(counter.press(2300, Point(19, 11)), 1);
    // The server's 32-bit clock wraps between two presses.
    ClickCounter wrapping;
    wrapping.press(0xffffff00ul, Point(0, 0));
    EXPECT_EQ(wrapping.press(0x10ul, Point(0, 0)), 2);
}

} // namespace
