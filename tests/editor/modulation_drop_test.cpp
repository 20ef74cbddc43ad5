// Dragging a source icon onto a target knob of the product engine: the slot it writes, what the
// host and the adapter hear, the drops that change nothing, and loops.

#include "editor/support/ModulationEditorFixture.h"

#include "editor/ModulationDragStage.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "gui/Bitmap.h"
#include "gui/Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace editor_test {
namespace {

const gui::Color cDotColor(255, 255, 0, 255);
const gui::Color cInUseColor(255, 0, 0, 255);

gui::Point icon(int source) {
    return gui::Point(ModulationTestEditor::sourceX(source) + 12,
                      ModulationTestEditor::cSourceY + 12);
}

class DropTest : public ModulationEditorTest {
protected:
    // The window's picture ignores alpha.
    gui::Color pixel(const gui::Point& p) {
        gui::Color c = ui->render()->getPixel(p);
        c.a = 255;
        return c;
    }
    // Every knob's parent and window place.
    std::vector<std::pair<gui::Control*, gui::Point>> knobPlaces() const {
        std::vector<std::pair<gui::Control*, gui::Point>> places;
        for (const ModulationTargetLayer::Target& t : editor->getTargetLayer()->getTargets())
            places.emplace_back(t.knob->parent.get(), t.knob->getGlobalPosition());
        return places;
    }
    // Slot s: source, target, level, bypassed, inverted.
    std::string slotText(int s) const {
        ModulationMatrix::Controller& c = slots();
        return std::to_string(c.getSlotSource(s)) + " " + std::to_string(c.getSlotTarget(s)) + " " +
               std::to_string(c.getSlotLevel(s)) + " " + std::to_string(c.getSlotBypassed(s)) +
               " " + std::to_string(c.getSlotInverted(s));
    }
};

TEST_F(DropTest, ASourceDroppedOnAKnobConnectsInTheChosenSlotInOneGroupedChange) {
    openEditor();
    slots().makeConnection(0, DuskvalePlugin::cSourceLFO2, DuskvalePlugin::cTargetWetLevel);
    slots().setSlotInverted(1, true); // written over by the connection
    ui->advanceTime(50);
    adapter.changes.clear();
    const gui::Point mark = icon(0) - gui::Point(8, 8); // the in-use mark's centre
    EXPECT_NE(cInUseColor, pixel(mark));

    dragTo(icon(0), centreOf(editor->innerKnob));

    EXPECT_EQ("0 1 0.500000 0 0", slotText(1));
    EXPECT_EQ(std::vector<int>{-1}, adapter.changes);
    EXPECT_TRUE(host.calls.empty());
    ASSERT_EQ(1u, editor->connections.size());
    EXPECT_EQ(1, editor->connections[0].slot);
    EXPECT_TRUE(ui->getMessages().empty());

    // The lines to the new slot stay for 800 ms; the icon shows its mark after the update.
    ModulationDragStage* stage = editor->getDragStage();
    ui->advanceTime(50);
    EXPECT_EQ(cInUseColor, pixel(mark));
    EXPECT_TRUE(stage->visible.get());
    EXPECT_EQ(cDotColor, pixel(ModulationTestEditor::slotSource(1)));
    EXPECT_EQ(cDotColor, pixel(ModulationTestEditor::slotTarget(1)));
    EXPECT_FALSE(editor->getTargetLayer()->visible.get());
    ui->advanceTime(749);
    EXPECT_TRUE(stage->visible.get());
    ui->advanceTime(1);
    EXPECT_FALSE(stage->visible.get());
    EXPECT_NE(cDotColor, pixel(ModulationTestEditor::slotSource(1)));
    EXPECT_EQ(editor->sourceContainer, editor->getSourceButtons()[0]->parent.get());
}

// The dimming is gone before the connection is made, and the drop display follows the slot to
// where the editor shows it afterwards.
TEST_F(DropTest, TheDropShowsTheSlotWhereTheEditorDrawsItAfterConnecting) {
    openEditor();
    editor->shiftOnConnect = gui::Point(0, 100);
    dragTo(icon(0), centreOf(editor->wetKnob));
    ASSERT_EQ(1u, editor->connections.size());
    EXPECT_FALSE(editor->connections[0].layerShown);
    EXPECT_EQ(editor->wetKnob->parent.get(), editor->knobContainer);
    const gui::Point moved(0, 100);
    EXPECT_EQ(cDotColor, pixel(ModulationTestEditor::slotSource(0) + moved));
    EXPECT_EQ(cDotColor, pixel(ModulationTestEditor::slotTarget(0) + moved));
    EXPECT_NE(cDotColor, pixel(ModulationTestEditor::slotSource(0)));
    EXPECT_NE(cDotColor, pixel(ModulationTestEditor::slotTarget(0)));
}

TEST_F(DropTest, ADropOutsideEveryKnobOrOnItsTranslucentEdgeChangesNothing) {
    openEditor();
    slots().makeConnection(3, DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetDryLevel);
    ui->advanceTime(50);
    const gui::Point rate = centreOf(editor->lfo1RateKnob);
    struct Case {
        const char* name;
        gui::Point drop;
    } cases[] = {
        {"background", gui::Point(600, 200)},
        {"alpha 128 rim", rate + gui::Point(18, 0)},
        {"transparent corner", editor->lfo1RateKnob->getGlobalPosition() + gui::Point(1, 1)},
        {"inside the ring's hole beside the inner knob",
         centreOf(editor->ringKnob) + gui::Point(0, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> before = values();
        const auto places = knobPlaces();
        adapter.changes.clear();
        host.calls.clear();
        dragTo(icon(1), c.drop);
        EXPECT_EQ(before, values());
        EXPECT_TRUE(adapter.changes.empty());
        EXPECT_TRUE(host.calls.empty());
        EXPECT_TRUE(ui->getMessages().empty());
        EXPECT_FALSE(editor->getTargetLayer()->visible.get());
        EXPECT_FALSE(editor->getDragStage()->visible.get());
        EXPECT_EQ(places, knobPlaces());
        EXPECT_EQ(editor->sourceContainer, editor->getSourceButtons()[1]->parent.get());
    }
    // The same drag ending on the opaque part connects.
    dragTo(icon(1), rate + gui::Point(16, 0));
    EXPECT_EQ(DuskvalePlugin::cTargetLFO1Freq, slots().getSlotTarget(0));
}

TEST_F(DropTest, WithoutAFreeSlotTheDropShowsTheMessageAndChangesNothing) {
    openEditor();
    for (int s = 0; s < slots().getNumSlots(); ++s)
        slots().makeConnection(s, DuskvalePlugin::cSourceModWheel, DuskvalePlugin::cTargetWetLevel);
    ui->advanceTime(50);
    const gui::Point drops[] = {centreOf(editor->wetKnob), gui::Point(600, 200),
                                centreOf(editor->levelKnobs[0])};
    size_t shown = 0;
    for (const gui::Point& drop : drops) {
        const std::vector<float> before = values();
        adapter.changes.clear();
        dragTo(icon(2), drop);
        ASSERT_EQ(++shown, ui->getMessages().size());
        EXPECT_EQ("No free slots are available. Clear one or more slots and try again.",
                  ui->getMessages().back());
        EXPECT_EQ(before, values());
        EXPECT_TRUE(adapter.changes.empty());
        EXPECT_TRUE(host.calls.empty());
        EXPECT_FALSE(editor->getTargetLayer()->visible.get());
        EXPECT_FALSE(editor->getDragStage()->visible.get());
        EXPECT_TRUE(editor->connections.empty());
    }
}

// The message comes once the view has ended: the editor is no longer dimmed and the icon is
// back in its place while the user reads it.
TEST_F(DropTest, TheNoFreeSlotMessageComesAfterTheViewEnded) {
    struct Watcher : gui::OffscreenInterface {
        Watcher() : gui::OffscreenInterface(gui::Rect(0, 0, 640, 513)) {}
        void showMessageBox(const std::string& text) override {
            shown.push_back(text);
            layerShown = editor->getTargetLayer()->visible.get();
            stageShown = editor->getDragStage()->visible.get();
            iconParent = editor->getSourceButtons()[0]->parent.get();
        }
        ModulationMatrixPluginInterface* editor = nullptr;
        std::vector<std::string> shown;
        bool layerShown = true;
        bool stageShown = true;
        gui::Control* iconParent = nullptr;
    };
    auto* watcher = new Watcher;
    openEditor(watcher);
    watcher->editor = editor.get();
    for (int s = 0; s < slots().getNumSlots(); ++s)
        slots().makeConnection(s, DuskvalePlugin::cSourceModWheel, DuskvalePlugin::cTargetWetLevel);
    ui->advanceTime(50);
    dragTo(icon(0), centreOf(editor->wetKnob));
    ASSERT_EQ(1u, watcher->shown.size());
    EXPECT_FALSE(watcher->layerShown);
    EXPECT_FALSE(watcher->stageShown);
    EXPECT_EQ(editor->sourceContainer, watcher->iconParent);
}

TEST_F(DropTest, ALoopIsWrittenButNeverRuns) {
    openEditor();
    // LFO 1 moves the left delay time, so its rate is audible.
    slots().makeConnection(1, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetDelayTimeLeft);
    slots().setSlotLevel(1, 1.0f);
    ui->advanceTime(50);
    const std::vector<float> before = values();

    dragTo(icon(0), centreOf(editor->lfo1RateKnob));

    ASSERT_EQ(DuskvalePlugin::cSourceLFO1, slots().getSlotSource(0));
    ASSERT_EQ(DuskvalePlugin::cTargetLFO1Freq, slots().getSlotTarget(0));
    EXPECT_FALSE(slots().isSlotValid(0));
    constexpr int cFrames = 44100;
    const std::vector<float> without = renderFromState(before, cFrames);
    EXPECT_EQ(without, renderFromState(values(), cFrames));
    // The same slot from LFO 2 does run, and is heard.
    std::vector<float> lfo2 = values();
    lfo2[size_t(engine->slotParameters.at(0)->source.getIndex())] =
        float(DuskvalePlugin::cSourceLFO2 + 1);
    EXPECT_NE(without, renderFromState(lfo2, cFrames));
}

TEST_F(DropTest, ASourceDroppedOnASlotLevelKnobModulatesThatSlotsLevel) {
    openEditor();
    for (int s = 0; s < 3; ++s)
        slots().makeConnection(s, DuskvalePlugin::cSourceLFO2, DuskvalePlugin::cTargetWetLevel);
    ui->advanceTime(50);

    dragTo(icon(0), centreOf(editor->levelKnobs[2]));
    EXPECT_EQ(DuskvalePlugin::cSourceLFO1, slots().getSlotSource(3));
    EXPECT_EQ(DuskvalePlugin::cFirstSlotLevelTarget + 2, slots().getSlotTarget(3));
    EXPECT_TRUE(slots().isSlotValid(3));
    ui->advanceTime(1000);
    host.calls.clear();

    // Moves of up to 2 pixels leave the value; the third pixel turns the knob through the host.
    ModulationTargetKnob* knob = editor->levelKnobs[2];
    AbstractPluginParameter& level = engine->slotParameters.at(2)->level;
    const std::string index = std::to_string(level.getIndex());
    const float value = level.getValue();
    const gui::Point centre = centreOf(knob);
    ui->injectMouseDown(centre);
    ui->injectMouseDrag(centre + gui::Point(0, -1));
    ui->injectMouseDrag(centre + gui::Point(-2, -2));
    EXPECT_EQ(value, level.getValue());
    EXPECT_EQ(std::vector<std::string>{"start " + index}, host.calls);
    ui->injectMouseDrag(centre + gui::Point(0, -3));
    ui->injectMouseDrag(centre + gui::Point(0, -9));
    ui->injectMouseUp(centre + gui::Point(0, -9));
    EXPECT_GT(level.getValue(), value);
    ASSERT_GE(host.calls.size(), 3u);
    EXPECT_EQ("set " + index, host.calls[1].substr(0, 4 + index.size()));
    EXPECT_EQ("end " + index, host.calls.back());

    // Held for a double-click interval, the knob turns at a move of 2 pixels.
    ui->advanceTime(1000);
    const float held = level.getValue();
    ui->injectMouseDown(centre);
    ui->advanceTime(doubleClick());
    ui->injectMouseDrag(centre + gui::Point(0, -2));
    ui->injectMouseUp(centre + gui::Point(0, -2));
    EXPECT_GT(level.getValue(), held);

    // A double-click shows the knob's connections and leaves its value.
    ui->advanceTime(1000);
    const float turned = level.getValue();
    ui->injectMouseDown(centre);
    ui->injectMouseUp(centre);
    ui->injectMouseDown(centre, gui::cDoubleClick);
    ui->injectMouseUp(centre, gui::cDoubleClick);
    EXPECT_TRUE(knob->isShowingConnections());
    EXPECT_EQ(ModulationDragStage::cShowingConnections, editor->getDragStage()->getMode());
    EXPECT_EQ(cDotColor, pixel(ModulationTestEditor::slotSource(3)));
    EXPECT_EQ(turned, level.getValue());
    ui->hoverTo(gui::Point(600, 200));
    EXPECT_FALSE(knob->isShowingConnections());
    EXPECT_FALSE(editor->getDragStage()->visible.get());
    EXPECT_EQ(editor->strip, knob->parent.get());
}

// After a press the knob holds still while the pointer stays within 2 pixels of the press on
// both axes, so that a double-click leaves the value alone; a move beyond turns it at once.
TEST_F(DropTest, APressedTargetKnobHoldsStillWithinTwoPixels) {
    openEditor();
    AbstractPluginParameter& wet = engine->wetLevel;
    const gui::Point centre = centreOf(editor->wetKnob);
    struct Case {
        std::vector<gui::Point> moves;
        bool turns;
    };
    const Case cases[] = {
        {{{0, 2}}, false},        {{{2, -2}, {-2, 2}, {0, 1}}, false}, {{{0, 3}}, true},
        {{{3, 0}, {3, 2}}, true}, {{{-3, 0}, {-3, 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.moves.back().x << ", " << c.moves.back().y);
        const float value = wet.getValue();
        ui->injectMouseDown(centre);
        for (const gui::Point& m : c.moves)
            ui->injectMouseDrag(centre + m);
        ui->injectMouseUp(centre + c.moves.back());
        EXPECT_EQ(c.turns, wet.getValue() != value);
        ui->advanceTime(doubleClick());
    }
}

// A press on a knob that shows its connections starts no hold of its own and keeps the view.
TEST_F(DropTest, APressOnAKnobShowingItsConnectionsStartsNothingMore) {
    openEditor();
    slots().makeConnection(4, DuskvalePlugin::cSourceLFO2, DuskvalePlugin::cTargetWetLevel);
    ui->advanceTime(50);
    ModulationTargetKnob* knob = editor->wetKnob;
    const gui::Point centre = centreOf(knob);
    ui->injectMouseDown(centre);
    ui->injectMouseUp(centre);
    ui->injectMouseDown(centre, gui::cDoubleClick);
    ui->injectMouseUp(centre, gui::cDoubleClick);
    ASSERT_TRUE(knob->isShowingConnections());
    for (gui::ShiftState shift : {gui::ShiftState(0), gui::cDoubleClick}) {
        ui->injectMouseDown(centre, shift);
        EXPECT_FALSE(knob->getTimer()->enabled.get()) << shift;
        ui->injectMouseUp(centre, shift);
        EXPECT_TRUE(knob->isShowingConnections()) << shift;
        EXPECT_TRUE(editor->getDragStage()->visible.get()) << shift;
    }
}

// Each plain press holds the knob still for a whole interval of its own, even when an earlier
// press's interval ends in the middle of it.
TEST_F(DropTest, EveryPressOnATargetKnobHoldsItForAFullInterval) {
    openEditor();
    AbstractPluginParameter& wet = engine->wetLevel;
    const float value = wet.getValue();
    const gui::Point centre = centreOf(editor->wetKnob);
    ui->injectMouseDown(centre);
    ui->injectMouseUp(centre);
    ui->advanceTime(doubleClick() - 100);
    ui->injectMouseDown(centre);
    ui->advanceTime(doubleClick() - 50);
    ui->injectMouseDrag(centre + gui::Point(0, 2));
    EXPECT_EQ(value, wet.getValue());
    ui->advanceTime(50);
    ui->injectMouseDrag(centre + gui::Point(0, 4));
    ui->injectMouseUp(centre + gui::Point(0, 4));
    EXPECT_LT(wet.getValue(), value); // at its maximum, so turned down
}

} // namespace
} // namespace editor_test
