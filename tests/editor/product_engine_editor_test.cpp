// The generic editor on the product's own engine: a knob bound to one of its parameters follows
// the host and drives the parameter.

#include "editor/support/EditorFixture.h"

#include "engine/DuskvalePlugin.h"
#include "gui/Bitmap.h"
#include "support/NeutralCharacteristics.h"

#include <gtest/gtest.h>

#include <memory>

namespace editor_test {
namespace {

// An editor with a single 40 by 40 knob at (110, 60), bound to whichever parameter the caller
// passes in. The knob's centre is therefore (130, 80), which is the point the test presses; moving
// or resizing the knob means changing those coordinates too.
class OneKnobEditor : public GenericPluginInterface {
public:
    OneKnobEditor(gui::OffscreenInterface* ui, GenericPlugin* plugin, InterfaceListener* listener,
                  const AbstractPluginParameter& parameter)
        : GenericPluginInterface(ui, plugin, listener, "Background.png", 1.0f) {
        style = new gui::Knob::Style(ui);
        for (gui::Bitmap* bitmap : {style->normalBack, style->normalOverlay}) {
            bitmap->resize(40, 40); // opaque, or the pointer passes through it
            bitmap->fillRect(gui::Rect(0, 0, 40, 40), gui::Color(90, 90, 90, 255));
        }
        knob = createKnob(110, 60, style);
        setControl(parameter, knob);
    }
    gui::Knob::Style* style = nullptr;
    gui::Knob* knob = nullptr;
};

// Compares names exactly, in index order, and returns the first match, or null if there is none.
// The plugin keeps ownership of the result.
AbstractPluginParameter* findParameter(GenericPlugin& plugin, const std::string& name) {
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        if (plugin.getParameter(i)->getName() == name)
            return plugin.getParameter(i);
    return nullptr;
}

TEST(ProductEngineEditor, AKnobOnDryLevelFollowsTheHostAndDrivesTheParameter) {
    TemporaryHome home;
    TemporaryBundle bundle{home.path("Duskvale.bundle")};
    fillEditorBundle(bundle);
    writeNeutralCharacteristics(bundle.resources());
    auto engine = std::make_unique<DuskvalePlugin>();
    AbstractPluginParameter* dry = findParameter(*engine, "Dry Level");
    ASSERT_NE(nullptr, dry);
    RecordingHost host(engine.get());
    // With apply on, a set sent by the knob is written back to the parameter. Without it the
    // parameter would stay at 0.25 and the checks after the drag would fail.
    host.apply = true;
    auto* ui = new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513));
    auto editor = std::make_unique<OneKnobEditor>(ui, engine.get(), &host, *dry);
    editor->initialize();
    EXPECT_NEAR(dry->getNormalizedValue(), editor->knob->getValue(), 1.0f / 65536);

    dry->setNormalizedValue(0.25f, cParameterChangeFromHost);
    // The knob catches up when the event timer runs, so the clock has to move before it is read.
    // The empty call list then shows that following the host sends nothing back to it.
    ui->advanceTime(50);
    EXPECT_NEAR(0.25f, editor->knob->getValue(), 1.0f / 65536);
    EXPECT_TRUE(host.calls.empty());

    // An upward drag raises the level through the host.
    ui->injectMouseDown(gui::Point(130, 80));
    ui->injectMouseDrag(gui::Point(130, 40));
    ui->injectMouseUp(gui::Point(130, 40));
    // A complete gesture is at least a start, one set and an end, hence three calls.
    ASSERT_GE(host.calls.size(), 3u);
    const std::string index = std::to_string(dry->getIndex());
    EXPECT_EQ("start " + index, host.calls.front());
    EXPECT_EQ("end " + index, host.calls.back());
    EXPECT_GT(dry->getNormalizedValue(), 0.25f + 0.01f);
    EXPECT_NEAR(dry->getNormalizedValue(), editor->knob->getValue(), 1.0f / 65536);
    // The host receives values in the parameter's own range, so the last one is compared with
    // getValue and not with the normalized value.
    EXPECT_FLOAT_EQ(host.values.back(), dry->getValue());
    // The editor holds pointers to the engine and its parameter, so it has to go first.
    editor.reset();
    engine.reset();
}

} // namespace
} // namespace editor_test
