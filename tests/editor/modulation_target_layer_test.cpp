// The registry of drop targets: where lines end on stacked knobs, binding and unbinding through
// setControl, and the knobs' round trip over the dimming.

#include "editor/support/ModulationEditorFixture.h"

#include "editor/ModulationDragStage.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "gui/Bitmap.h"
#include "gui/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace editor_test {
namespace {

// Checks the layer's list of knobs that can take a drop: the point on each knob where a line ends,
// the link between a parameter and its knob, and the knobs' move onto the layer for a view and
// back. Registering a knob can also shift the line end of a knob that encloses it, so the order of
// registration matters. Most tests read the list directly and open a view by pressing a source
// icon.
class TargetLayerTest : public ModulationEditorTest {
protected:
    void SetUp() override {
        openEditor();
        layer = editor->getTargetLayer();
    }
    // Looks the knob up by pointer and returns its line end relative to the knob's own corner. The
    // result (-1, -1) means the knob is not registered, which no expected line end can be mistaken
    // for.
    gui::Point connectionPoint(gui::Knob* knob) const {
        for (const ModulationTargetLayer::Target& t : layer->getTargets())
            if (t.knob == knob)
                return t.connectionPoint;
        return gui::Point(-1, -1);
    }
    ModulationTargetLayer* layer = nullptr;
};

TEST_F(TargetLayerTest, AnInnerKnobMovesTheRingsLineEndBelowItself) {
    // (60 + 30) / 4 - 1 = 21 pixels below the common centre.
    EXPECT_EQ(gui::Point(30, 51), connectionPoint(editor->ringKnob));
    // A knob with nothing inside it keeps its centre: 15 for the 30-pixel knob, 20 for a 40-pixel
    // one.
    EXPECT_EQ(gui::Point(15, 15), connectionPoint(editor->innerKnob));
    EXPECT_EQ(gui::Point(20, 20), connectionPoint(editor->lfo1RateKnob));
    // In the container's coordinates while resting, in the window's while lifted.
    EXPECT_EQ(gui::Point(20 + 30, 20 + 51), editor->getDragTargetPos(0));
    // The press lifts the knobs onto the layer, which covers the window. The ring's corner then
    // reads (30, 80) instead of (20, 20), while its line end within the knob stays (30, 51).
    ui->injectMouseDown(centreOf(editor->getSourceButtons()[0]));
    EXPECT_EQ(gui::Point(30 + 30, 80 + 51), editor->getDragTargetPos(0));
    EXPECT_EQ(centreOf(editor->innerKnob), editor->getDragTargetPos(1));
    // No knob is registered for this target, and (0, 0) is the answer for that.
    EXPECT_EQ(gui::Point(0, 0), editor->getDragTargetPos(DuskvalePlugin::cTargetAttack));
    ui->injectMouseUp(centreOf(editor->getSourceButtons()[0]));
}

TEST_F(TargetLayerTest, AKnobOfIdenticalBoundsOrAnotherContainerMovesNoLineEnd) {
    // The active container becomes the parent of the knobs created next, so it has to be switched
    // before each one.
    editor->setActiveContainer(editor->knobContainer);
    ModulationTargetKnob* twin = editor->createTargetKnob(250, 90, editor->discStyle);
    editor->setActiveContainer(editor->strip);
    ModulationTargetKnob* inStrip = editor->createTargetKnob(290, 420, editor->discStyle);
    layer->registerTarget(DuskvalePlugin::cTargetWetPan, twin);
    layer->registerTarget(DuskvalePlugin::cTargetDryPan, inStrip);
    // Equal bounds do not count as enclosing, so neither of the two knobs gives up its centre.
    EXPECT_EQ(gui::Point(20, 20), connectionPoint(editor->wetKnob));
    EXPECT_EQ(gui::Point(20, 20), connectionPoint(twin));
    EXPECT_EQ(gui::Point(20, 20), connectionPoint(editor->levelKnobs[7]));
    EXPECT_EQ(DuskvalePlugin::cTargetWetPan, layer->getTargetIndex(twin));
    EXPECT_EQ(-1, layer->getTargetIndex(nullptr));
}

// Knobs of a fresh container, registered in order: the scan passes siblings that do not hold
// the new knob, and stops at the nearest one that does.
TEST_F(TargetLayerTest, OnlyTheNearestEnclosingKnobMovesItsLineEnd) {
    // A container of its own keeps the editor's other knobs out of the comparison, so only these
    // six can affect each other.
    gui::Control* box = editor->createContainer(0, 0, 400, 100);
    editor->setActiveContainer(box);
    ModulationTargetKnob* ring = editor->createTargetKnob(0, 0, editor->ringStyle);
    ModulationTargetKnob* beside = editor->createTargetKnob(100, 0, editor->discStyle);
    ModulationTargetKnob* inner = editor->createTargetKnob(15, 15, editor->innerStyle);
    ModulationTargetKnob* outer = editor->createTargetKnob(200, 0, editor->ringStyle);
    ModulationTargetKnob* middle = editor->createTargetKnob(205, 5, editor->discStyle);
    ModulationTargetKnob* core = editor->createTargetKnob(210, 10, editor->innerStyle);
    editor->setActiveContainer(nullptr);
    // Enclosing knobs come before the ones inside them. All six share one target index, which
    // works because each entry is found by its knob.
    for (gui::Knob* knob : {static_cast<gui::Knob*>(ring), static_cast<gui::Knob*>(beside),
                            static_cast<gui::Knob*>(inner), static_cast<gui::Knob*>(outer),
                            static_cast<gui::Knob*>(middle), static_cast<gui::Knob*>(core)})
        layer->registerTarget(DuskvalePlugin::cTargetWetPan, knob);
    // 90 / 4 is 22 in whole numbers, less 1 is 21, so the end lies at 51. The knob beside was
    // registered between ring and inner and is passed over.
    EXPECT_EQ(gui::Point(30, 30 + (60 + 30) / 4 - 1), connectionPoint(ring));
    EXPECT_EQ(gui::Point(20, 20), connectionPoint(beside));
    EXPECT_EQ(gui::Point(15, 15), connectionPoint(inner));
    // Only middle moves this end: 100 / 4 - 1 is 24, giving 54. Had core, which also lies inside,
    // moved it as well, the value would be 51.
    EXPECT_EQ(gui::Point(30, 30 + (60 + 40) / 4 - 1), connectionPoint(outer));
    // 70 / 4 is 17, less 1 is 16, so the end lies at 36. Core's nearest enclosing knob is this
    // one.
    EXPECT_EQ(gui::Point(20, 20 + (40 + 30) / 4 - 1), connectionPoint(middle));
    EXPECT_EQ(gui::Point(15, 15), connectionPoint(core));
}

// A knob registered while the others are lifted is measured against them in its container, as
// it would be at rest.
TEST_F(TargetLayerTest, AKnobRegisteredDuringAViewMovesTheEnclosingLineEndAsAtRest) {
    gui::Knob* last = editor->levelKnobs[7];
    // An offset of 5 centres the 30-pixel knob on the 40-pixel one. The place is given in window
    // coordinates and serves again at the end to check the return.
    const gui::Point at = last->getGlobalPosition() + gui::Point(5, 5);
    editor->setActiveContainer(editor->strip);
    ModulationTargetKnob* onLast = editor->createTargetKnob(at.x, at.y, editor->innerStyle);
    editor->setActiveContainer(nullptr);
    const gui::Point icon = centreOf(editor->getSourceButtons()[0]);
    ui->injectMouseDown(icon);
    // The case is only tested if the enclosing knob has really left the strip before the new one
    // is registered.
    ASSERT_EQ(layer, last->parent.get());
    layer->registerTarget(DuskvalePlugin::cTargetWetPan, onLast);
    // Registering during a view lifts the new knob at once, so it lies above the dimming like the
    // others.
    EXPECT_EQ(layer, onLast->parent.get());
    EXPECT_EQ(gui::Point(20, 20 + (40 + 30) / 4 - 1), connectionPoint(last));
    EXPECT_EQ(gui::Point(15, 15), connectionPoint(onLast));
    ui->injectMouseUp(icon);
    // The press was a quick click, so the knobs go home only when the interval has run out.
    ui->advanceTime(doubleClick());
    EXPECT_EQ(editor->strip, onLast->parent.get());
    EXPECT_EQ(at, onLast->getGlobalPosition());
}

// During a drag the knob under the pointer, and only it, shows its active look; the drop takes
// it off again.
TEST_F(TargetLayerTest, TheKnobUnderTheDragIsHighlighted) {
    // Collects every registered knob that looks active. Comparing the whole list shows that the
    // expected knob is lit and that no other one is.
    auto highlighted = [this] {
        std::vector<gui::Knob*> on;
        for (const ModulationTargetLayer::Target& t : layer->getTargets())
            if (t.knob->active.get())
                on.push_back(t.knob);
        return on;
    };
    const gui::Point icon = centreOf(editor->getSourceButtons()[1]);
    const gui::Point wet = centreOf(editor->wetKnob);
    const gui::Point rate = centreOf(editor->lfo1RateKnob);
    ui->injectMouseDown(icon);
    // Five pixels are enough to start the drag but do not yet reach a knob.
    ui->injectMouseDrag(icon + gui::Point(5, 5));
    EXPECT_TRUE(highlighted().empty());
    ui->injectMouseDrag(wet);
    EXPECT_EQ(std::vector<gui::Knob*>{editor->wetKnob}, highlighted());
    EXPECT_EQ(DuskvalePlugin::cTargetWetLevel, layer->getSelectedTargetIndex());
    ui->injectMouseDrag(rate);
    EXPECT_EQ(std::vector<gui::Knob*>{editor->lfo1RateKnob}, highlighted());
    // The point is still inside the knob's square, 18 of 20 pixels from the centre, but alpha 128
    // is not opaque enough to count as a hit. Both the highlight and the selection are dropped.
    ui->injectMouseDrag(rate + gui::Point(18, 0)); // the rim of alpha 128
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(-1, layer->getSelectedTargetIndex());
    // The ring lies under this point too; only the upper knob may light up.
    ui->injectMouseDrag(centreOf(editor->innerKnob));
    EXPECT_EQ(std::vector<gui::Knob*>{editor->innerKnob}, highlighted());
    // The drop goes to the knob selected at that moment, so the pointer returns to a valid one
    // first.
    ui->injectMouseDrag(wet);
    ui->injectMouseUp(wet);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(DuskvalePlugin::cTargetWetLevel, slots().getSlotTarget(0));
}

// One call keeps two records in step: the parameter's control in the editor and the knob's entry
// in the layer. The null knob must clear both, or a drop could still reach a knob that no longer
// shows the parameter.
TEST_F(TargetLayerTest, SetControlBindsAndRegistersAndANullKnobUndoesBoth) {
    AbstractPluginParameter& wet = engine->wetLevel;
    EXPECT_EQ(editor->wetKnob, dynamic_cast<gui::Knob*>(editor->getControl(wet)));
    EXPECT_EQ(DuskvalePlugin::cTargetWetLevel, layer->getTargetIndex(editor->wetKnob));
    EXPECT_EQ(128, editor->wetKnob->mouseOpacityThreshold.get());
    EXPECT_TRUE(editor->wetKnob->onMouseEnter.isSet());

    // Exactly one entry may go; the other targets keep theirs.
    const size_t count = layer->getTargets().size();
    editor->setControl(wet, DuskvalePlugin::cTargetWetLevel, nullptr);
    EXPECT_EQ(nullptr, editor->getControl(wet));
    EXPECT_EQ(-1, layer->getTargetIndex(editor->wetKnob));
    EXPECT_EQ(count - 1, layer->getTargets().size());
    EXPECT_EQ(gui::Point(0, 0), editor->getDragTargetPos(DuskvalePlugin::cTargetWetLevel));

    // No longer a drop target: a drop there connects nothing.
    dragTo(centreOf(editor->getSourceButtons()[0]), centreOf(editor->wetKnob));
    // Slot 0 is the first one a drag would fill, so a source of -1 there shows that nothing was
    // connected.
    EXPECT_EQ(-1, slots().getSlotSource(0));
}

TEST_F(TargetLayerTest, EveryKnobReturnsToItsContainerAtItsWindowPlace) {
    // Holds parent and window position from before the view. It also keeps the wet knob, which
    // leaves the layer's list during the test and could not be checked through that list
    // afterwards.
    std::map<gui::Knob*, std::pair<gui::Control*, gui::Point>> before;
    for (const ModulationTargetLayer::Target& t : layer->getTargets())
        before[t.knob] = {t.knob->parent.get(), t.knob->getGlobalPosition()};
    const gui::Point icon = centreOf(editor->getSourceButtons()[2]);
    ui->injectMouseDown(icon);
    for (const ModulationTargetLayer::Target& t : layer->getTargets()) {
        EXPECT_EQ(layer, t.knob->parent.get());
        // The parent is now the layer, so the knob's own coordinates had to be converted for it to
        // stay in place.
        EXPECT_EQ(before[t.knob].second, t.knob->getGlobalPosition());
    }
    // A knob given up during the view goes home at once.
    editor->setControl(engine->wetLevel, DuskvalePlugin::cTargetWetLevel, nullptr);
    // Checked while the view is still open: the knob must not wait for the restore, since the
    // layer no longer lists it.
    EXPECT_EQ(editor->knobContainer, editor->wetKnob->parent.get());
    EXPECT_EQ(before[editor->wetKnob].second, editor->wetKnob->getGlobalPosition());
    ui->injectMouseUp(icon);
    ui->advanceTime(doubleClick());
    // The end of the view has already restored the knobs. Another call must not convert their
    // coordinates again.
    layer->restore(); // a second restore moves nothing
    for (const auto& [knob, place] : before) {
        EXPECT_EQ(place.first, knob->parent.get());
        EXPECT_EQ(place.second, knob->getGlobalPosition());
    }
}

TEST_F(TargetLayerTest, TheOverlaysLieOnTopAndTheBaseHooksAnswerTheWholeMatrix) {
    const std::vector<gui::Control*>& top = ui->getWindow()->getChildren();
    // The checks below count back from the end of the list, and an unsigned size under 2 would
    // wrap around.
    ASSERT_GE(top.size(), 3u);
    // The layer is second from the top and the stage last, so lines and the dragged icon are drawn
    // over the lifted knobs.
    EXPECT_EQ(layer, top[top.size() - 2]);
    // The product's order stage, a child of the window before initialize, lies below both.
    EXPECT_NE(top.end(), std::find(top.begin(), top.end() - 2, editor->orderStage));
    EXPECT_EQ(editor->getDragStage(), top.back());
    for (gui::Control* overlay :
         {static_cast<gui::Control*>(layer), static_cast<gui::Control*>(editor->getDragStage()),
          static_cast<gui::Control*>(editor->orderStage)})
        EXPECT_EQ(gui::Rect(0, 0, 640, 513), overlay->bounds.get());
    // Made in this order: the source style, the layer, the stage.
    const std::vector<gui::Component*>& made = ui->getComponents();
    // The position in the list of components stands for the order in which they were made.
    auto rank = [&made](const gui::Component* c) {
        return std::find(made.begin(), made.end(), c) - made.begin();
    };
    EXPECT_LT(rank(editor->getSourceButtonStyle()), rank(layer));
    EXPECT_LT(rank(layer), rank(editor->getDragStage()));

    int first = -1;
    int last = -1;
    // The qualified name calls the base version even if the editor overrides it. Both values start
    // at -1, so the result must have been written by the call; the range includes both ends, 24
    // slots in all.
    editor->ModulationMatrixPluginInterface::getPreferredSlotRange(first, last);
    EXPECT_EQ(0, first);
    EXPECT_EQ(23, last);
    EXPECT_EQ(
        editor->getTargetLayer()->getDragTargetPos(DuskvalePlugin::cTargetWetLevel),
        editor->ModulationMatrixPluginInterface::getDragTargetPos(DuskvalePlugin::cTargetWetLevel));
}

TEST_F(TargetLayerTest, FreshOverlaysStartEmptyAndHidden) {
    // Built directly instead of taken from the editor, so it shows the state before any knob is
    // registered.
    auto* fresh = new ModulationTargetLayer(editor.get());
    EXPECT_TRUE(fresh->getTargets().empty());
    EXPECT_EQ(-1, fresh->getSelectedTargetIndex());
    EXPECT_FALSE(fresh->visible.get());
    auto* stage = new ModulationDragStage(editor.get(), fresh);
    EXPECT_EQ(gui::Color(255, 255, 255, 255), stage->lineColor.get());
    EXPECT_EQ(3, stage->lineWidth.get());
    EXPECT_EQ(ModulationDragStage::cIdle, stage->getMode());
    EXPECT_EQ(-1, stage->getSlot());
    // The dot has no size yet, so there is nothing to draw at a line's end until a bitmap is
    // provided.
    EXPECT_EQ(0, stage->getDotBitmap()->getWidth());
    EXPECT_EQ(800, stage->getTimer()->interval.get());
    // The interval is set from the start, but the timer must not run before a gesture needs it.
    EXPECT_FALSE(stage->getTimer()->enabled.get());
    EXPECT_FALSE(stage->visible.get());
    EXPECT_EQ(240, stage->mouseOpacityThreshold.get());
    EXPECT_EQ(gui::Rect(0, 0, 640, 513), stage->bounds.get());
    EXPECT_EQ(gui::Rect(0, 0, 640, 513), fresh->bounds.get());
}

// The value tooltip of a target knob reaches an editor that overrides it.
TEST_F(TargetLayerTest, EnteringAndLeavingATargetKnobCallTheEditorsHooks) {
    // Starts away from the knob so that the next move is a real entry. The counters then show one
    // call for each crossing.
    ui->hoverTo(gui::Point(600, 200));
    ui->hoverTo(centreOf(editor->wetKnob));
    EXPECT_EQ(1, editor->knobEnters);
    EXPECT_EQ(0, editor->knobLeaves);
    ui->hoverTo(gui::Point(600, 200));
    EXPECT_EQ(1, editor->knobLeaves);
}

} // namespace
} // namespace editor_test
