// The modulation slot strip: banks, rebinding, the warning and the mask on the rendered window,
// clearing, and reordering slots by dragging their handles, also across banks.

#include "editor/support/ProductEditorFixture.h"

#include "editor/DuskvaleSlotStrip.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "editor/SlotOrderButton.h"
#include "gui/Bitmap.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/SelectButton.h"
#include "gui/Text.h"
#include "gui/Timer.h"
#include "gui/ToggleButton.h"
#include "plugin/modmatrix/ModMatrixParamController.h"

namespace editor_test {
namespace {

constexpr int cLFO1 = 0;
constexpr int cModWheel = 4;
constexpr int cFeedbackLeft = 2;
constexpr int cLFO1Freq = 16;
constexpr int cPanningRight = 9;

class SlotStrip : public ProductEditorTest {
protected:
    ModulationMatrix::Controller& matrix() { return *engine->getModMatrixController(); }
    DuskvaleInterface::SlotUnit* unit(int i) { return editor->getSlotUnit(i); }
    gui::Point handleOf(int u) { return centreOf(unit(u)->getOrderHandle()); }
    // A drag of a unit's handle to the window point's x, released there.
    void dragHandle(int u, int x) {
        const gui::Point from = handleOf(u);
        ui->injectMouseDown(from);
        ui->injectMouseDrag(gui::Point(from.x + 1, from.y));
        ui->injectMouseDrag(gui::Point(x, from.y));
        ui->injectMouseUp(gui::Point(x, from.y));
    }
    void click(gui::Control* control) {
        ui->injectMouseDown(centreOf(control));
        ui->injectMouseUp(centreOf(control));
    }
    // Which slot holds the mark connection (mod wheel to right panning), or -1.
    int markedSlot() {
        for (int s = 0; s < 24; ++s)
            if (matrix().getSlotSource(s) == cModWheel &&
                matrix().getSlotTarget(s) == cPanningRight)
                return s;
        return -1;
    }
    DuskvaleInterface::DuskvaleSlotOrderStage* stage() {
        return editor->getDuskvaleSlotOrderStage();
    }
};

TEST_F(SlotStrip, ExactlyTheShownBanksButtonIsOnAndHiddenEmptyBanksAreFaint) {
    auto onStates = [&] {
        return std::vector<bool>{editor->getBankButton(0)->on.get(),
                                 editor->getBankButton(1)->on.get(),
                                 editor->getBankButton(2)->on.get()};
    };
    EXPECT_EQ((std::vector<bool>{true, false, false}), onStates());
    for (int bank = 0; bank < 3; ++bank) {
        EXPECT_TRUE(editor->getBankButton(bank)->toggle.get());
        EXPECT_TRUE(editor->getBankButton(bank)->text->bold.get());
        EXPECT_EQ(std::string(1, char('A' + bank)), editor->getBankButton(bank)->text->text.get());
    }
    EXPECT_EQ(cBankUsedColor, editor->getBankButton(0)->text->color.get());
    EXPECT_EQ(cBankEmptyColor, editor->getBankButton(1)->text->color.get());
    EXPECT_EQ(cBankEmptyColor, editor->getBankButton(2)->text->color.get());
    click(editor->getBankButton(1));
    EXPECT_EQ((std::vector<bool>{false, true, false}), onStates());
    click(editor->getBankButton(1)); // the shown bank's button stays on
    EXPECT_EQ((std::vector<bool>{false, true, false}), onStates());
    EXPECT_EQ(cBankUsedColor, editor->getBankButton(1)->text->color.get());
    EXPECT_EQ(cBankEmptyColor, editor->getBankButton(0)->text->color.get());

    // A working slot makes its hidden bank full; one without a target does not.
    matrix().makeConnection(3, cLFO1, cFeedbackLeft);
    matrix().setSlotSource(20, cLFO1);
    deliver();
    EXPECT_EQ(cBankUsedColor, editor->getBankButton(0)->text->color.get());
    EXPECT_EQ(cBankEmptyColor, editor->getBankButton(2)->text->color.get());
    EXPECT_TRUE(editor->isBankEmpty(2));
    EXPECT_FALSE(editor->isBankEmpty(0));
}

TEST_F(SlotStrip, AtBankCTheFirstUnitShowsAndEditsSlot17) {
    EXPECT_EQ("1", unit(0)->getNumberLabel()->text->text.get());
    editor->activateSlotBank(2);
    DuskvaleInterface::SlotUnit* u = unit(0);
    EXPECT_EQ(16, u->getSlotIndex());
    EXPECT_EQ("17", u->getNumberLabel()->text->text.get());
    EXPECT_EQ(16, u->getOrderHandle()->slot);
    EXPECT_EQ(static_cast<gui::ValueEditor*>(u->getTargetSelect()), controlOf("Slot 17 Target"));
    EXPECT_EQ(static_cast<gui::ValueEditor*>(u->getLevelKnob()), controlOf("Slot 17 Level"));
    EXPECT_EQ(static_cast<gui::ValueEditor*>(u->getBypassToggle()), controlOf("Slot 17 Bypassed"));
    EXPECT_EQ(static_cast<gui::ValueEditor*>(u->getInvertSwitch()), controlOf("Slot 17 Inverted"));
    EXPECT_EQ(static_cast<gui::ValueEditor*>(u->getSourceSelect()), controlOf("Slot 17 Source"));
    EXPECT_EQ(nullptr, controlOf("Slot 1 Target"));
    EXPECT_EQ(43, editor->getTargetLayer()->getTargetIndex(u->getLevelKnob()));
    EXPECT_EQ(gui::Point(0, 0), editor->getTargetLayer()->getDragTargetPos(27));
    // The strip's line points and the fallback of a level without a knob.
    int first = -1, last = -1;
    editor->getPreferredSlotRange(first, last);
    EXPECT_EQ(16, first);
    EXPECT_EQ(23, last);
    EXPECT_EQ(gui::Point(120, 375), editor->getSlotSourcePos(17));
    EXPECT_EQ(gui::Point(120, 307), editor->getSlotTargetPos(17));
    EXPECT_EQ(gui::Point(694 - 3 * 640, 270), editor->getDragTargetPos(27));

    // Its level knob edits slot 17's level through the host.
    recorder.take();
    const gui::Point knob = centreOf(u->getLevelKnob());
    ui->injectMouseDown(knob);
    for (int dy = 1; dy <= 30; dy += 3)
        ui->injectMouseDrag(gui::Point(knob.x, knob.y - dy));
    ui->injectMouseUp(gui::Point(knob.x, knob.y - 30));
    const std::vector<std::string> events = recorder.take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ("T" + control(indexOf("Slot 17 Level")), events.front());
    EXPECT_GT(parameter("Slot 17 Level").getValue(), 0.0f);
    EXPECT_EQ(0.0f, parameter("Slot 1 Level").getValue());
}

// A slot level whose knob is shown answers the knob's place; only a hidden one falls back to
// where its knob would be.
TEST_F(SlotStrip, ASlotLevelTargetLiesOnItsKnobWhenItsBankIsShown) {
    EXPECT_EQ(gui::Point(694, 270), editor->getDragTargetPos(35));
    editor->activateSlotBank(1);
    const gui::Point knob = editor->getTargetLayer()->getDragTargetPos(35);
    EXPECT_EQ(knob, editor->getDragTargetPos(35));
    EXPECT_NE(gui::Point(0, 0), knob);
}

TEST_F(SlotStrip, ADropIntoSlot17ShowsBankC) {
    editor->makeConnection(17, cLFO1, cFeedbackLeft);
    EXPECT_EQ(2, editor->getActiveBank());
    EXPECT_EQ(cLFO1, matrix().getSlotSource(17));
    EXPECT_TRUE(editor->getBankButton(2)->on.get());
}

TEST_F(SlotStrip, WarningAndMaskShowWhatHasNoEffect) {
    matrix().makeConnection(0, cLFO1, cFeedbackLeft); // works
    matrix().makeConnection(1, cLFO1, cLFO1Freq);     // a loop
    matrix().makeConnection(2, cLFO1, cLFO1Freq);     // a loop, bypassed
    matrix().setSlotBypassed(2, true);
    matrix().setSlotTarget(3, cFeedbackLeft); // a target alone
    deliver();
    EXPECT_FALSE(unit(0)->getWarningImage()->visible.get());
    EXPECT_TRUE(unit(1)->getWarningImage()->visible.get());
    EXPECT_FALSE(unit(2)->getWarningImage()->visible.get());
    EXPECT_FALSE(unit(3)->getWarningImage()->visible.get());
    EXPECT_FALSE(unit(4)->getWarningImage()->visible.get());

    // The mask's part of the picture: what changes when it is hidden.
    ui->render();
    std::vector<gui::Color> masked;
    gui::Bitmap* picture = ui->render();
    for (int y = 294; y < 389; ++y)
        for (int x = 0; x < 640; ++x)
            masked.push_back(picture->getPixel(gui::Point(x, y)));
    editor->getSlotMask()->visible = false;
    picture = ui->render();
    auto dimmed = [&](int x, int y) {
        return !(masked[size_t((y - 294) * 640 + x)] == picture->getPixel(gui::Point(x, y)));
    };
    // Whether any pixel of a unit's area (unit coordinates) is dimmed.
    auto anyDimmed = [&](int u, int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (dimmed(80 * u + x, 294 + y))
                    return true;
        return false;
    };
    auto allDimmed = [&](int u, int left, int top, int right, int bottom) {
        int same = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                same += dimmed(80 * u + x, 294 + y) ? 0 : 1;
        return same == 0;
    };
    EXPECT_FALSE(anyDimmed(0, 0, 0, 80, 95)); // valid: clear
    EXPECT_FALSE(anyDimmed(1, 0, 0, 80, 24)); // a loop: target and source rows clear
    EXPECT_TRUE(allDimmed(1, 0, 24, 80, 71));
    EXPECT_FALSE(anyDimmed(1, 0, 71, 80, 95));
    EXPECT_TRUE(allDimmed(2, 0, 0, 80, 24)); // bypassed: all but the bypass column
    EXPECT_TRUE(allDimmed(2, 16, 24, 80, 71));
    EXPECT_TRUE(allDimmed(2, 0, 71, 80, 95));
    EXPECT_FALSE(anyDimmed(2, 0, 24, 16, 71));
    EXPECT_FALSE(anyDimmed(3, 0, 0, 80, 24)); // a target alone: its row clear
    EXPECT_TRUE(allDimmed(3, 0, 24, 80, 95));
    EXPECT_TRUE(allDimmed(4, 0, 0, 80, 95)); // empty

    // Presses reach the controls under the mask.
    editor->getSlotMask()->visible = true;
    EXPECT_EQ(indexOf("Slot 5 Source"),
              editor->getParameterIndexAtPos(centreOf(unit(4)->getSourceSelect())));
    // Bypassing the loop hides its warning.
    recorder.take();
    click(unit(1)->getBypassToggle());
    const std::string id = control(indexOf("Slot 2 Bypassed"));
    EXPECT_EQ((std::vector<std::string>{"T" + id, "C" + id, "R" + id}), recorder.take());
    deliver();
    EXPECT_FALSE(unit(1)->getWarningImage()->visible.get());
}

TEST_F(SlotStrip, TheClearButtonEmptiesItsSlot) {
    matrix().makeConnection(5, cLFO1, cFeedbackLeft);
    matrix().setSlotLevel(5, 0.7f);
    matrix().setSlotInverted(5, true);
    matrix().setSlotBypassed(5, true);
    deliver();
    click(unit(5)->getClearButton());
    deliver();
    EXPECT_EQ(-1, matrix().getSlotSource(5));
    EXPECT_EQ(-1, matrix().getSlotTarget(5));
    EXPECT_EQ(0.0f, matrix().getSlotLevel(5));
    EXPECT_FALSE(matrix().getSlotInverted(5));
    EXPECT_FALSE(matrix().getSlotBypassed(5));
    EXPECT_EQ(0.0f, controlOf("Slot 6 Level")->getValue());
}

TEST_F(SlotStrip, DraggingSlot2sHandleMovesItToTheBoundaryNearestThePointer) {
    const std::pair<int, int> cases[] = {{10, 0},  {100, 1}, {170, 2}, {500, 5},
                                         {600, 7}, {639, 7}, {900, 7}};
    for (const auto& [x, destination] : cases) {
        SCOPED_TRACE(x);
        for (int s = 0; s < 8; ++s)
            matrix().clearSlot(s);
        matrix().makeConnection(2, cModWheel, cPanningRight);
        deliver();
        dragHandle(2, x);
        EXPECT_EQ(destination, markedSlot());
        EXPECT_FALSE(stage()->visible.get());
        EXPECT_FALSE(stage()->getBankTimer()->enabled.get());
        // The handle is back in its unit.
        EXPECT_EQ(unit(2)->getContainer(), unit(2)->getOrderHandle()->parent.get());
        EXPECT_EQ(gui::Point(190, 294), windowRect(unit(2)->getOrderHandle()).getTopLeft());
        editor->activateSlotBank(0);
        ui->advanceTime(1000);
    }
}

TEST_F(SlotStrip, HoldingThePointerBeyondAnEdgeStepsTheBank) {
    matrix().makeConnection(2, cModWheel, cPanningRight);
    deliver();
    const gui::Point from = handleOf(2);
    ui->injectMouseDown(from);
    ui->injectMouseDrag(gui::Point(700, from.y));
    EXPECT_EQ(7, stage()->getResult());
    EXPECT_TRUE(stage()->getMarker()->visible.get());
    ui->advanceTime(599);
    EXPECT_EQ(0, editor->getActiveBank());
    ui->advanceTime(1);
    EXPECT_EQ(1, editor->getActiveBank());
    EXPECT_EQ(15, stage()->getResult());
    ui->advanceTime(600);
    EXPECT_EQ(2, editor->getActiveBank());
    EXPECT_EQ(23, stage()->getResult());
    ui->advanceTime(1200);
    EXPECT_EQ(2, editor->getActiveBank());
    EXPECT_EQ(23, stage()->getResult());
    ui->injectMouseUp(gui::Point(700, from.y));
    EXPECT_EQ(23, markedSlot());
    EXPECT_EQ(2, editor->getActiveBank());
}

// A destination on the outer boundary of a bank, shifted by a bank step at the first or last
// bank, stays inside the matrix, and the host keeps hearing edits afterwards.
TEST_F(SlotStrip, ABankStepAtTheLastOrFirstBankClampsTheDestination) {
    struct Case {
        int bank; // shown at the press
        int unit;
        int inside; // pointer x inside the window before leaving it
        int beyond; // pointer x beyond the edge
        int expected;
    };
    const Case cases[] = {
        {2, 4, 640, 700, 23}, // from 20, via bank B's right boundary (16) to 24
        {0, 2, 0, -60, 0},    // from 2, via bank B's left boundary (7) to -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (int s = 0; s < 24; ++s)
            matrix().clearSlot(s);
        const int from = 8 * c.bank + c.unit;
        matrix().makeConnection(from, cModWheel, cPanningRight);
        editor->activateSlotBank(c.bank);
        deliver();
        const gui::Point press = handleOf(c.unit);
        ui->injectMouseDown(press);
        // Into bank B, by way of the other edge.
        const int toB = c.bank == 2 ? -60 : 700;
        ui->injectMouseDrag(gui::Point(toB, press.y));
        ui->advanceTime(600);
        ASSERT_EQ(1, editor->getActiveBank());
        ui->injectMouseDrag(gui::Point(c.inside, press.y));
        ui->injectMouseDrag(gui::Point(c.beyond, press.y));
        ui->advanceTime(600);
        EXPECT_EQ(c.bank, editor->getActiveBank());
        EXPECT_EQ(c.expected, stage()->getResult());
        ui->injectMouseUp(gui::Point(c.beyond, press.y));
        EXPECT_EQ(c.expected, markedSlot());
        // The grouped update closed: a host edit still reaches the engine and the editor.
        recorder.take();
        automate("Slot 1 Level", 0.5f);
        deliver();
        EXPECT_NEAR(0.5f, parameter("Slot 1 Level").getValue(), 1e-3f);
        matrix().setSlotLevel(0, 0.25f);
        EXPECT_FALSE(recorder.take().empty());
    }
}

// The stage's ghost and marker: their pictures, and where they go while slot 2's handle moves.
TEST_F(SlotStrip, TheGhostFollowsThePointerAndTheMarkerStandsOnTheDestinationsEdge) {
    gui::Image* ghost = stage()->getGhost();
    gui::Image* marker = stage()->getMarker();
    EXPECT_EQ(60, ghost->opacity.get());
    EXPECT_EQ(75, marker->opacity.get());
    EXPECT_EQ(gui::Rect(0, 0, 80, 95),
              gui::Rect(0, 0, ghost->bitmap->getWidth(), ghost->bitmap->getHeight()));
    EXPECT_EQ(gui::Color(0, 0, 0, 255), ghost->bitmap->getPixel(gui::Point(0, 0)));
    EXPECT_EQ(gui::Color(0, 0, 0, 255), ghost->bitmap->getPixel(gui::Point(79, 94)));
    EXPECT_EQ(gui::Color(100, 100, 100, 255), ghost->bitmap->getPixel(gui::Point(1, 1)));
    EXPECT_EQ(gui::Color(100, 100, 100, 255), ghost->bitmap->getPixel(gui::Point(78, 93)));
    EXPECT_EQ(5, marker->bitmap->getWidth());
    EXPECT_EQ(95, marker->bitmap->getHeight());
    EXPECT_EQ(gui::Color(0, 0, 0, 255), marker->bitmap->getPixel(gui::Point(4, 94)));
    EXPECT_EQ(600, stage()->getBankTimer()->interval.get());
    EXPECT_FALSE(stage()->getBankTimer()->enabled.get());

    const gui::Point from = handleOf(2);
    ui->injectMouseDown(from);
    ui->injectMouseDrag(gui::Point(from.x + 1, from.y));
    EXPECT_TRUE(ghost->visible.get());
    EXPECT_FALSE(marker->visible.get());                                // still at its own place
    EXPECT_EQ(gui::Point(161, from.y), windowRect(ghost).getTopLeft()); // the pointer moved by 1
    struct Step {
        gui::Point to;
        int result;
        int markerX; // the left edge of the destination moving left, its right edge moving right
    };
    const Step steps[] = {
        {{500, 330}, 5, 80 * 5 + 80 - 2}, {{100, 320}, 1, 80 - 2}, {{10, 300}, 0, -2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.to.x);
        ui->injectMouseDrag(step.to);
        EXPECT_EQ(step.result, stage()->getResult());
        EXPECT_EQ(gui::Point(160 + step.to.x - from.x, step.to.y), windowRect(ghost).getTopLeft());
        EXPECT_TRUE(marker->visible.get());
        EXPECT_EQ(gui::Point(step.markerX, 294), windowRect(marker).getTopLeft());
    }
    ui->injectMouseUp(gui::Point(10, 300));
    EXPECT_FALSE(ghost->visible.get());
    EXPECT_FALSE(marker->visible.get());
}

} // namespace
} // namespace editor_test
