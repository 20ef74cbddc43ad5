// The editor on a process adapter: host automation reaches the control at the next delivery,
// and the editor's gestures reach the host as touch, sets and release, the parameter changing
// only when the host applies the value.

#include "host/support/AdapterFixture.h"

#include "editor/GenericPluginInterface.h"
#include "gui/Bitmap.h"
#include "gui/ValueEditor.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/PngWriter.h"
#include "plugin/GenericPluginSettings.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace host_test;

namespace {

// Two knobs, on the level and the pan, linked.
class TwoKnobEditor : public GenericPluginInterface {
public:
    TwoKnobEditor(gui::UserInterface* ui, TestEngine* engine, InterfaceListener* listener)
        : GenericPluginInterface(ui, engine, listener, "Background.png", 1.0f) {
        auto* style = new gui::Knob::Style(ui);
        // The knob pictures are painted here, so the background is the only image file this editor
        // needs.
        for (gui::Bitmap* bitmap : {style->normalBack, style->normalOverlay}) {
            bitmap->resize(40, 40);
            bitmap->fillRect(gui::Rect(0, 0, 40, 40), gui::Color(90, 90, 90, 255));
        }
        level = createKnob(10, 10, style);
        pan = createKnob(60, 10, style);
        setControl(engine->level, level);
        setControl(engine->pan, pan);
        linkControls(level, pan);
    }
    gui::Knob* level;
    gui::Knob* pan;
};

class EditorOnAdapter : public AdapterFixture {
protected:
    void SetUp() override {
        // Four bytes for each pixel. The file has to exist before the editor is constructed,
        // because its constructor names it as the background.
        std::vector<unsigned char> grey(
            size_t(TestEngine::cEditorWidth) * TestEngine::cEditorHeight * 4, 128);
        writeTextFile(bundle.resource("Background.png"),
                      gui::encodePngRgba(TestEngine::cEditorWidth, TestEngine::cEditorHeight,
                                         grey.data(), grey.size()));
        a = make();
        a.host->SetListener(&listener);
        GenericPlugin::sSettings->showWelcomeHint = false;
        ui = new gui::OffscreenInterface(
            gui::Rect(0, 0, TestEngine::cEditorWidth, TestEngine::cEditorHeight));
        // The adapter is the editor's listener, which is how the knobs' gestures get to the host.
        editor = std::make_unique<TwoKnobEditor>(ui, a.engine, a.adapter);
        editor->initialize();
    }
    void TearDown() override {
        // The editor goes while the engine and adapter it was given still exist. The listener is
        // then detached because it is declared after the instance and so is destroyed before it.
        editor.reset();
        a.host->SetListener(nullptr);
    }

    TemporaryBundle bundle{std::string(std::getenv("HOME")) + "/Editor.bundle"};
    Instance a;
    RecordingHostListener listener;
    gui::OffscreenInterface* ui = nullptr;
    std::unique_ptr<TwoKnobEditor> editor;
};

TEST_F(EditorOnAdapter, HostAutomationMovesTheControlAtTheNextDelivery) {
    ASSERT_EQ(a.host->SetControlValue(2, controlValueOf(a, 0, 0.25f)), noErr);
    EXPECT_FLOAT_EQ(0.25f, a.engine->level.getValue());
    // The engine takes the host's value at once, but the knob keeps its old one until the user
    // interface's time moves on.
    EXPECT_NE(0.25f, editor->level->getValue());
    ui->advanceTime(50);
    // A knob stores its position in steps of 1/65536, so it can miss the value by up to one step.
    EXPECT_NEAR(0.25f, editor->level->getValue(), 1.0f / 65536);
    EXPECT_TRUE(listener.take().empty()); // no edit went back to the host
}

TEST_F(EditorOnAdapter, ADragIsATouchSetsAndAReleaseAppliedByTheHost) {
    const float before = a.engine->level.getValue();
    std::vector<float> seenByHost;
    // Reads the parameter at the moment the host is told of a change, to show which of the two
    // comes first.
    listener.onChange = [&](int32_t) { seenByHost.push_back(a.engine->level.getValue()); };
    gui::Knob* knob = editor->level;
    knob->startChange();
    // 6554 of 65536 steps is about a tenth of the range. Two moves have to give two sets.
    knob->adjustPosition(knob->position.get() + 6554);
    knob->adjustPosition(knob->position.get() + 6554);
    knob->endChange();
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"T2", "C2", "C2", "R2"}));
    EXPECT_FLOAT_EQ(before, seenByHost[0]); // the host heard of it before the parameter changed
    EXPECT_NEAR(knob->getValue(), a.engine->level.getValue(), 1e-6f);
}

TEST_F(EditorOnAdapter, ALinkedDragAsksTheClampedValueOfThePartnerWithBalancedTouches) {
    editor->level->setValue(0.30f);
    editor->pan->setValue(0.90f);
    gui::Knob* knob = editor->level;
    knob->startChange();
    // Linking begins after the drag has started, so the partner's touch comes only with the first
    // linked move. In the list below T3 therefore follows C2.
    knob->setLinked(true);
    // From 0.30 to 0.45 is a move of 0.15, which the partner has to follow.
    knob->adjustPosition(int(0.45 * 65536));
    knob->setLinked(false);
    knob->endChange();
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"T2", "C2", "T3", "C3", "R2", "R3"}));
    EXPECT_FLOAT_EQ(1.0f, a.engine->pan.getValue()); // 0.90 + 0.15, clamped to the maximum
    // Starts at -1, so a call that writes nothing is not taken for a count of zero.
    int32_t touches = -1;
    a.host->GetTouchCount(3, &touches);
    EXPECT_EQ(0, touches);
}

TEST_F(EditorOnAdapter, TheControlUnderThePointNamesItsParameter) {
    // The pan knob starts at (60, 10) and its picture is 40 pixels square, so (70, 20) falls on
    // it. The second point is beyond both knobs.
    EXPECT_EQ(a.engine->pan.getIndex(), editor->getParameterIndexAtPos(gui::Point(70, 20)));
    EXPECT_EQ(-1, editor->getParameterIndexAtPos(gui::Point(200, 150)));
}

} // namespace
