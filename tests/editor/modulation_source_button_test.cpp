// The source icon's gesture on the manual clock: the quick-click view, the 4-pixel drag
// threshold, the double-click connections view, the in-use mark and the icon positions.

#include "editor/support/ModulationEditorFixture.h"

#include "editor/ModulationDragStage.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "gui/Bitmap.h"
#include "gui/Timer.h"

#include <gtest/gtest.h>

namespace editor_test {
namespace {

// Drives one source icon with injected mouse events and a clock that moves only when told to, and
// checks the modes of icon and stage, the visible dimming and the icon's parent after each step. A
// primary press moves the icon onto the stage and shows stage and layer together; a release, a
// timeout, leaving or a further press takes the icon back to sourceContainer, depending on the
// mode. The editor's counters of presses and ended views show that each gesture is reported once.
class SourceButtonTest : public ModulationEditorTest {
protected:
    void SetUp() override {
        openEditor();
        button = editor->getSourceButtons()[0];
        stage = editor->getDragStage();
        layer = editor->getTargetLayer();
        at = centreOf(button);
    }
    // Needs both overlays, so expecting false is already met when one of them is hidden.
    bool viewShown() const { return stage->visible.get() && layer->visible.get(); }
    // The icon changes its parent for the length of a view, so the parent tells whether it has
    // been lifted.
    bool onStage() const { return button->parent.get() == stage; }
    // Renders the window anew for each call. Alpha is forced to 255 so that a comparison with an
    // opaque colour depends on red, green and blue alone.
    gui::Color pixel(const gui::Point& p) {
        gui::Color c = ui->render()->getPixel(p);
        c.a = 255;
        return c;
    }

