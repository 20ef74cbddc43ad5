/*
 * Builds the surroundings the editor tests run in: bundle files on disk, an engine with five
 * parameters, a host that logs what it is told, and an editor with a few bound controls. The
 * fixture's constructor fills the bundle, makes the engine and hands it to the host; openEditor
 * then creates the interface and the editor on top of them. A control's gesture reaches the host
 * as start, set and end calls, and the host writes the value to the engine only if told to.
 * Teardown runs the other way, editor before engine.
 */
#include "editor/support/EditorFixture.h"

#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/SelectButton.h"
#include "gui/ValueEditor.h"
#include "gui/offscreen/PngWriter.h"
#include "plugin/GenericPluginSettings.h"
#include "support/FileContents.h"

#include <cstdio>

namespace editor_test {

namespace {

// An opaque grey picture of that size.
std::string greyPng(int width, int height) {
    std::vector<unsigned char> rgba(size_t(width * height * 4), 128);
    return gui::encodePngRgba(width, height, rgba.data(), rgba.size());
}

// The bitmap gets its size before it is filled, and full alpha makes every point of it catch the
// pointer.
void fillOpaque(gui::Bitmap* bitmap, int width, int height) {
    bitmap->resize(width, height);
    bitmap->fillRect(gui::Rect(0, 0, width, height), gui::Color(90, 90, 90, 255));
}

// Four fixed decimals keep the logged calls predictable: 0.5 becomes "0.5000". A number too long
// for the buffer is cut short by snprintf, not written past its end.
std::string formatValue(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(value));
    return text;
}

} // namespace

void fillEditorBundle(const TemporaryBundle& bundle) {
    writeTextFile(bundle.root() + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                  "<key>CFBundleIdentifier</key><string>com.quellmark.Duskvale.Digi.1</string>\n"
                  "<key>CFBundleShortVersionString</key><string>1.00</string>\n"
                  "<key>CFBundleHelpBookName</key><string>Duskvale Help</string>\n"
                  "<key>NSHumanReadableCopyright</key>"
                  "<string>Copyright 2024 Quellmark. All rights reserved.</string>\n"
                  "</dict></plist>\n");
    writeTextFile(bundle.resource("Background.png"), greyPng(640, 513));
    writeTextFile(bundle.resource("DialogGeneric.png"), greyPng(360, 220));
    writeTextFile(bundle.resource("HelpHintBackground.png"), greyPng(200, 60));
}

// Parameters are numbered in the order the members are declared, so reordering them in the class
// would shift the indices that TestEditor and the tests use.
EditorTestEngine::EditorTestEngine()
    : GenericPlugin(1), dry(this, "Dry Level"), wet(this, "Wet Level"), feedback(this, "Feedback"),
      mode(this, "Mode"), spare(this, "Spare") {
    dry.setLimits(0.0f, 1.0f, 0.5f);
    dry.setHint("The level of the dry signal.");
    wet.setLimits(0.0f, 1.0f, 1.0f);
    feedback.setLimits(0.0f, 1.0f, 0.2f);
    mode.setLimits(0, 5, 0);
    spare.setLimits(0.0f, 10.0f, 5.0f);
    initialize("EditorTest", 256);
}

EditorTestEngine::~EditorTestEngine() {
    // Called in this destructor's body, while the parameter members still exist; they are
    // destroyed right after it.
    finalize();
}

void RecordingHost::controlChange(int index, float value) {
    calls.push_back("set " + std::to_string(index) + " " + formatValue(value));
    values.push_back(value);
    // The call is logged whether or not it is applied. Applying needs plugin to be set and index
    // to be valid, as neither is checked here.
    if (apply)
        plugin->getParameter(index)->setValue(value, cParameterChangeFromHost);
}

void RecordingHost::endControlChange(int index) {
    calls.push_back("end " + std::to_string(index));
}

void RecordingHost::startControlChange(int index) {
    calls.push_back("start " + std::to_string(index));
}

TestEditor::TestEditor(gui::OffscreenInterface* ui, GenericPlugin* plugin,
                       InterfaceListener* listener, const std::string& background)
    : GenericPluginInterface(ui, plugin, listener, background, 1.0f) {
    knobStyle = new gui::Knob::Style(ui);
    fillOpaque(knobStyle->normalBack, 40, 40);
    fillOpaque(knobStyle->normalOverlay, 40, 40);
    buttonStyle = new gui::Button::Style(ui);
    container = createContainer(100, 50, 200, 100);
    setActiveContainer(container);
    dryKnob = createKnob(110, 60, knobStyle); // (10, 10) inside the container
    wetKnob = createKnob(160, 60, knobStyle);
    // Ends the container's scope, so the controls created from here on are not placed inside it.
    setActiveContainer(nullptr);
    modeButton = createSelectButton(10, 160, 60, buttonStyle, *plugin->getParameter(3));
    label = createLabel(10, 10, 60, 20);
    hintWindow = createImageLabel(0, 140, "HelpHintBackground.png");
    hintWindow->visible = false;
    tooltip = createLabel(0, 0);
    tooltip->visible = false;
    setControl(*plugin->getParameter(0), dryKnob);
    setControl(*plugin->getParameter(1), wetKnob);
    setControl(*plugin->getParameter(3), modeButton);
    linkControls(dryKnob, wetKnob);
}

void TestEditor::updateParameterControl(int index) {
    // Noted before the base class acts, so the list also keeps the order of the calls.
    updates.push_back(index);
    GenericPluginInterface::updateParameterControl(index);
}

EditorTest::EditorTest() {
    fillEditorBundle(bundle);
    engine = std::make_unique<EditorTestEngine>();
    // The host member is constructed before the engine exists, so it starts with null and gets its
    // plugin here.
    host.plugin = engine.get();
}

EditorTest::~EditorTest() {
    // The editor refers to the engine and the host, so it is destroyed while both are alive.
    editor.reset();
    engine.reset();
}

void EditorTest::openEditor(bool welcomeHint) {
    // The setting has to be in place before initialize, and it is written on each opening so that
    // an earlier value does not carry over.
    GenericPlugin::sSettings->showWelcomeHint = welcomeHint;
    ui = new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513));
    editor = std::make_unique<TestEditor>(ui, engine.get(), &host);
    editor->initialize();
}

} // namespace editor_test
