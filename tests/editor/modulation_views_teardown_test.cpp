// An editor closed while a modulation view or an order drag is under way frees everything it
// made, wherever its controls sit at that moment.

#include "editor/support/ModulationEditorFixture.h"

#include "editor/ModulationDragStage.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "editor/SlotOrderButton.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor_test {
namespace {

using TeardownTest = ModulationEditorTest;

// Each case opens a new editor, starts one gesture and destroys the editor with no attempt to
// finish or cancel it first. A new case needs only a name and a start function, because the loop
// does the opening, rendering and closing.
TEST_F(TeardownTest, TheEditorClosesCleanlyInTheMiddleOfEveryView) {
    struct Case {
        const char* name;
        std::function<void(ModulationTestEditor&, gui::OffscreenInterface&)> start;
    } cases[] = {
        {"press held on an icon",
         [](ModulationTestEditor& e, gui::OffscreenInterface& ui) {
             ui.injectMouseDown(centreOf(e.getSourceButtons()[0]));
         }},
        {"drag under way",
         [](ModulationTestEditor& e, gui::OffscreenInterface& ui) {
             ui.injectMouseDown(centreOf(e.getSourceButtons()[1]));
             ui.injectMouseDrag(centreOf(e.wetKnob));
         }},
        {"drop on display",
         [](ModulationTestEditor& e, gui::OffscreenInterface& ui) {
             ui.injectMouseDown(centreOf(e.getSourceButtons()[1]));
             ui.injectMouseDrag(centreOf(e.wetKnob));
             ui.injectMouseUp(centreOf(e.wetKnob));
             // The clock is manual, so whatever the drop sets going moves on only by these 400
             // units before the editor is closed.
             ui.advanceTime(400);
         }},
        {"connections of a source",
         [](ModulationTestEditor& e, gui::OffscreenInterface& ui) {
             const gui::Point p = centreOf(e.getSourceButtons()[2]);
             ui.injectMouseDown(p);
             ui.injectMouseUp(p);
             // A press and release come before the double-click press. That second press gets no
             // release here, while the knob case below does release it, so the two cases close in
             // different button states.
             ui.injectMouseDown(p, gui::cDoubleClick);
         }},
        {"connections of a knob",
         [](ModulationTestEditor& e, gui::OffscreenInterface& ui) {
             const gui::Point p = centreOf(e.levelKnobs[3]);
             ui.injectMouseDown(p);
             ui.injectMouseUp(p);
             ui.injectMouseDown(p, gui::cDoubleClick);
             ui.injectMouseUp(p, gui::cDoubleClick);
         }},
        {"order drag",
         [](ModulationTestEditor& e, gui::OffscreenInterface& ui) {
             const gui::Point p = centreOf(e.handles[2]);
             ui.injectMouseDown(p);
             // The button stays down, so the close comes while the handle is a child of the order
             // stage and not of the strip.
             ui.injectMouseDrag(p + gui::Point(30, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openEditor();
        c.start(*editor, *ui);
        ui->render();
        editor.reset();
        // The interface belonged to the editor and went with it, so this pointer would dangle
        // until the next openEditor.
        ui = nullptr;
        // The engine outlives its editor and still takes edits.
        slots().clearSlot(0);
        EXPECT_EQ(-1, slots().getSlotSource(0));
    }
}

} // namespace
} // namespace editor_test
