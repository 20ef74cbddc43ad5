// The overlays of the modulation views: the dimming with the knobs above it, the slot chosen for
// a drag, the incremental repaint of the drag lines, the target's connections view and the
// drop display.

#include "editor/support/ModulationEditorFixture.h"

#include "editor/ModulationDragStage.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "editor/SlotOrderButton.h"
#include "gui/Bitmap.h"
#include "gui/offscreen/OffscreenControl.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor_test {
namespace {

class DragStageTest : public ModulationEditorTest {
protected:
    void SetUp() override {
        openEditor();
        stage = editor->getDragStage();
        layer = editor->getTargetLayer();
    }
    gui::Point icon(int source) const {
        return centreOf(editor->getSourceButtons()[size_t(source)]);
    }
    std::vector<gui::Color> picture() {
        gui::Bitmap* b = ui->render();
        std::vector<gui::Color> pixels;
        for (int y = 0; y < b->getHeight(); ++y)
            for (int x = 0; x < b->getWidth(); ++x)
                pixels.push_back(b->getPixel(gui::Point(x, y)));
        return pixels;
    }
    // The pixels that differ between two pictures of the window.
    static int differences(const std::vector<gui::Color>& a, const std::vector<gui::Color>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] == b[i] ? 0 : 1;
        return n;
    }
    // The slot a drag from the icon chooses at its first move; the drag then ends outside.
    int chosenSlot(int source) {
        ui->injectMouseDown(icon(source));
        ui->injectMouseDrag(icon(source) + gui::Point(5, 5));
        const int slot = stage->getSlot();
        ui->injectMouseUp(gui::Point(600, 200));
        return slot;
    }

