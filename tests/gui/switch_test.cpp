/*
 * Checks a switch with two or more positions through an offscreen interface, from its geometry to
 * its handling of the mouse and its painting. The fixture draws skins of chosen sizes and records
 * the events of the switch made last. Tests set properties or inject mouse events, then compare
 * positions, button places, event lines or pixels. A 40 pixel track with a 10 pixel button gives
 * the step of 30 behind many of the numbers.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/BinaryData.h"
#include "gui/Switch.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "support/EditRecorder.h"
#include "support/SkinBitmaps.h"
#include "support/SkinBundle.h"

using namespace gui;
using guitest::Log;
using guitest::paintSolid;
using guitest::Recorder;
using guitest::shownAt;

namespace {

const Color cTrack(90, 90, 90, 255);
const Color cButton(240, 240, 240, 255);
const Color cButtonActive(240, 240, 0, 255);
const Point cAt(20, 20);

class SwitchTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 300, 300)};
    Recorder recorder;

    // Both button pictures have the same size, so only the colour differs between the two states.
    Switch::Style* makeStyle(int trackWidth, int trackHeight, int buttonWidth, int buttonHeight) {
        auto* s = new Switch::Style(&ui);
        paintSolid(s->trackBackground, trackWidth, trackHeight, cTrack);
        paintSolid(s->buttonNormal, buttonWidth, buttonHeight, cButton);
        paintSolid(s->buttonActive, buttonWidth, buttonHeight, cButtonActive);
        return s;
    }
    Switch* makeSwitch(Switch::Style* style) {
        auto* s = new Switch(&ui, style);
        s->parent = ui.getWindow();
        s->setPosition(cAt);
        recorder.listen(s);
        return s;
    }
    // The button's place along the switch's axis.
    static int along(const Switch* s) {
        return s->isVertical() ? s->getButtonPosition().y : s->getButtonPosition().x;
    }
};

} // namespace

TEST_F(SwitchTest, TwoPositionsOnTheTrackByDefault) {
    // The track is wider than tall, which makes the switch horizontal. The button is 6 high on a
    // track of 10, so it sits (10 - 6) / 2 = 2 down, and its travel is 40 - 10 = 30.
    Switch* horizontal = makeSwitch(makeStyle(40, 10, 10, 6));
    EXPECT_FALSE(horizontal->isVertical());
    EXPECT_EQ(horizontal->minimum, 0);
    EXPECT_EQ(horizontal->maximum, 1);
    EXPECT_EQ(horizontal->bounds.get(), Rect(cAt, 40, 10));
    EXPECT_EQ(horizontal->getButtonPosition(), Point(0, 2)); // centred across
    EXPECT_EQ(horizontal->getButtonSpace(), 30);

    Switch* vertical = makeSwitch(makeStyle(12, 40, 8, 10));
    EXPECT_TRUE(vertical->isVertical());
    EXPECT_EQ(vertical->getButtonPosition(), Point(2, 0));
    EXPECT_EQ(vertical->getButtonSpace(), 30);

    EXPECT_TRUE(makeSwitch(makeStyle(10, 10, 4, 4))->isVertical()); // square: vertical
}

// Sizes and button places for 2 to 5 positions.
struct SizeCase {
    bool vertical;
    bool autoSize;
    int maximum;
    // With auto size this is the button's 10 plus 30 for each position above the minimum.
    int length;              // along the axis
    std::vector<int> places; // of the button, position by position
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << (c.vertical ? "vertical" : "horizontal") << ", " << c.maximum + 1 << " positions"
        << (c.autoSize ? "" : ", fixed size");
}

class SwitchSizeTest : public SwitchTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SwitchSizeTest, SizesAndPlaces) {
    const SizeCase& c = GetParam();
    Switch* s = makeSwitch(c.vertical ? makeStyle(10, 40, 10, 10) : makeStyle(40, 10, 10, 10));
    s->autoSize = c.autoSize;
    s->minimum = 3; // the places depend on the positions above the minimum only
    // A case with maximum 4 runs from 3 to 7, so place k belongs to position 3 + k.
    s->maximum = 3 + c.maximum;
    const Rect b = s->bounds;
    EXPECT_EQ(b.getTopLeft(), cAt);
    EXPECT_EQ(c.vertical ? b.getHeight() : b.getWidth(), c.length);
    EXPECT_EQ(c.vertical ? b.getWidth() : b.getHeight(), 10);
    for (int k = 0; k <= c.maximum; ++k) {
        s->position = 3 + k;
        EXPECT_EQ(along(s), c.places[k]) << "position " << k;
    }
}

// For four steps in a fixed travel of 30 the places are 30 * k / 4: 7.5 becomes 7 and 22.5 becomes
// 22.
INSTANTIATE_TEST_SUITE_P(
    Positions, SwitchSizeTest,
    ::testing::Values(SizeCase{false, true, 1, 40, {0, 30}},
                      SizeCase{false, true, 2, 70, {0, 30, 60}},
                      SizeCase{false, true, 3, 100, {0, 30, 60, 90}},
                      SizeCase{false, true, 4, 130, {0, 30, 60, 90, 120}},
                      SizeCase{true, true, 2, 70, {0, 30, 60}},
                      SizeCase{true, true, 4, 130, {0, 30, 60, 90, 120}},
                      // Without auto size the travel is divided, rounding down.
                      SizeCase{false, false, 3, 40, {0, 10, 20, 30}},
                      SizeCase{false, false, 4, 40, {0, 7, 15, 22, 30}},
                      SizeCase{true, false, 4, 40, {0, 7, 15, 22, 30}}));

TEST_F(SwitchTest, TheButtonKeepsItsPlaceWhenTheRangeGrows) {
    Switch* s = makeSwitch(makeStyle(40, 10, 10, 10));
    s->position = 1;
    EXPECT_EQ(along(s), 30);
    // Auto size lengthens the switch by whole steps, to 10 + 3 * 30 = 100, so position 1 stays at
    // 30.
    s->maximum = 3; // longer switch, same position
    EXPECT_EQ(s->bounds.get().getWidth(), 100);
    EXPECT_EQ(along(s), 30);
    s->autoSize = false;
    s->bounds = Rect(cAt, 40, 10);
    // Turning auto size back on resizes at once, replacing the 40 set by hand.
    s->autoSize = true;
    EXPECT_EQ(s->bounds.get().getWidth(), 100);
    EXPECT_EQ(along(s), 30);
}

TEST_F(SwitchTest, DraggingTheButtonSnapsToTheNearestPosition) {
    Switch* s = makeSwitch(makeStyle(40, 10, 10, 10));
    s->maximum = 3; // places 0, 30, 60, 90
    // Grabs the button in its middle while it is at 0, so a drag by dx asks for a left edge at dx.
    const Point grab = cAt + Point(5, 5);
    ui.injectMouseDown(grab);
    EXPECT_TRUE(s->isDraggingButton());
    struct Step {
        int dx;
        int position;
    } steps[] = {{14, 0}, {16, 1}, {44, 1}, {46, 2}, {500, 3}, {-50, 0}, {89, 3}};
    // Positions change about halfway between places, here around 15 and 45; drags past either end
    // stop at the first or last place.
    for (const Step& st : steps) {
        ui.injectMouseDrag(grab + Point(st.dx, 7)); // across the axis does not matter
        EXPECT_EQ(s->position, st.position) << st.dx;
        EXPECT_EQ(along(s), 30 * st.position) << st.dx;
    }
    ui.injectMouseUp(grab + Point(89, 7));
    EXPECT_FALSE(s->isDraggingButton());
    // Drags that stay at the same position, 14 and 44, add no line, and the one from -50 to 89
    // jumps from 0 to 3 with a single change.
    EXPECT_EQ(recorder.take(), Log({"start 0", "change 1", "change 2", "change 3", "change 0",
                                    "change 3", "end 3"}));
}

TEST_F(SwitchTest, AClickBesideTheButtonMovesItsCentreThereOnRelease) {
    Switch* s = makeSwitch(makeStyle(40, 10, 10, 10));
    s->maximum = 3;
    const Point at = cAt + Point(70, 5);
    // The button covers 0 to 10, so a press at 70 lands on the track.
    ui.injectMouseDown(at);
    EXPECT_FALSE(s->isDraggingButton());
    ui.injectMouseDrag(at + Point(10, 0));
    EXPECT_EQ(s->position, 0); // no drag
    ui.injectMouseUp(at);
    EXPECT_EQ(s->position, 2); // the button centred there starts at 65: nearer to 60
    EXPECT_EQ(recorder.take(), Log({"start 0", "change 2", "end 2"}));

    // The button is now at 60. Centred on 2 it would start at -3, which is limited to position 0.
    ui.injectMouseDown(cAt + Point(2, 5)); // track left of the button
    ui.injectMouseUp(cAt + Point(2, 5));
    EXPECT_EQ(s->position, 0);

    ui.injectMouseDown(cAt + Point(50, 5));
    // A release at 50 would put the button at 45 and move the switch, so staying at 0 shows that
    // the press was dropped.
    ui.injectMouseUp(cAt + Point(200, 5)); // released off the switch: stays
    EXPECT_EQ(s->position, 0);
    recorder.take();

    Switch* vertical = makeSwitch(makeStyle(10, 40, 10, 10));
    vertical->setPosition(Point(200, 20));
    vertical->maximum = 2; // places 0, 30, 60
    ui.injectMouseDown(Point(205, 20 + 40));
    ui.injectMouseUp(Point(205, 20 + 40));
    EXPECT_EQ(vertical->position, 1); // the button's top at 35: nearer to 30
    ui.injectMouseDown(Point(205, 20 + 50));
    ui.injectMouseUp(Point(205, 20 + 50));
    EXPECT_EQ(vertical->position, 2); // at 45, halfway: rounded up
}

TEST_F(SwitchTest, TheLinkedFlagFollowsTheKeysWhileDragging) {
    Switch* s = makeSwitch(makeStyle(40, 10, 10, 10));
    ui.injectMouseDown(cAt + Point(5, 5), cOptionKey);
    EXPECT_TRUE(s->isLinked());
    ui.injectMouseDrag(cAt + Point(6, 5), 0);
    EXPECT_FALSE(s->isLinked());
    ui.injectMouseDrag(cAt + Point(7, 5), cOptionKey);
    ui.injectMouseUp(cAt + Point(7, 5), cOptionKey);
    EXPECT_FALSE(s->isLinked());
    // The flag changes four times, but only two linked lines stand between start and end.
    EXPECT_EQ(recorder.take(), Log({"start 0", "linked", "linked", "end 0"}));
}

TEST_F(SwitchTest, AnOutsideChangeDuringTheDragIsUndone) {
    Switch* s = makeSwitch(makeStyle(40, 10, 10, 10));
    ui.injectMouseDown(cAt + Point(5, 5));
    // The assignment reads back as 0 at once, since the drag owns the position until the release;
    // after that the same assignment holds.
    s->position = 1;
    EXPECT_EQ(s->position, 0);
    EXPECT_EQ(along(s), 0);
    ui.injectMouseUp(cAt + Point(5, 5));
    s->position = 1;
    EXPECT_EQ(along(s), 30);
}

TEST_F(SwitchTest, PaintsTheTrackAndTheButtonOfTheRolloverState) {
    Switch* s = makeSwitch(makeStyle(40, 10, 10, 10));
    // At position 1 the button covers 30 to 40, so 5 is bare track and 35 is button.
    s->position = 1;
    EXPECT_EQ(shownAt(ui, cAt + Point(5, 5)), cTrack);
    EXPECT_EQ(shownAt(ui, cAt + Point(35, 5)), cButton);
    ui.hoverTo(cAt + Point(35, 5));
    EXPECT_TRUE(s->isRollover());
    EXPECT_EQ(shownAt(ui, cAt + Point(35, 5)), cButtonActive);
    // Rollover belongs to the button alone, so the track clears it though the pointer is still
    // over the switch.
    ui.hoverTo(cAt + Point(5, 5)); // on the track beside the button
    EXPECT_FALSE(s->isRollover());
    ui.hoverTo(cAt + Point(35, 5));
    ui.hoverTo(Point(250, 250)); // away
    EXPECT_FALSE(s->isRollover());
    EXPECT_EQ(shownAt(ui, cAt + Point(35, 5)), cButton);

    s->setHint("Filter routing");
    EXPECT_EQ(s->hint.get(), "Filter routing");
}

TEST_F(SwitchTest, LoadingTheSkin) {
    guitest::SkinBundle skins;
    // Taller than wide, so the switch is vertical, with a travel of 50 - 12 = 38.
    skins.add("track.png", 10, 50);
    skins.add("button.png", 10, 12);
    skins.add("lit.png", 10, 12);
    auto* loaded = new Switch::Style(&ui);
    loaded->loadFromResource("track.png", "button.png", "lit.png");
    Switch* s = makeSwitch(loaded);
    EXPECT_TRUE(s->isVertical());
    EXPECT_EQ(s->getButtonSpace(), 38);
    // One absent picture is enough to make the whole load throw.
    EXPECT_THROW(loaded->loadFromResource("track.png", "absent.png", "lit.png"), EResource);
}
