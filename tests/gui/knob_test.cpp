/*
 * Drives a knob in an offscreen window with injected mouse events and checks its position, its
 * recorded events and the pixels drawn. Angles run clockwise from the top; the knob measures them
 * in turns, the helper for window points takes degrees. A press on the pointer starts a ring drag
 * and a press at the centre a vertical one, whose steps also depend on the time since the last
 * move. That time comes from a global counter, reset before each test, which a drag test advances
 * before it injects a move. Reading the recorder's log with take() also empties it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/BinaryData.h"
#include "foundation/System.h"
#include "gui/Knob.h"
#include "gui/ShiftStateMapping.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "support/EditRecorder.h"
#include "support/SkinBitmaps.h"
#include "support/SkinBundle.h"

using namespace gui;
using guitest::Log;
using guitest::paintDisc;
using guitest::paintSpot;
using guitest::Recorder;
using guitest::shownAt;

namespace {

const Color cNormalBack(60, 60, 60, 255);
const Color cActiveBack(0, 0, 120, 255);
const Color cNormalPointer(255, 255, 255, 255);
const Color cActivePointer(255, 255, 0, 255);
const Color cRotatePointer(0, 255, 0, 255);
const Color cDownPointer(255, 0, 0, 255);
const Color cWindow(192, 192, 192, 255);

// An odd size has a middle pixel: 20 pixels lie on either side of column 20 and row 20, so (20,
// 20) is the exact centre.
constexpr int cSize = 41;
const Point cAt(100, 150);                 // the knob's place in the window
const Point cCentre = cAt + Point(20, 20); // its centre in window coordinates

// The stopwatch's clock, moved by the tests.
int64_t gMicroseconds = 0;
int64_t testClock() {
    return gMicroseconds;
}

// Compares red, green and blue separately and leaves alpha out. Used for pixels of the rotated
// pointer, which may differ slightly from the painted colour.
bool near(Color a, Color b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// A window point at a radius from the knob's centre, in the direction of an angle in degrees
// (0 up, clockwise).
Point aroundCentre(double degrees, double radius) {
    // Window y grows downward, hence the minus before the cosine. Rounding to whole pixels shifts
    // the angle a little: 150 degrees at radius 10 gives the offset (5, 9), which really lies near
    // 151 degrees.
    const double a = degrees * 3.141592653589793 / 180.0;
    return cCentre +
           Point(int(std::lround(radius * std::sin(a))), int(std::lround(-radius * std::cos(a))));
}

// Wrap-aware distance of two angles in turns.
double turnDistance(double a, double b) {
    // The difference is first reduced to a part of one turn, then the shorter way round is taken:
    // 0.98 and 0.03 differ by 0.95, so the distance is 0.05.
    double d = std::fmod(std::fabs(a - b), 1.0);
    return std::min(d, 1.0 - d);
}

class KnobTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 300, 300)};
    // Must stay below ui: members are initialised in the order they are declared, and makeStyle()
    // hands the address of ui to the style.
    Knob::Style* style = makeStyle(true);
    Recorder recorder;

    // The counter is a global, so time added by one test would otherwise carry over into the next.
    // The clock is in place before a test body creates its knob.
    void SetUp() override {
        gMicroseconds = 0;
        setMicrosecondClock(&testClock);
    }
    void TearDown() override { setMicrosecondClock(nullptr); }

    // A disc with a pointer bar that points up; each overlay in its own colour.
    Knob::Style* makeStyle(bool withBack) {
        auto* s = new Knob::Style(&ui);
        if (withBack) {
            paintDisc(s->normalBack, cSize, cNormalBack);
            paintDisc(s->activeBack, cSize, cActiveBack);
        }
        // Five columns wide, 18 to 22, and so centred on column 20. Rows 2 to 15 put it between 5
        // and 18 pixels above the centre, which is why the tests look for the pointer at radius
        // 10.
        const Rect bar(18, 2, 23, 16);
        paintSpot(s->normalOverlay, cSize, cSize, bar, cNormalPointer);
        paintSpot(s->activeOverlay, cSize, cSize, bar, cActivePointer);
        paintSpot(s->rotateOverlay, cSize, cSize, bar, cRotatePointer);
        paintSpot(s->downOverlay, cSize, cSize, bar, cDownPointer);
        // Gives 20 - 2 = 18, by the same formula the skin loading test expects for a loaded back.
        // Radius 19 is therefore just outside the ring.
        s->outerRadius = cSize / 2 - 2;
        return s;
    }
    // Without a style of its own the knob gets the fixture's, which has backs. The recorder is
    // attached last, so nothing that the setup causes ends up in the log.
    Knob* makeKnob(int minimum, int maximum, Knob::Style* knobStyle = nullptr) {
        auto* knob = new Knob(&ui, knobStyle ? knobStyle : style);
        knob->parent = ui.getWindow();
        knob->setPosition(cAt);
        knob->maximum = maximum;
        knob->minimum = minimum;
        recorder.listen(knob);
        return knob;
    }
};

} // namespace

TEST_F(KnobTest, TakesTheOverlaysSizeAndDefaults) {
    Knob* knob = makeKnob(0, 4096);
    EXPECT_EQ(knob->bounds.get(), Rect(cAt, cSize, cSize));
    EXPECT_EQ(knob->sweep, 300);
    EXPECT_EQ(knob->offset, 0);
    EXPECT_FLOAT_EQ(knob->fineFactor, 0.1f);
    EXPECT_TRUE(knob->velocitySensitive);
    EXPECT_FALSE(knob->active);
    // The arc is centred on the top: the minimum at 7 o'clock, the maximum at 5 o'clock.
    EXPECT_NEAR(knob->getStartAngle(), 210.0 / 360.0, 1e-6);
    EXPECT_NEAR(knob->getAngle(), 210.0 / 360.0, 1e-6);
    // From 210 degrees the sweep of 300 leads to 510, which is 150 after a full turn is taken off.
    knob->position = 4096;
    EXPECT_NEAR(knob->getAngle(), 150.0 / 360.0, 1e-6);
}

// The sweep is held to 1 to 360 degrees and the offset to -359 to 359. Values outside are moved to
// the nearest limit, not wrapped: an offset of 360 becomes 359, not 0.
TEST_F(KnobTest, SweepAndOffsetStayInTheirRanges) {
    Knob* knob = makeKnob(0, 100);
    knob->sweep = 400;
    EXPECT_EQ(knob->sweep, 360);
    knob->sweep = 0;
    EXPECT_EQ(knob->sweep, 1);
    knob->offset = -500;
    EXPECT_EQ(knob->offset, -359);
    knob->offset = 360;
    EXPECT_EQ(knob->offset, 359);
}

// Angle to position and back, for several sweeps, offsets and ranges.
struct ArcCase {
    int sweep;
    int offset;
    int minimum;
    int maximum;
};

// GoogleTest finds this function through the argument's type and uses it in failure messages;
// without it a case would be shown as raw bytes.
void PrintTo(const ArcCase& c, std::ostream* os) {
    *os << "sweep " << c.sweep << ", offset " << c.offset << ", " << c.minimum << ".." << c.maximum;
}

class KnobArcTest : public KnobTest, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(KnobArcTest, AnglesOfPositionsAndPositionsOfAngles) {
    // Adding 720 below keeps the start positive before fmod, which would otherwise keep a minus
    // sign. For a sweep of 300 and an offset of -359 it is -509 + 720 = 211 degrees.
    const ArcCase c = GetParam();
    Knob* knob = makeKnob(c.minimum, c.maximum);
    knob->sweep = c.sweep;
    knob->offset = c.offset;
    // The arc is centred on the top turned by the offset.
    const double start = std::fmod(c.offset - c.sweep / 2.0 + 720.0, 360.0) / 360.0;
    const int range = c.maximum - c.minimum;
    const double step = c.sweep / 360.0 / range; // turns per position
    for (int p = c.minimum; p <= c.maximum; ++p) {
        knob->position = p;
        // This may pass one full turn: with a sweep of 300 and no offset the maximum comes to 510
        // degrees, while the knob reports 150. turnDistance() treats the two as equal.
        const double expected = start + c.sweep / 360.0 * (p - c.minimum) / range;
        const float angle = knob->getAngle();
        // The narrowest case, one degree for eight steps, has 0.00035 turns per position, so this
        // limit is still far below one step.
        ASSERT_LT(turnDistance(angle, expected), 1e-5) << "position " << p;
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, 1.0f);
        // With a full turn the maximum shares the minimum's angle.
        if (c.sweep == 360 && p == c.maximum)
            continue;
        // A nudge of 0.4 steps stays under half a step and must round back to the same position.
        // At the ends of a partial arc it reaches into the gap, where the nearer end has to win.
        for (double nudge : {0.0, 0.4, -0.4}) {
            if (c.sweep == 360 && p == c.minimum && nudge < 0)
                continue; // just before the minimum lies the maximum
            // Start from the far end, so that the check below fails if the call leaves the
            // position alone.
            knob->position = p == c.minimum ? c.maximum : c.minimum;
            knob->adjustPositionWithAngle(float(angle + nudge * step));
            ASSERT_EQ(knob->position, p) << "position " << p << " nudged " << nudge;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Arcs, KnobArcTest,
                         ::testing::Values(ArcCase{300, 0, 0, 60}, ArcCase{300, 0, -30, 30},
                                           ArcCase{300, 0, -60, -10}, ArcCase{360, 0, 0, 36},
                                           ArcCase{90, 45, -5, 5}, ArcCase{180, -90, 0, 20},
                                           ArcCase{270, 359, -100, 100}, ArcCase{300, -359, 10, 70},
                                           ArcCase{1, 0, 0, 8}),
                         [](const ::testing::TestParamInfo<ArcCase>& info) {
                             const ArcCase& c = info.param;
                             // Test names may hold letters, digits and underscores but no minus
                             // sign, so -30 is written as m30, giving for example
                             // sweep300_offset0_rangem30to30.
                             auto n = [](int v) {
                                 return v < 0 ? "m" + std::to_string(-v) : std::to_string(v);
                             };
                             return "sweep" + n(c.sweep) + "_offset" + n(c.offset) + "_range" +
                                    n(c.minimum) + "to" + n(c.maximum);
                         });

TEST_F(KnobTest, NegativePositionsRoundToTheNearest) {
    Knob* knob = makeKnob(-10, 10);
    const double step = 300.0 / 360.0 / 20.0;
    const float start = knob->getStartAngle();
    struct Case {
        double steps; // from the minimum
        int position;
    } cases[] = {{3.0, -7}, {2.6, -7}, {3.4, -7}, {0.49, -10}, {0.51, -9}, {9.6, 0}, {17.6, 8}};
    for (const Case& c : cases) {
        knob->adjustPositionWithAngle(float(start + c.steps * step));
        EXPECT_EQ(knob->position, c.position) << c.steps;
    }
}

TEST_F(KnobTest, TheGapAtTheBottomSplitsBetweenTheEnds) {
    Knob* knob = makeKnob(0, 100);
    // Start in the middle, so that reaching either end is a real move. The gap runs from 150 to
    // 210 degrees and its halves meet at 180.
    knob->position = 50;
    knob->adjustPositionWithAngle(175.0f / 360.0f); // the maximum's side
    EXPECT_EQ(knob->position, 100);
    knob->adjustPositionWithAngle(185.0f / 360.0f);
    EXPECT_EQ(knob->position, 0);
    knob->adjustPositionWithAngle(-10.0f / 360.0f); // angles wrap: 350 degrees
    EXPECT_EQ(knob->position, 47);                  // 140 of 300 degrees, rounded
}

// Vertical drags with the stopwatch on a test clock.
struct DragCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    int minimum;
    int maximum;
    int start;
    // The share of the full rate that a fine drag gets. A slow drag lies between the two: the
    // 8.125 pixels of the case "slow" are 10 * (0.5 + 0.5 * 0.625).
    float fineFactor;
    bool velocitySensitive;
    ShiftState shift;
    // The time passes before the move is injected, so it is the time the knob sees for that move.
    // Negative pixels go down.
    std::vector<std::pair<int, int>> moves; // pixels upward, milliseconds since the last step
    int expected;
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class KnobDragTest : public KnobTest, public ::testing::WithParamInterface<DragCase> {};

// Presses at the centre, plays the moves with the same keys held throughout, and releases at the
// last point. The mode is asserted first, because a ring drag would follow the angle and make the
// expected steps meaningless.
TEST_P(KnobDragTest, StepsFollowDistanceRangeAndSpeed) {
    const DragCase& c = GetParam();
    Knob* knob = makeKnob(c.minimum, c.maximum);
    knob->position = c.start;
    knob->fineFactor = c.fineFactor;
    knob->velocitySensitive = c.velocitySensitive;
    Point at = cCentre; // the centre lies off the ring, so the press drags vertically
    ui.injectMouseDown(at, c.shift);
    ASSERT_EQ(knob->getDragMode(), Knob::cVerticalDrag);
    for (auto [pixels, ms] : c.moves) {
        // The table counts milliseconds, the clock microseconds. The widening comes before the
        // multiplication, so the product is computed in 64 bits.
        gMicroseconds += int64_t(ms) * 1000;
        at.y -= pixels;
        ui.injectMouseDrag(at, c.shift);
    }
    ui.injectMouseUp(at, c.shift);
    EXPECT_EQ(knob->position, c.expected);
    EXPECT_EQ(knob->getDragMode(), Knob::cNoDrag);
}

// A range above ten moves by range / 200 positions per pixel, and fractions are cut off but
// remembered. Shift with 100 pixels gives 100 * 0.1 * 65536 / 200 = 3276.8, shown as 3276; a
// second such move makes 6553.6, so 6553 and not 6552. In "small" three moves of 7 pixels pass the
// 20 needed for one position, and six make 42 pixels, so two. In "clamped" the position stops at
// 100 and the surplus is dropped: 20 pixels back take 10 positions off at once and give 90.
INSTANTIATE_TEST_SUITE_P(
    Drags, KnobDragTest,
    ::testing::Values(
        // 200 pixels take the whole range at full speed.
        DragCase{"full", 0, 65536, 0, 0.1f, true, 0, {{100, 0}}, 32768},
        DragCase{"fine", 0, 65536, 0, 0.1f, true, cShiftKey, {{100, 0}}, 3276},
        DragCase{"fineResidue", 0, 65536, 0, 0.1f, true, cShiftKey, {{100, 0}, {100, 0}}, 6553},
        // Ten positions or fewer: 20 pixels each, the fractions carried over.
        DragCase{"small", 0, 4, 0, 0.1f, true, 0, {{7, 0}, {7, 0}, {7, 0}}, 1},
        DragCase{"smallCarry",
                 0,
                 4,
                 0,
                 0.1f,
                 true,
                 0,
                 {{7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}},
                 2},
        // Slow: 10 pixels in a second. Up to 20 positions the speed does not matter...
        DragCase{"slowTwenty", 0, 20, 0, 0.1f, true, 0, {{10, 1000}}, 1},
        // ...above, a slow move shrinks to the fine rate.
        DragCase{"slowTwentyOne", 0, 21, 0, 0.1f, true, 0, {{10, 1000}}, 0},
        // 10 pixels in 160 ms: 0.0625 px/ms, factor 0.625, 8.125 pixels, 40.625 steps.
        DragCase{"slow", 0, 1000, 0, 0.5f, true, 0, {{10, 160}, {10, 160}}, 81},
        DragCase{"fast", 0, 1000, 0, 0.5f, true, 0, {{10, 50}, {10, 50}}, 100},
        DragCase{"insensitive", 0, 1000, 0, 0.5f, false, 0, {{10, 160}, {10, 160}}, 100},
        // Under 20 ms counts as 20 ms: 10 pixels at once are full speed.
        DragCase{"instant", 0, 1000, 0, 0.5f, true, 0, {{10, 0}}, 50},
        DragCase{"down", 0, 1000, 500, 0.1f, true, 0, {{-20, 0}}, 400},
        DragCase{"negative", -100, 100, 0, 0.1f, true, 0, {{10, 0}, {-30, 0}}, -20},
        DragCase{"clamped", 0, 100, 90, 0.1f, true, 0, {{100, 0}, {-20, 0}}, 90}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

// The clock stands still, so a move of 10 pixels counts as full speed and gives 10 * 100 / 200 = 5
// positions. The assignment of 80 neither shows nor enters the log, and the next move goes on from
// 5 to 10.
TEST_F(KnobTest, ADragIsFramedAndKeepsItsOwnPosition) {
    Knob* knob = makeKnob(0, 100);
    ui.injectMouseDown(cCentre);
    ui.injectMouseDrag(cCentre - Point(0, 10));
    knob->position = 80; // an echo from elsewhere during the drag
    EXPECT_EQ(knob->position, 5);
    ui.injectMouseDrag(cCentre - Point(0, 20));
    ui.injectMouseUp(cCentre - Point(0, 20));
    EXPECT_EQ(recorder.take(), Log({"start 0", "change 5", "change 10", "end 10"}));
}

// The log starts with 70, so setting the position from code is not recorded, while the reset
// counts as a full gesture with a start and an end. The later drag of 50 pixels would add 25
// positions if the press had started one.
TEST_F(KnobTest, AResetPressJumpsToTheDefaultAndStartsNoDrag) {
    Knob* knob = makeKnob(0, 100);
    knob->defaultPosition = 30;
    knob->position = 70;
    ui.injectMouseDown(cCentre, cCommandKey);
    EXPECT_EQ(knob->position, 30);
    EXPECT_EQ(knob->getDragMode(), Knob::cNoDrag);
    ui.injectMouseDrag(cCentre - Point(0, 50), cCommandKey);
    ui.injectMouseUp(cCentre - Point(0, 50), cCommandKey);
    EXPECT_EQ(knob->position, 30);
    EXPECT_EQ(recorder.take(), Log({"start 70", "change 30", "end 30"}));

    ui.injectMouseDown(cCentre, cCommandKey); // already there: no change event
    ui.injectMouseUp(cCentre, cCommandKey);
    EXPECT_EQ(recorder.take(), Log({"start 30", "end 30"}));
}

TEST_F(KnobTest, ThePurposesFollowTheRemappedKeys) {
    // The mapping is a global, so it is put back at the end. EXPECT carries on after a failure and
    // the last line is still reached; an ASSERT in between would return early and leave the
    // changed keys to later tests.
    const ShiftStateMapping saved = shiftStateMapping;
    shiftStateMapping.setPurposeShiftState(cResetPurpose, cOptionKey);
    shiftStateMapping.setPurposeShiftState(cFinePurpose, cCommandKey);
    shiftStateMapping.setPurposeShiftState(cLinkedPurpose, cShiftKey);
    shiftStateMapping.setPurposeShiftState(cFineLinkedPurpose, cShiftKey | cCommandKey);

    Knob* knob = makeKnob(0, 65536);
    knob->defaultPosition = 7;
    knob->position = 100;
    ui.injectMouseDown(cCentre, cOptionKey);
    ui.injectMouseUp(cCentre, cOptionKey);
    EXPECT_EQ(knob->position, 7);

    knob->position = 0;
    ui.injectMouseDown(cCentre, cCommandKey); // fine now
    ui.injectMouseDrag(cCentre - Point(0, 100), cCommandKey);
    ui.injectMouseUp(cCentre - Point(0, 100), cCommandKey);
    EXPECT_EQ(knob->position, 3276);
    shiftStateMapping = saved;
}

// Setting the flag is logged as "linked", clearing it is not, so the log holds two such entries
// for two rises and two falls. The first 2 pixels give one position; the next 2 are fine, worth
// 0.1 positions, and cause no change.
TEST_F(KnobTest, TheLinkedFlagFollowsTheKeysDuringADragAndClearsSilently) {
    Knob* knob = makeKnob(0, 100);
    ui.injectMouseDown(cCentre, cOptionKey);
    EXPECT_TRUE(knob->isLinked());
    ui.injectMouseDrag(cCentre - Point(0, 2), 0);
    EXPECT_FALSE(knob->isLinked());
    ui.injectMouseDrag(cCentre - Point(0, 4), cShiftKey | cOptionKey); // fine and linked
    EXPECT_TRUE(knob->isLinked());
    ui.injectMouseUp(cCentre - Point(0, 4), cShiftKey | cOptionKey);
    EXPECT_FALSE(knob->isLinked());
    EXPECT_EQ(recorder.take(), Log({"start 0", "linked", "change 1", "linked", "end 1"}));
}

// Hover state 2 means the mouse is where a press would grab the pointer, 1 that it is elsewhere on
// the knob. Grabbing 20 degrees beside the pointer must not make it jump: a drag to 110 degrees
// turns it by about 90, from 150 to about 240.
TEST_F(KnobTest, TheRingDragKeepsTheDistanceBetweenPointerAndKnob) {
    Knob* knob = makeKnob(0, 300); // one position per degree
    knob->position = 150;          // pointing up
    EXPECT_NEAR(knob->getAngle(), 0.0, 1e-6);

    ui.hoverTo(aroundCentre(0, 10)); // on the pointer
    EXPECT_EQ(knob->getHoverState(), 2);
    ui.hoverTo(aroundCentre(0, 19)); // beyond the outer radius
    EXPECT_EQ(knob->getHoverState(), 1);
    ui.hoverTo(aroundCentre(45, 10)); // beside the grab zone
    EXPECT_EQ(knob->getHoverState(), 1);

    const Point grab = aroundCentre(20, 12); // 20 degrees clockwise of the pointer
    ui.hoverTo(grab);
    ASSERT_EQ(knob->getHoverState(), 2);
    ui.injectMouseDown(grab);
    ASSERT_EQ(knob->getDragMode(), Knob::cRingDrag);
    // Taken from the knob for the actual pixel, since that pixel is not exactly at 20 degrees. The
    // method expects a point relative to the knob, hence the subtraction.
    const float grabAngle = knob->getMouseAngle(grab - cAt);

    struct Step {
        double degrees;
    } steps[] = {{110}, {190}, {-60}, {-120}, {-150}};
    for (const Step& s : steps) {
        const Point to = aroundCentre(s.degrees, 15);
        ui.injectMouseDrag(to);
        // Measured from the press, not from the previous step. The two corrections below bring it
        // into half a turn either way: -60 degrees may read as 300, and 300 - 20 = 280 becomes
        // -80.
        double turned = knob->getMouseAngle(to - cAt) - grabAngle; // turns
        if (turned > 0.5)
            turned -= 1;
        if (turned < -0.5)
            turned += 1;
        // One position per degree, rounded to the nearest. The steps to 190 and -150 degrees go
        // past the ends, near 320 and -20, and check the limits.
        const int expected = std::clamp(int(std::floor(150 + turned * 360 + 0.5)), 0, 300);
        EXPECT_EQ(knob->position, expected) << s.degrees;
    }
    ui.injectMouseUp(aroundCentre(-150, 15));
    EXPECT_EQ(knob->getDragMode(), Knob::cNoDrag);
}

TEST_F(KnobTest, ThePointerIsDrawnRotatedFromTheOverlayOfTheVisibleState) {
    Knob* knob = makeKnob(0, 100);
    knob->position = 100; // 150 degrees
    auto pointerAt = [&](double degrees) { return shownAt(ui, aroundCentre(degrees, 10)); };

    EXPECT_TRUE(near(pointerAt(150), cNormalPointer, 2));
    EXPECT_EQ(pointerAt(-30), cNormalBack);
    // The bar would cover this spot if it were drawn unrotated, so seeing the back here shows that
    // the overlay really was turned.
    EXPECT_EQ(shownAt(ui, cCentre + Point(0, -15)), cNormalBack);

    ui.hoverTo(cCentre + Point(0, -15)); // over the knob, off the pointer
    EXPECT_EQ(knob->getVisibleState(), 1);
    EXPECT_TRUE(near(pointerAt(150), cActivePointer, 2));
    EXPECT_EQ(shownAt(ui, cCentre + Point(0, -15)), cActiveBack);

    ui.hoverTo(aroundCentre(150, 10)); // on the pointer
    EXPECT_EQ(knob->getVisibleState(), 2);
    EXPECT_TRUE(near(pointerAt(150), cRotatePointer, 2));
    ui.injectMouseDown(aroundCentre(150, 10));
    EXPECT_TRUE(near(pointerAt(150), cDownPointer, 2));
    ui.injectMouseUp(aroundCentre(150, 10));

    ui.hoverTo(Point(5, 5)); // away: the normal look, unless active
    EXPECT_TRUE(near(pointerAt(150), cNormalPointer, 2));
    knob->active = true;
    EXPECT_TRUE(near(pointerAt(150), cActivePointer, 2));
    EXPECT_EQ(shownAt(ui, cCentre + Point(0, -15)), cActiveBack);
}

// One position is 300 / 360 / 65536 turns, too little to see. The first render fills the cache and
// clears the redraw area; after that a tiny move must not ask for painting, while a move above
// 0.001 turns must.
TEST_F(KnobTest, TheRotatedPointerIsCachedUntilTheAngleMovesAThousandthOfATurn) {
    Knob* knob = makeKnob(0, 65536);
    ui.render();
    EXPECT_FALSE(knob->isOverlayInvalid());
    knob->position = 1; // 0.0000127 turns
    EXPECT_FALSE(knob->isOverlayInvalid());
    EXPECT_TRUE(knob->getDirtyRect().isEmpty());
    EXPECT_TRUE(ui.getRootControl()->getRedrawRect().isEmpty());
    knob->position = 100; // 0.00127 turns
    EXPECT_TRUE(knob->isOverlayInvalid());
    EXPECT_FALSE(ui.getRootControl()->getRedrawRect().isEmpty());
    ui.render();
    EXPECT_FALSE(knob->isOverlayInvalid());
}

// The point is relative to the knob. The corner lies about 28 pixels from the centre, outside the
// painted disc, so a press beside it produces no events at all.
TEST_F(KnobTest, TheBackDecidesWhereTheKnobIsHit) {
    Knob* knob = makeKnob(0, 100);
    EXPECT_EQ(knob->getOpacityAt(Point(20, 20)), 255);
    EXPECT_EQ(knob->getOpacityAt(Point(0, 0)), 0);
    ui.injectMouseDown(cAt + Point(1, 1)); // the transparent corner
    ui.injectMouseUp(cAt + Point(1, 1));
    EXPECT_EQ(recorder.take(), Log());
}

// Without a back the hit area is the arc between the inner and outer radius. It reaches 10 degrees
// past both ends of the sweep, from 200 degrees over the top to 160, so 150 is hit and 180 is not.
TEST_F(KnobTest, ARingOnlyKnobReactsOnItsArcAndJumpsOnRelease) {
    Knob::Style* ring = makeStyle(false);
    ring->rotateSpan = 10.0f; // the arc then leaves a 40 degree gap at the bottom
    Knob* knob = makeKnob(0, 300, ring);
    EXPECT_EQ(knob->getOpacityAt(aroundCentre(0, 10) - cAt), 255);
    EXPECT_EQ(knob->getOpacityAt(aroundCentre(150, 10) - cAt), 255);
    EXPECT_EQ(knob->getOpacityAt(aroundCentre(180, 10) - cAt), 0); // the gap
    EXPECT_EQ(knob->getOpacityAt(aroundCentre(90, 1) - cAt), 0);   // inside the inner radius
    EXPECT_EQ(knob->getOpacityAt(aroundCentre(90, 19) - cAt), 0);  // beyond the outer radius

    // Off the pointer's grab zone nothing drags; the release on the arc jumps there.
    const Point at = aroundCentre(90, 12);
    // The pointer stands at 210 degrees, far from this point.
    ui.injectMouseDown(at);
    EXPECT_EQ(knob->getDragMode(), Knob::cNoDrag);
    ui.injectMouseDrag(at - Point(0, 30));
    EXPECT_EQ(knob->position, 0);
    // From 210 degrees clockwise to 90 is 240 degrees, and with 300 positions on 300 degrees that
    // is position 240. The release has to return to the arc, as the drag has moved 30 pixels away.
    ui.injectMouseUp(at);
    EXPECT_EQ(knob->position, 240);
    EXPECT_EQ(recorder.take(), Log({"start 0", "change 240", "end 240"}));
}

TEST_F(KnobTest, LoadingTheSkinDerivesTheOuterRadiusFromTheBack) {
    guitest::SkinBundle skins;
    for (const char* name :
         {"back.png", "pointer.png", "lit.png", "litPointer.png", "turn.png", "down.png"})
        skins.add(name, 31, 31);
    auto* loaded = new Knob::Style(&ui);
    loaded->loadFromResource("back.png", "pointer.png", "lit.png", "litPointer.png", "turn.png",
                             "down.png");
    EXPECT_EQ(loaded->outerRadius, 31 / 2 - 2);
    EXPECT_EQ(loaded->activeBack->getWidth(), 31);
    EXPECT_EQ(loaded->downOverlay->getWidth(), 31);

    // A ring skin names no backs; a radius the owner chose stays.
    auto* ring = new Knob::Style(&ui);
    // The formula would give 13 for a 31 pixel picture, so 12 can be told apart from a derived
    // radius.
    ring->outerRadius = 12;
    ring->loadFromResource("", "pointer.png", "", "litPointer.png", "turn.png", "down.png");
    EXPECT_EQ(ring->normalBack->getWidth(), 0);
    EXPECT_EQ(ring->activeBack->getWidth(), 0);
    EXPECT_EQ(ring->outerRadius, 12);
    EXPECT_THROW(ring->loadFromResource("", "absent.png", "", "", "", ""), EResource);
}
