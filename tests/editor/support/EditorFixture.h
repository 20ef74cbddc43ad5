#pragma once

// A small engine, a host stand-in and an editor of the tests' own, on the offscreen user
// interface with its manual clock, inside a temporary home and a temporary bundle.

#include "editor/GenericPluginInterface.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "plugin/FloatPluginParameter.h"
#include "plugin/GenericPlugin.h"
#include "plugin/IndexedPluginParameter.h"
#include "support/FileSizeLimit.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editor_test {

using ::runWithFileSizeLimit;

// Gives a bundle the Info.plist and the pictures the test editors load.
void fillEditorBundle(const TemporaryBundle& bundle);

// Index 0 "Dry Level" 0..1 default 0.5, 1 "Wet Level" 0..1 default 1, 2 "Feedback" 0..1
// default 0.2, 3 "Mode" 0..5, 4 "Spare" 0..10 default 5.
class EditorTestEngine : public GenericPlugin {
public:
    EditorTestEngine();
    ~EditorTestEngine() override;
    std::string getIdentifier() const override { return "QEdt"; }

    FloatPluginParameter dry;
    FloatPluginParameter wet;
    FloatPluginParameter feedback;
    IndexedPluginParameter<int> mode;
    FloatPluginParameter spare;
};

// Records every call as text ("start 1", "set 1 0.5", "end 1"); applies each set to the
// parameter only when apply is on, as a host would once it took over the control value.
class RecordingHost : public GenericPluginInterface::InterfaceListener {
public:
    explicit RecordingHost(GenericPlugin* plugin) : plugin(plugin) {}
    void controlChange(int index, float value) override;
    void endControlChange(int index) override;
    void startControlChange(int index) override;

    GenericPlugin* plugin;
    bool apply = false;
    std::vector<std::string> calls;
    std::vector<float> values; // the value of each set, in order
};

// An editor with a knob on Dry Level and Wet Level (linked) inside a container at (100, 50), a
// select button on Mode, a label, a hint window and a value tooltip.
class TestEditor : public GenericPluginInterface {
public:
    TestEditor(gui::OffscreenInterface* ui, GenericPlugin* plugin, InterfaceListener* listener,
               const std::string& background = "Background.png");

    gui::ImageLabel* getHintWindow() override { return hintWindow; }
    gui::Label* getValueTooltip() override { return tooltip; }
    void updateParameterControl(int index) override;
    void showAboutDialog() override { ++aboutRequests; }

    gui::Knob::Style* knobStyle = nullptr;
    gui::Button::Style* buttonStyle = nullptr;
    gui::Control* container = nullptr;
    gui::Knob* dryKnob = nullptr;
    gui::Knob* wetKnob = nullptr;
    gui::SelectButton* modeButton = nullptr;
    gui::Label* label = nullptr;
    gui::ImageLabel* hintWindow = nullptr;
    gui::Label* tooltip = nullptr;
    std::vector<int> updates; // the indices updateParameterControl was called with
    int aboutRequests = 0;
};

class EditorTest : public ::testing::Test {
protected:
    EditorTest();
    ~EditorTest() override;
    // Makes the editor and calls initialize; the welcome hint is due only when asked for (a fresh
    // home is the first run of a version, which sets it).
    void openEditor(bool welcomeHint = false);
    // Lets the event timer deliver what was posted.
    void deliver() { ui->advanceTime(50); }

    TemporaryHome home;
    TemporaryBundle bundle{home.path("Test.bundle")};
    std::unique_ptr<EditorTestEngine> engine;
    RecordingHost host{nullptr};
    gui::OffscreenInterface* ui = nullptr; // owned by the editor once it exists
    std::unique_ptr<TestEditor> editor;
};

} // namespace editor_test
