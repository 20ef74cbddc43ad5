#pragma once

// The drag-and-drop modulation editor on the product's engine, with an editor of the tests' own:
// three source icons, target knobs (an inner knob on an outer ring among them), the level knobs
// and order handles of slots 1 to 8, fixed slot positions and an order stage that moves slots as
// a product's would. Every skin is drawn in code with transparent corners, so the mouse-opacity
// thresholds take effect.

#include "editor/ModulationMatrixPluginInterface.h"
#include "editor/SlotOrderStage.h"
#include "editor/support/EditorFixture.h"
#include "engine/DuskvalePlugin.h"
#include "plugin/modmatrix/ModulationMatrixController.h"
#include "support/RecordingAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ModulationTargetKnob;

namespace gui {
class Bitmap;
}

namespace editor_test {

// A disc skin of that diameter: alpha 255 up to 3 pixels inside the rim, then a band of alpha
// exactly 128, transparent outside. A hole leaves the inside transparent too (a ring).
void drawDisc(gui::Bitmap* bitmap, int size, gui::Color color, int hole = 0);

class ModulationTestEditor;

// Stage coordinates are window coordinates; a move of 40 pixels to the right or left makes the
// destination one slot later or earlier, clamped to the matrix.
class TestOrderStage : public SlotOrderStage {
public:
    static constexpr int cPixelsPerSlot = 40;
    explicit TestOrderStage(ModulationTestEditor* editor);
    void beginOrder(const gui::Point& point, SlotOrderButton* button) override;
    void updateOrder(const gui::Point& point) override;
    void endOrder() override;

    ModulationTestEditor* editor;
    int from = -1;
    int to = -1;
    gui::Point start;
    std::vector<std::string> calls; // "begin 3", "update 120 330", "end 3 4"
    bool visibleAtBegin = false;
};

class ModulationTestEditor : public ModulationMatrixPluginInterface {
public:
    // Window places.
    static constexpr int cSourceY = 20;
    static int sourceX(int source) { return 20 + 40 * source; } // LFO 1, LFO 2, EG
    static constexpr int cKnobContainerY = 60;
    static constexpr int cStripY = 360;
    static int levelKnobX(int i) { return 20 + 70 * i; }
    static gui::Point slotSource(int slot) { return gui::Point(470, 40 + 12 * slot); }
    static gui::Point slotTarget(int slot) { return gui::Point(520, 40 + 12 * slot); }

    ModulationTestEditor(gui::OffscreenInterface* ui, DuskvalePlugin* plugin,
                         InterfaceListener* listener);

    void sourceButtonPressed() override { ++sourcePresses; }
    void reservedModulationHook() override { ++viewEnds; }
    void getPreferredSlotRange(int& first, int& last) override {
        first = preferredFirst;
        last = preferredLast;
    }
    SlotOrderStage* getSlotOrderStage() override { return orderStage; }
    gui::ImageLabel* getHintWindow() override { return hintWindow; }
    gui::Point getSlotSourcePos(int slot) override { return slotSource(slot) + slotShift; }
    gui::Point getSlotTargetPos(int slot) override { return slotTarget(slot) + slotShift; }
    void makeConnection(int slot, int source, int target) override;
    void knobMouseEnter(void* sender) override {
        ++knobEnters;
        ModulationMatrixPluginInterface::knobMouseEnter(sender);
    }
    void knobMouseLeave(void* sender) override {
        ++knobLeaves;
        ModulationMatrixPluginInterface::knobMouseLeave(sender);
    }

    DuskvalePlugin* engine;
    gui::Knob::Style* discStyle = nullptr;  // 40 x 40
    gui::Knob::Style* ringStyle = nullptr;  // 60 x 60 ring
    gui::Knob::Style* innerStyle = nullptr; // 30 x 30
    gui::Button::Style* handleStyle = nullptr;
    gui::Control* sourceContainer = nullptr;
    gui::Control* knobContainer = nullptr;
    gui::Control* strip = nullptr;
    ModulationTargetKnob* ringKnob = nullptr;  // Delay Left Time, the outer ring
    ModulationTargetKnob* innerKnob = nullptr; // Delay Left Offset, inside the ring
    ModulationTargetKnob* lfo1RateKnob = nullptr;
    ModulationTargetKnob* wetKnob = nullptr;
    std::vector<ModulationTargetKnob*> levelKnobs; // slots 0 .. 7, targets 27 .. 34
    std::vector<SlotOrderButton*> handles;         // slots 0 .. 7
    TestOrderStage* orderStage = nullptr;
    gui::ImageLabel* hintWindow = nullptr; // where the welcome text shows
    int preferredFirst = 0;
    int preferredLast = 7;
    int sourcePresses = 0;
    int viewEnds = 0;
    int knobEnters = 0;
    int knobLeaves = 0;
    // Where every slot is drawn, moved by shiftOnConnect when a connection is made, as a product
    // that shows the slot's bank then would.
    gui::Point slotShift{0, 0};
    gui::Point shiftOnConnect{0, 0};
    struct Connection {
        int slot;
        int source;
        int target;
        bool layerShown; // the dimming still up when the connection was made
    };
    std::vector<Connection> connections;
};

// The window point at the centre of a control.
gui::Point centreOf(gui::Control* control);

class ModulationEditorTest : public ::testing::Test {
protected:
    ModulationEditorTest();
    ~ModulationEditorTest() override;

    void openEditor();
    // With a user interface of the test's own, taken over by the editor.
    void openEditor(gui::OffscreenInterface* interface);
    ModulationMatrix::Controller& slots() const;
    // A press, moves in steps of at most 3 pixels, and a release.
    void dragTo(const gui::Point& from, const gui::Point& to);
    // A click that leaves the double-click window to run out.
    void click(const gui::Point& p, gui::ShiftState shift = 0);
    // Every parameter value of the engine, in index order.
    std::vector<float> values() const;
    int doubleClick() const;

    TemporaryHome home;
    TemporaryBundle bundle{home.path("Duskvale.bundle")};
    std::unique_ptr<DuskvalePlugin> engine;
    RecordingHost host{nullptr};
    RecordingAdapter adapter;
    gui::OffscreenInterface* ui = nullptr; // owned by the editor
    std::unique_ptr<ModulationTestEditor> editor;
};

// A fresh engine given the values in index order, rendering an impulse train for the frames
// given (left then right, interleaved per block as the engine makes them).
std::vector<float> renderFromState(const std::vector<float>& values, int frames);

} // namespace editor_test