    static gui::Point midpoint(const gui::Point& a, const gui::Point& b) {
        return gui::Point((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    // A line's pixel: white at alpha 192 over the dimmed grey of 96.
    static void expectLineAt(gui::Bitmap* shown, const gui::Point& p) {
        EXPECT_NEAR(216, shown->getPixel(p).r, 2) << p.x << ", " << p.y;
        EXPECT_EQ(shown->getPixel(p).r, shown->getPixel(p).b) << p.x << ", " << p.y;
    }

    ModulationDragStage* stage = nullptr;
    ModulationTargetLayer* layer = nullptr;
};

TEST_F(DragStageTest, TheViewDimsTheEditorAndLeavesTheRegisteredKnobsUndimmed) {
    const std::vector<gui::Color> before = picture();
    ui->injectMouseDown(icon(0));
    ui->injectMouseUp(icon(0));
    const std::vector<gui::Color> dimmed = picture();
    const int width = 640;
    auto at = [width](const std::vector<gui::Color>& p, const gui::Point& q) {
        return p[size_t(q.y * width + q.x)];
    };
    // The background under black at alpha 64: 128 * 191 / 255, rounded by the blend table.
    const gui::Point background(600, 200);
    EXPECT_EQ(128, at(before, background).r);
    EXPECT_NEAR(96, at(dimmed, background).r, 1);
    // Every registered knob and the pressed icon keep their pixels; the other icons and the
    // order handles are dimmed.
    for (const ModulationTargetLayer::Target& t : layer->getTargets()) {
        const gui::Point c = centreOf(t.knob);
        EXPECT_EQ(at(before, c), at(dimmed, c)) << t.targetIndex;
    }
    EXPECT_EQ(at(before, icon(0)), at(dimmed, icon(0)));
    EXPECT_NE(at(before, icon(1)), at(dimmed, icon(1)));
    EXPECT_NE(at(before, centreOf(editor->handles[0])), at(dimmed, centreOf(editor->handles[0])));
    ui->advanceTime(doubleClick());
    EXPECT_EQ(0, differences(before, picture()));
}

TEST_F(DragStageTest, TheDragPrefersTheRangeThenAnEmptySlotThenTheLowestInvalidOne) {
    using D = DuskvalePlugin;
    struct Case {
        const char* name;
        std::function<void(ModulationMatrix::Controller&)> fill;
        int expected;
    } cases[] = {
        {"slot 0 bypassed, slot 2 empty",
         [](ModulationMatrix::Controller& c) {
             c.makeConnection(0, D::cSourceEG, D::cTargetWetLevel);
             c.setSlotBypassed(0, true);
             c.makeConnection(1, D::cSourceEG, D::cTargetWetLevel);
         },
         2},
        {"no empty slot in the range, slot 0 bypassed",
         [](ModulationMatrix::Controller& c) {
             for (int s = 0; s < 8; ++s)
                 c.makeConnection(s, D::cSourceEG, D::cTargetWetLevel);
             c.setSlotBypassed(0, true);
         },
         0},
        {"the range valid and in use: the lowest empty slot outside",
         [](ModulationMatrix::Controller& c) {
             for (int s = 0; s < 8; ++s)
                 c.makeConnection(s, D::cSourceEG, D::cTargetWetLevel);
             c.makeConnection(8, D::cSourceEG, D::cTargetWetLevel);
         },
         9},
        {"no empty slot anywhere: the lowest invalid one outside",
         [](ModulationMatrix::Controller& c) {
             for (int s = 0; s < 24; ++s)
                 c.makeConnection(s, D::cSourceEG, D::cTargetWetLevel);
             c.setSlotTarget(17, D::cFirstSlotLevelTarget + 17); // its own level: a loop
             c.setSlotBypassed(20, true);
         },
         17},
        {"every slot valid and in use",
         [](ModulationMatrix::Controller& c) {
             for (int s = 0; s < 24; ++s)
                 c.makeConnection(s, D::cSourceEG, D::cTargetWetLevel);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int s = 0; s < 24; ++s)
            slots().clearSlot(s);
        c.fill(slots());
        ui->advanceTime(50);
        const size_t messages = ui->getMessages().size();
        EXPECT_EQ(c.expected, chosenSlot(0));
        EXPECT_EQ(messages + (c.expected == -1 ? 1 : 0), ui->getMessages().size());
    }
    // A preferred range later in the matrix is tried first.
    for (int s = 0; s < 24; ++s)
        slots().clearSlot(s);
    editor->preferredFirst = 16;
    editor->preferredLast = 23;
    EXPECT_EQ(16, chosenSlot(1));
}

// Each picture that a drag step repaints in part equals the same picture painted whole, with
// the product's dot and with none at all.
TEST_F(DragStageTest, EveryIncrementalRepaintOfTheDragEqualsAFullRepaint) {
    for (int dotSize : {9, 0}) {
        SCOPED_TRACE(testing::Message() << "dot " << dotSize);
        if (dotSize == 0)
            stage->getDotBitmap()->resize(0, 0);
        ui->injectMouseDown(icon(0));
        const gui::Point path[] = {{40, 40},  {60, 90},   {200, 250}, {210, 180}, {480, 60},
                                   {470, 62}, {300, 400}, {30, 300},  {31, 301},  {180, 110}};
        int checked = 0;
        for (const gui::Point& p : path) {
            ui->injectMouseDrag(p);
            const std::vector<gui::Color> incremental = picture();
            ui->getWindow()->invalidate();
            EXPECT_EQ(0, differences(incremental, picture())) << p.x << ", " << p.y;
            ++checked;
        }
        EXPECT_EQ(10, checked);
        ui->injectMouseUp(gui::Point(600, 200));
        ui->advanceTime(1000);
    }
}

// After the first move a drag step repaints only around the slot's output and the old and new
// pointer: the dots' rectangles, grown by the line width.
TEST_F(DragStageTest, ADragStepRepaintsOnlyAroundTheSlotAndThePointer) {
    auto around = [](const gui::Point& p) { // the 9 x 9 dot centred on p, grown by 3
        return gui::Rect(p.x - 4 - 3, p.y - 4 - 3, p.x + 5 + 3, p.y + 5 + 3);
    };
    const gui::Point path[] = {{560, 120}, {590, 200}, {540, 260}, {600, 160}};
    ui->injectMouseDown(icon(0));
    ui->injectMouseDrag(gui::Point(600, 100));
    ASSERT_EQ(0, stage->getSlot());
    gui::Point last(600, 100);
    for (const gui::Point& p : path) {
        ui->render();
        ui->injectMouseDrag(p);
        gui::Rect expected = around(ModulationTestEditor::slotTarget(0));
        expected.setUnion(around(last));
        expected.setUnion(around(p));
        EXPECT_TRUE(expected.equals(ui->getRootControl()->getRedrawRect())) << p.x << ", " << p.y;
        last = p;
    }
    ui->injectMouseUp(last);
}

// Without a dot bitmap a source's view still draws both lines of each connection: from the
// icon to the slot and from the slot to the knob.
TEST_F(DragStageTest, WithoutADotTheConnectionLinesRemain) {
    stage->getDotBitmap()->resize(0, 0);
    slots().makeConnection(2, DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetWetLevel);
    ui->advanceTime(50);
    ui->injectMouseDown(icon(0));
    ui->injectMouseUp(icon(0));
    ui->injectMouseDown(icon(0), gui::cDoubleClick);
    gui::Bitmap* shown = ui->render();
    expectLineAt(shown, midpoint(icon(0), ModulationTestEditor::slotSource(2)));
    expectLineAt(shown, midpoint(ModulationTestEditor::slotTarget(2), centreOf(editor->wetKnob)));
    ui->injectMouseUp(icon(0), gui::cDoubleClick);
    ui->hoverTo(gui::Point(600, 200));
    EXPECT_FALSE(stage->visible.get());
}

// While dragging, one line runs from the icon to the slot the drag chose and one from that slot
// to the pointer, with or without dots.
TEST_F(DragStageTest, ADragDrawsALineFromTheIconToItsSlotAndFromTheSlotToThePointer) {
    for (int dotSize : {9, 0}) {
        SCOPED_TRACE(testing::Message() << "dot " << dotSize);
        if (dotSize == 0)
            stage->getDotBitmap()->resize(0, 0);
        const gui::Point pointer(600, 300);
        ui->injectMouseDown(icon(0));
        ui->injectMouseDrag(icon(0) + gui::Point(5, 5));
        ui->injectMouseDrag(pointer);
        ASSERT_EQ(0, stage->getSlot());
        gui::Bitmap* shown = ui->render();
        expectLineAt(shown, midpoint(icon(0), ModulationTestEditor::slotSource(0)));
        expectLineAt(shown, midpoint(ModulationTestEditor::slotTarget(0), pointer));
        ui->injectMouseUp(pointer);
        ui->advanceTime(1000);
    }
}

TEST_F(DragStageTest, ATargetsConnectionsViewDrawsEachValidSlotAndLetsThePointerThrough) {
    slots().makeConnection(4, DuskvalePlugin::cSourceLFO2, DuskvalePlugin::cTargetWetLevel);
    slots().makeConnection(7, DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetWetLevel);
    slots().setSlotBypassed(7, true);
    slots().makeConnection(9, DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetDryLevel);
    ui->advanceTime(50);
    const gui::Point knob = centreOf(editor->wetKnob);
    const std::vector<float> before = values();
    ui->injectMouseDown(knob);
    ui->injectMouseUp(knob);
    ui->injectMouseDown(knob, gui::cDoubleClick);
    ui->injectMouseUp(knob, gui::cDoubleClick);
    EXPECT_TRUE(editor->wetKnob->isShowingConnections());
    EXPECT_EQ(255, stage->mouseOpacityThreshold.get());
    gui::Bitmap* shown = ui->render();
    auto rgb = [shown](const gui::Point& p) {
        gui::Color c = shown->getPixel(p);
        c.a = 255;
        return c;
    };
    const gui::Color dot(255, 255, 0, 255);
    EXPECT_EQ(dot, rgb(ModulationTestEditor::slotSource(4)));
    EXPECT_EQ(dot, rgb(ModulationTestEditor::slotTarget(4)));
    EXPECT_EQ(dot, rgb(icon(1)));
    EXPECT_EQ(dot, rgb(knob));
    EXPECT_NE(dot, rgb(ModulationTestEditor::slotSource(7)));
    EXPECT_NE(dot, rgb(ModulationTestEditor::slotSource(9)));
    EXPECT_EQ(before, values());
    // The knob keeps the pointer under the stage: moving over it ends nothing.
    ui->hoverTo(knob + gui::Point(3, 0));
    EXPECT_TRUE(editor->wetKnob->isShowingConnections());
    ui->hoverTo(gui::Point(600, 200));
    EXPECT_FALSE(editor->wetKnob->isShowingConnections());
    EXPECT_FALSE(stage->visible.get());
    EXPECT_EQ(240, stage->mouseOpacityThreshold.get());
    EXPECT_EQ(editor->knobContainer, editor->wetKnob->parent.get());
}

// The stage catches the pointer while it shows the drop, so the next view comes from a call.
TEST_F(DragStageTest, ANewViewDuringTheDropDisplayReplacesItAtOnce) {
    dragTo(icon(0), centreOf(editor->wetKnob));
    ASSERT_EQ(0, slots().getSlotSource(0));
    ui->advanceTime(100);
    auto rgb = [this](const gui::Point& p) {
        gui::Color c = ui->render()->getPixel(p);
        c.a = 255;
        return c;
    };
    const gui::Color dot(255, 255, 0, 255);
    EXPECT_TRUE(stage->visible.get());
    EXPECT_EQ(dot, rgb(ModulationTestEditor::slotSource(0)));
    stage->showTargetConnections(editor->lfo1RateKnob);
    EXPECT_NE(dot, rgb(ModulationTestEditor::slotSource(0)));
    ui->advanceTime(800); // the display's timer no longer runs
    EXPECT_TRUE(stage->visible.get());
    EXPECT_TRUE(layer->visible.get());
    stage->showTargetConnections(nullptr);
    EXPECT_FALSE(stage->visible.get());
    EXPECT_FALSE(layer->visible.get());
}

} // namespace
} // namespace editor_test