    ModulationSourceButton* button = nullptr;
    ModulationDragStage* stage = nullptr;
    ModulationTargetLayer* layer = nullptr;
    // The icon's centre in window coordinates. It can be taken once in SetUp because lifting the
    // icon onto the stage does not change its place in the window.
    gui::Point at;
};

TEST_F(SourceButtonTest, AQuickClickDimsForOneDoubleClickIntervalWithoutLines) {
    const gui::Point place = button->getGlobalPosition();
    ui->injectMouseDown(at);
    ui->injectMouseUp(at);
    EXPECT_EQ(1, editor->sourcePresses);
    EXPECT_TRUE(viewShown());
    EXPECT_TRUE(onStage());
    // The parent has changed but the window position must not, or the icon would jump under the
    // pointer.
    EXPECT_EQ(place, button->getGlobalPosition());
    EXPECT_EQ(ModulationSourceButton::cDragPending, button->getMode());
    EXPECT_EQ(ModulationDragStage::cDragBegun, stage->getMode());
    // The two steps pin the timeout exactly: one unit short of the interval the view still stands,
    // and the last unit ends it.
    ui->advanceTime(doubleClick() - 1);
    EXPECT_TRUE(viewShown());
    ui->advanceTime(1);
    EXPECT_FALSE(viewShown());
    EXPECT_EQ(ModulationSourceButton::cIdle, button->getMode());
    EXPECT_EQ(editor->sourceContainer, button->parent.get());
    EXPECT_EQ(place, button->getGlobalPosition());
    EXPECT_EQ(1, editor->viewEnds);
    EXPECT_TRUE(editor->connections.empty());
}

// The interval runs out three times over with the button held, and the view stays. The release
// then ends it with no further time passing, unlike a quick click, whose view outlives the
// release.
TEST_F(SourceButtonTest, ALongPressKeepsTheViewUntilItsRelease) {
    ui->injectMouseDown(at);
    ui->advanceTime(3 * doubleClick());
    EXPECT_TRUE(viewShown());
    ui->injectMouseUp(at);
    EXPECT_FALSE(viewShown());
    EXPECT_EQ(ModulationSourceButton::cIdle, button->getMode());
    EXPECT_TRUE(editor->connections.empty());
}

// The threshold applies to each axis on its own: (-4, 4) is about 5.7 pixels long and still starts
// no drag, while (5, 0) does.
TEST_F(SourceButtonTest, MovesOfFourPixelsStartNoDragAndFiveDo) {
    struct Case {
        gui::Point move;
        bool drags;
    } cases[] = {{{4, 0}, false}, {{-4, 4}, false}, {{0, -4}, false},
                 {{5, 0}, true},  {{0, -5}, true},  {{-5, 3}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x << ", " << c.move.y);
        ui->injectMouseDown(at);
        // The halfway event stays under the threshold, as 5 / 2 gives 2. The second event is then
        // only 3 pixels further on, so a drag at 5 shows that the distance counts from the press
        // and not from the previous event.
        ui->injectMouseDrag(at + gui::Point(c.move.x / 2, c.move.y / 2));
        ui->injectMouseDrag(at + c.move);
        EXPECT_EQ(c.drags ? ModulationDragStage::cDragging : ModulationDragStage::cDragBegun,
                  stage->getMode());
        // The drag picks its slot when it starts. With no connections made that is slot 0; before
        // a drag there is none, hence -1.
        EXPECT_EQ(c.drags ? 0 : -1, stage->getSlot());
        ui->injectMouseUp(at + c.move);
        // A case without a drag ends like a quick click, so its view needs the interval to run out
        // before it is gone.
        ui->advanceTime(doubleClick());
        EXPECT_FALSE(viewShown());
        EXPECT_TRUE(editor->connections.empty());
        // A fresh slot choice for the next case.
        ui->advanceTime(1000);
    }
}

// A further press while the icon's gesture is busy, held past the double-click interval or
// dragging, starts nothing: the release still ends the view at once.
TEST_F(SourceButtonTest, APressWhileTheGestureIsBusyStartsNothingMore) {
    for (bool dragging : {false, true}) {
        SCOPED_TRACE(dragging ? "dragging" : "held");
        // Both rounds share one editor, so the count starts again for each.
        editor->sourcePresses = 0;
        ui->injectMouseDown(at);
        // Ten pixels are well over the threshold of 4, so the first move already drags.
        const gui::Point pointer = dragging ? at + gui::Point(10, 0) : at;
        if (dragging)
            ui->injectMouseDrag(pointer);
        else
            ui->advanceTime(2 * doubleClick());
        // Taken once the gesture is busy, so the same check serves both rounds whichever mode each
        // is in.
        const int mode = button->getMode();
        // Arrives with no release in between. The editor is not told of it either, so the press
        // count stays at 1.
        ui->injectMouseDown(pointer);
        EXPECT_EQ(1, editor->sourcePresses);
        EXPECT_EQ(mode, button->getMode());
        ui->injectMouseUp(pointer);
        EXPECT_FALSE(viewShown());
        EXPECT_FALSE(onStage());
        EXPECT_EQ(ModulationSourceButton::cIdle, button->getMode());
        ui->advanceTime(doubleClick());
    }
}

TEST_F(SourceButtonTest, AfterAQuickClickAMoveOfFivePixelsEndsTheView) {
    // Released: a move of more than 4 pixels ends the view instead of dragging.
    ui->injectMouseDown(at);
    ui->injectMouseUp(at);
    ui->hoverTo(at + gui::Point(1, 1));
    EXPECT_TRUE(viewShown());
    // Now 6 pixels from the press and 5 from the last hover, over the limit either way. The icon
    // reaches 12 pixels from its centre, so the pointer is still on it and leaving cannot be the
    // cause.
    ui->hoverTo(at + gui::Point(6, 0));
    EXPECT_FALSE(viewShown());
    EXPECT_EQ(ModulationSourceButton::cIdle, button->getMode());
}

// Pressed at its right edge and released, the pointer leaves the icon after 2 pixels, too few
// to count as a move: leaving alone ends the view.
TEST_F(SourceButtonTest, LeavingAfterAQuickClickEndsTheView) {
    // The icon is 24 pixels wide, so its columns run from 0 to 23. Starting at 22, one pixel
    // further is the last column inside and two are outside.
    const gui::Point edge = button->getGlobalPosition() + gui::Point(22, 12);
    ui->injectMouseDown(edge);
    ui->injectMouseUp(edge);
    ui->hoverTo(edge + gui::Point(1, 0));
    EXPECT_TRUE(viewShown());
    ui->hoverTo(edge + gui::Point(2, 0));
    EXPECT_FALSE(viewShown());
    EXPECT_EQ(ModulationSourceButton::cIdle, button->getMode());
    // The timer has to stop with the view; left running, it would fire for an icon that is already
    // idle.
    EXPECT_FALSE(button->getTimer()->enabled.get());
    EXPECT_EQ(editor->sourceContainer, button->parent.get());
    EXPECT_EQ(1, editor->viewEnds);
}

// A second press inside the interval without the double-click bit ends the first view and
// begins a new one, which again lasts one interval.
TEST_F(SourceButtonTest, ASecondPlainPressStartsAFreshView) {
    ui->injectMouseDown(at);
    ui->injectMouseUp(at);
    ui->advanceTime(doubleClick() / 2);
    ui->injectMouseDown(at);
    ui->injectMouseUp(at);
    EXPECT_EQ(2, editor->sourcePresses);
    // The first view is ended by the second press itself, before its interval is over.
    EXPECT_EQ(1, editor->viewEnds);
    EXPECT_EQ(ModulationSourceButton::cDragPending, button->getMode());
    EXPECT_TRUE(viewShown());
    EXPECT_TRUE(onStage());
    // This lies about one and a half intervals after the first press. Had the first timer simply
    // run on, the view would have closed halfway through this wait.
    ui->advanceTime(doubleClick() - 1);
    EXPECT_TRUE(viewShown());
    ui->advanceTime(1);
    EXPECT_FALSE(viewShown());
    EXPECT_EQ(2, editor->viewEnds);
    EXPECT_EQ(editor->sourceContainer, button->parent.get());
}

// The second press of a double-click shows connections; dragging on from it draws no drag.
TEST_F(SourceButtonTest, DraggingFromADoubleClickStartsNoDrag) {
    ui->injectMouseDown(at);
    ui->injectMouseUp(at);
    ui->injectMouseDown(at, gui::cDoubleClick);
    // The first move is under the threshold and the next one well over it; neither may change the
    // mode or choose a slot.
    ui->injectMouseDrag(at + gui::Point(3, 3), gui::cDoubleClick);
    ui->injectMouseDrag(at + gui::Point(12, 6), gui::cDoubleClick);
    EXPECT_EQ(ModulationSourceButton::cConnectionsView, button->getMode());
    EXPECT_EQ(ModulationDragStage::cShowingConnections, stage->getMode());
    EXPECT_EQ(-1, stage->getSlot());
    // The release does not end the connections view. It takes the pointer moving off the icon
    // afterwards.
    ui->injectMouseUp(at + gui::Point(12, 6), gui::cDoubleClick);
    EXPECT_EQ(ModulationSourceButton::cConnectionsView, button->getMode());
    EXPECT_TRUE(viewShown());
    ui->hoverTo(gui::Point(600, 200));
    EXPECT_FALSE(viewShown());
    EXPECT_TRUE(editor->connections.empty());
}

// Only the primary button starts a view; any press tells the editor.
TEST_F(SourceButtonTest, APressOfAnotherMouseButtonStartsNoView) {
    const gui::Point local = button->getClientCenter();
    // Calls the handlers directly, with a point in the icon's own coordinates, to pass a button
    // other than the primary one.
    button->mouseDown(gui::cSecondaryButton, local, 0);
    EXPECT_EQ(1, editor->sourcePresses);
    EXPECT_FALSE(viewShown());
    EXPECT_FALSE(onStage());
    EXPECT_EQ(ModulationSourceButton::cIdle, button->getMode());
    button->mouseUp(gui::cSecondaryButton, local, 0);
    ui->advanceTime(doubleClick());
    // No view was begun, so neither the release nor the interval may report the end of one.
    EXPECT_EQ(0, editor->viewEnds);
    EXPECT_FALSE(viewShown());
}

TEST_F(SourceButtonTest, ADoubleClickShowsTheConnectionsUntilAThirdPressOrLeaving) {
    // Slots 2 and 5 are plain connections that must be drawn. Slot 6 is bypassed and slot 3 leads
    // from the source to its own rate, so both must stay without lines.
    slots().makeConnection(2, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetWetLevel);
    slots().makeConnection(5, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetDelayTimeLeft);
    slots().makeConnection(6, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetDryLevel);
    slots().setSlotBypassed(6, true);
    slots().makeConnection(3, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetLFO1Freq);
    ui->advanceTime(50);
    const gui::Color dot(255, 255, 0, 255);
    for (int leave = 0; leave < 2; ++leave) {
        SCOPED_TRACE(leave ? "leaving" : "third press");
        // The counters run on through both rounds, so each check compares with a value taken at
        // its start.
        const int presses = editor->sourcePresses;
        ui->injectMouseDown(at);
        ui->injectMouseUp(at);
        ui->injectMouseDown(at, gui::cDoubleClick);
        ui->injectMouseUp(at, gui::cDoubleClick);
        EXPECT_EQ(presses + 2, editor->sourcePresses);
        EXPECT_EQ(ModulationSourceButton::cConnectionsView, button->getMode());
        EXPECT_EQ(ModulationDragStage::cShowingConnections, stage->getMode());
        ui->advanceTime(2 * doubleClick()); // no timer ends this view
        EXPECT_TRUE(viewShown());
        // Valid slots are drawn, the bypassed one is not; the wet knob's end gets its dot.
        EXPECT_EQ(dot, pixel(ModulationTestEditor::slotSource(2)));
        EXPECT_EQ(dot, pixel(ModulationTestEditor::slotTarget(5)));
        // Slot 2 is the one connected to the wet level, so its line has one end at the slot and
        // the other on this knob.
        EXPECT_EQ(dot, pixel(centreOf(editor->wetKnob)));
        EXPECT_NE(dot, pixel(ModulationTestEditor::slotSource(6)));
        // Nor is the loop onto the icon's own rate.
        EXPECT_NE(dot, pixel(ModulationTestEditor::slotSource(3)));
        EXPECT_NE(dot, pixel(centreOf(editor->lfo1RateKnob)));
        EXPECT_NE(dot, pixel(centreOf(editor->getSourceButtons()[1])));
        // Taken only now, because the quick click at the start of the double-click opened a view
        // of its own.
        const int ends = editor->viewEnds;
        if (leave) {
            ui->hoverTo(gui::Point(600, 200));
        } else {
            ui->injectMouseDown(at);
            ui->injectMouseUp(at);
        }
        // The third press only closes the view. It is not reported to the editor, so the count
        // stays at two for the round.
        EXPECT_EQ(presses + 2, editor->sourcePresses);
        EXPECT_EQ(ends + 1, editor->viewEnds);
        EXPECT_FALSE(viewShown());
        EXPECT_EQ(ModulationSourceButton::cIdle, button->getMode());
        EXPECT_EQ(editor->sourceContainer, button->parent.get());
        EXPECT_NE(dot, pixel(ModulationTestEditor::slotSource(2)));
        ui->advanceTime(doubleClick() + 1);
    }
    EXPECT_TRUE(editor->connections.empty());
}

TEST_F(SourceButtonTest, EveryPressHidesTheWelcomeHint) {
    for (gui::ShiftState shift : {0, gui::cDoubleClick}) {
        editor->showWelcomeHint();
        // Without this the check after the press could pass although no hint had been up.
        ASSERT_FALSE(ui->hintsEnabled);
        ui->injectMouseDown(at, shift);
        EXPECT_TRUE(ui->hintsEnabled);
        ui->injectMouseUp(at, shift);
        // Leaving the icon ends both kinds of view, including the connections view, which has no
        // timeout.
        ui->hoverTo(gui::Point(600, 200));
        ui->advanceTime(doubleClick());
    }
}

// Slot 9 stands for any slot: one connection from the source is enough for the mark, and clearing
// it takes the mark away. The mark is read at (4, 4) inside the icon.
TEST_F(SourceButtonTest, TheInUseMarkFollowsTheSlotsAtTheNextUpdate) {
    const gui::Point mark = button->getGlobalPosition() + gui::Point(4, 4);
    const gui::Color red(255, 0, 0, 255);
    EXPECT_NE(red, pixel(mark));
    slots().makeConnection(9, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetWetLevel);
    ui->advanceTime(50);
    EXPECT_EQ(red, pixel(mark));
    // The neighbouring icon belongs to another source and must stay unmarked.
    EXPECT_NE(red, pixel(editor->getSourceButtons()[1]->getGlobalPosition() + gui::Point(4, 4)));
    slots().clearSlot(9);
    ui->advanceTime(50);
    EXPECT_NE(red, pixel(mark));
    // A style without an on overlay marks nothing.
    slots().makeConnection(9, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetWetLevel);
    // The slot is still connected here, so only the empty overlay keeps the mark from being drawn.
    editor->getSourceButtonStyle()->overlayOn->resize(0, 0);
    ui->advanceTime(50);
    EXPECT_NE(red, pixel(mark));
}

// The position is a centre: the icon's corner plus 12, half its width of 24. A source that has no
// icon gives (0, 0).
TEST_F(SourceButtonTest, TheButtonPositionIsTheIconsWindowCentreOrZeroWithoutIcon) {
    EXPECT_EQ(
        gui::Point(ModulationTestEditor::sourceX(1) + 12, ModulationTestEditor::cSourceY + 12),
        editor->getSourceButtonPos(DuskvalePlugin::cSourceLFO2));
    EXPECT_EQ(gui::Point(0, 0), editor->getSourceButtonPos(DuskvalePlugin::cSourceVelocity));
    EXPECT_EQ(128, button->mouseOpacityThreshold.get());
    EXPECT_EQ(std::string("The Source Icon represents the modulation source. You can grab it, drag "
                          "it and drop it onto any modulation target knob in the interface!\n\n"
                          "The moment you click on the source icon, the interface dims and the "
                          "knobs of all modulatable parameters are highlighted.\n\n"
                          "When you start dragging the icon, lines will appear, that show you "
                          "which slot will be used for the future modulation connection."),
              button->hint.get());
}

} // namespace
} // namespace editor_test
