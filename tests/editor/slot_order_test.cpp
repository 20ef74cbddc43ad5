// Reordering slots by their handles on the product engine: the order protocol the handle runs,
// the slot contents moveSlot carries, and the sound rendered from the saved state.

#include "editor/support/ModulationEditorFixture.h"

#include "editor/SlotOrderButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace editor_test {
namespace {

// Opens the editor for each test and keeps a pointer to its order stage, whose call log and
// visibility the tests read. The stage pointer is taken from the current editor, so a test that
// opened another one would have to fetch it again.
class SlotOrderTest : public ModulationEditorTest {
protected:
    void SetUp() override {
        openEditor();
        stage = editor->orderStage;
    }
    // Drags the handle of a shown slot sideways by whole slots of the test stage.
    void dragHandle(int shown, int slotsRight) {
        // The argument picks a handle by its place in the strip, which is not necessarily the slot
        // it moves: that is the handle's own slot field. A negative slotsRight drags to the left.
        const gui::Point from = centreOf(editor->handles[size_t(shown)]);
        dragTo(from, from + gui::Point(slotsRight * TestOrderStage::cPixelsPerSlot, 0));
        ui->advanceTime(50);
    }
    // Six slots with distinct contents; slots 3 and 5 modulate the levels of slots 1 and 2.
    void fillSlots(bool sharedTarget) {
        using D = DuskvalePlugin;
        // The contents differ from slot to slot so that a value left behind or swapped shows up in
        // a comparison. A target of cFirstSlotLevelTarget + s means the level of slot s, and these
        // are the targets a move has to rewrite.
        ModulationMatrix::Controller& c = slots();
        c.makeConnection(0, D::cSourceLFO1, D::cTargetDelayTimeLeft);
        c.setSlotLevel(0, 0.3f);
        c.setSlotInverted(0, true);
        c.makeConnection(1, D::cSourceLFO2, D::cTargetWetLevel);
        c.setSlotLevel(1, 0.7f);
        c.makeConnection(2, D::cSourceEG, D::cTargetFeedbackLeft);
        c.setSlotLevel(2, 0.2f);
        c.setSlotBypassed(2, true);
        c.makeConnection(3, D::cSourceLFO2, D::cFirstSlotLevelTarget + 1);
        c.setSlotLevel(3, 0.4f);
        c.makeConnection(4, D::cSourceLFO1, D::cTargetFilter1Freq);
        c.setSlotLevel(4, 0.6f);
        c.makeConnection(5, D::cSourceLFO1, D::cFirstSlotLevelTarget + 2);
        if (sharedTarget) {
            // Slot 6 joins slot 0 on the left delay time, and slot 2 is no longer bypassed, so its
            // feedback modulation takes part as well.
            c.setSlotBypassed(2, false);
            c.makeConnection(6, D::cSourceLFO2, D::cTargetDelayTimeLeft);
            c.setSlotLevel(6, 0.8f);
        }
        ui->advanceTime(50);
    }
    // The five values of every slot after moving from to to: the contents between shift one
    // place towards from, and slot-level targets follow the slot they modulated.
    std::vector<float> expectedAfterMove(const std::vector<float>& before, int from, int to) const {
        const int n = slots().getNumSlots();
        // Moving 1 to 3 turns the order 0 1 2 3 4 into 0 2 3 1 4. The insertion index counts after
        // the removal, so the moved slot ends up exactly at to in both directions.
        std::vector<int> order(static_cast<size_t>(n)); // order[new] = old
        for (int s = 0; s < n; ++s)
            order[size_t(s)] = s;
        const int moved = order[size_t(from)];
        order.erase(order.begin() + from);
        order.insert(order.begin() + to, moved);
        // The inverse of order, needed because a target names a slot by its old number. In the
        // same example place[1] is 3, place[2] is 1 and place[3] is 2.
        std::vector<int> place(static_cast<size_t>(n)); // place[old] = new
        for (int s = 0; s < n; ++s)
            place[size_t(order[size_t(s)])] = s;
        std::vector<float> expected = before;
        for (int s = 0; s < n; ++s) {
            // Slot values start at index 56 with five per slot, so value k of slot s sits at 56 +
            // 5 * s + k. Reading from before, and not from expected, keeps entries already
            // overwritten out of the result.
            for (int k = 0; k < 5; ++k)
                expected[size_t(56 + 5 * s + k)] = before[size_t(56 + 5 * order[size_t(s)] + k)];
            float& target = expected[size_t(56 + 5 * s + 4)];
            // The fifth value stores the target plus one, so one is taken off here and added again
            // when the target is rewritten. Targets below cFirstSlotLevelTarget are not slot
            // levels and stay as they were copied.
            const int t = int(target) - 1;
            if (t >= DuskvalePlugin::cFirstSlotLevelTarget)
                target = float(DuskvalePlugin::cFirstSlotLevelTarget +
                               place[size_t(t - DuskvalePlugin::cFirstSlotLevelTarget)] + 1);
        }
        return expected;
    }
    TestOrderStage* stage = nullptr;
};

// A click without movement still runs the whole protocol, ending on the slot it began with, and
// must leave values, parent and position as they were, with no change reported to the adapter.
TEST_F(SlotOrderTest, APressAndReleaseBeginsAndEndsOnceAndTheHandleGoesHome) {
    struct Clicks {
        void clicked(void*) { ++count; }
        int count = 0;
    } clicks;
    SlotOrderButton* handle = editor->handles[1];
    handle->onClick = makeHandler(&clicks, &Clicks::clicked);
    const gui::Point place = handle->getGlobalPosition();
    const std::vector<float> before = values();
    EXPECT_FALSE(stage->visible.get());
    click(centreOf(handle));
    EXPECT_EQ(1, clicks.count); // the release inside is the handle's click
    EXPECT_EQ((std::vector<std::string>{"begin 1", "end 1 1"}), stage->calls);
    EXPECT_TRUE(stage->visibleAtBegin);
    EXPECT_FALSE(stage->visible.get());
    EXPECT_FALSE(handle->isOrdering());
    EXPECT_EQ(editor->strip, handle->parent.get());
    EXPECT_EQ(place, handle->getGlobalPosition());
    EXPECT_EQ(before, values());
    EXPECT_TRUE(adapter.changes.empty());
    EXPECT_EQ(240, handle->mouseOpacityThreshold.get());
    EXPECT_EQ(std::string("The Slot Order button enables you to re-order your slots at all times. "
                          "Just grab the button and drag it to a new position. Drag the slots to "
                          "the left or right outside the user interface to move them to a "
                          "different slot bank."),
              handle->hint.get());
}

// A second press while the handle is on the stage (another button) starts nothing new.
TEST_F(SlotOrderTest, ASecondPressDuringTheDragBeginsNothing) {
    SlotOrderButton* handle = editor->handles[3];
    const gui::Point place = handle->getGlobalPosition();
    const gui::Point local = handle->getClientCenter();
    // The handle is called directly, so both presses arrive with the same local point and no
    // release between them. The one begin in the log and the unchanged parent show that the second
    // press was ignored.
    handle->mouseDown(gui::cPrimaryButton, local, 0);
    handle->mouseDown(gui::cSecondaryButton, local, 0);
    EXPECT_EQ(stage, handle->parent.get());
    EXPECT_EQ(place, handle->getGlobalPosition());
    handle->mouseUp(gui::cPrimaryButton, local, 0);
    EXPECT_EQ((std::vector<std::string>{"begin 3", "end 3 3"}), stage->calls);
    EXPECT_EQ(editor->strip, handle->parent.get());
    EXPECT_EQ(place, handle->getGlobalPosition());
}

TEST_F(SlotOrderTest, EveryMoveIsReportedInWindowCoordinatesWhileTheHandleStaysPut) {
    SlotOrderButton* handle = editor->handles[2];
    const gui::Point place = handle->getGlobalPosition();
    const gui::Point from = centreOf(handle);
    ui->injectMouseDown(from);
    EXPECT_EQ(stage, handle->parent.get());
    EXPECT_EQ(place, handle->getGlobalPosition());
    // The updates must carry the pointer's window position, not an offset from the press, so the
    // expected texts are built from the starting point plus each offset.
    ui->injectMouseDrag(from + gui::Point(7, -3));
    ui->injectMouseDrag(from + gui::Point(90, 40));
    EXPECT_EQ(place, handle->getGlobalPosition());
    ui->injectMouseUp(from + gui::Point(90, 40));
    EXPECT_EQ(
        (std::vector<std::string>{
            "begin 2", "update " + std::to_string(from.x + 7) + " " + std::to_string(from.y - 3),
            "update " + std::to_string(from.x + 90) + " " + std::to_string(from.y + 40),
            "end 2 4"}),
        stage->calls);
    EXPECT_EQ(editor->strip, handle->parent.get());
    EXPECT_EQ(place, handle->getGlobalPosition());
}

TEST_F(SlotOrderTest, MovingASlotCarriesAllFiveValuesBothWaysAndRedirectsLevelTargets) {
    fillSlots(false);
    const std::vector<float> original = values();
    // Filling the slots reports changes of its own; clearing them leaves just those caused by the
    // drag.
    adapter.changes.clear();
    dragHandle(1, 2); // slot 1 to slot 3
    EXPECT_EQ((std::vector<std::string>{"end 1 3"}), std::vector<std::string>{stage->calls.back()});
    const std::vector<float> moved = values();
    EXPECT_EQ(expectedAfterMove(original, 1, 3), moved);
    // Old slot 3 modulated the level of slot 1. After the move it sits in slot 2 and must point to
    // slot 3, where old slot 1 went. Old slot 5 stays in place but now points to slot 1, the new
    // home of old slot 2.
    EXPECT_EQ(DuskvalePlugin::cFirstSlotLevelTarget + 3, slots().getSlotTarget(2));
    EXPECT_EQ(DuskvalePlugin::cFirstSlotLevelTarget + 1, slots().getSlotTarget(5));
    // The whole move reaches the adapter as a single -1, not as one report for each value that
    // shifted, and no set passes through the host.
    EXPECT_EQ(std::vector<int>{-1}, adapter.changes);
    EXPECT_TRUE(host.calls.empty());

    dragHandle(3, -2); // and back
    EXPECT_EQ(original, values());

    // A handle showing another slot moves that one.
    editor->handles[0]->slot = 4;
    // The strip's first handle now stands for slot 4, so three places to the left leads to slot 1.
    // The expectation can start from original because the drag before restored it.
    dragHandle(0, -3);
    EXPECT_EQ("end 4 1", stage->calls.back());
    EXPECT_EQ(expectedAfterMove(original, 4, 1), values());
}

TEST_F(SlotOrderTest, TheSavedStateSoundsTheSameAfterAMove) {
    constexpr int cFrames = 3 * 44100;
    fillSlots(false);
    const std::vector<float> before = renderFromState(values(), cFrames);
    dragHandle(1, 2);
    dragHandle(4, 1);
    // The two drags give the order 0 2 3 1 5 4, so slot 3 now holds old slot 1 with its LFO2
    // source. This confirms that the slots did move before the sounds are compared.
    ASSERT_EQ(DuskvalePlugin::cSourceLFO2, slots().getSlotSource(3));
    // One slot per target: bit for bit.
    const std::vector<float> state = values();
    EXPECT_EQ(before, renderFromState(state, cFrames));
    // The slots are heard: the level-modulating slot, now slot 2, changes the sound.
    std::vector<float> quieter = state;
    // A parameter's index is also its position in the state vector. Slot 2 holds old slot 3, so
    // zeroing its level removes the modulation of old slot 1's level.
    quieter[size_t(engine->slotParameters.at(2)->level.getIndex())] = 0.0f;
    EXPECT_NE(before, renderFromState(quieter, cFrames));
}

TEST_F(SlotOrderTest, TwoSlotsOnOneTargetSoundTheSameWithinRounding) {
    constexpr int cFrames = 3 * 44100;
    fillSlots(true);
    const std::vector<float> before = renderFromState(values(), cFrames);
    // Slot 0 lands in slot 7 and old slot 6 shifts to slot 5, so the two slots that share a target
    // swap their relative order. Floating-point sums can depend on the order of their terms, which
    // is why a small tolerance replaces exact equality.
    dragHandle(0, 7); // slot 0 now follows slot 6, which shares its target
    ASSERT_EQ(DuskvalePlugin::cTargetDelayTimeLeft, slots().getSlotTarget(7));
    const std::vector<float> after = renderFromState(values(), cFrames);
    // The loop indexes both renders by the length of the first, so a difference in length has to
    // stop the test here.
    ASSERT_EQ(before.size(), after.size());
    float worst = 0.0f;
    for (size_t i = 0; i < before.size(); ++i)
        worst = std::max(worst, std::fabs(before[i] - after[i]));
    EXPECT_LE(worst, 1e-6f);
}

} // namespace
} // namespace editor_test
