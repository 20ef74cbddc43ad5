/*
 * Builds a drag-and-drop modulation editor with skins drawn in code and drives it with injected
 * mouse events. The fixture writes the bundle files, creates the engine, and openEditor() then
 * puts a ModulationTestEditor on an offscreen window and clears what opening recorded. dragTo()
 * and click() enter through the user interface, while the editor and its TestOrderStage log
 * connections and order moves for tests to read. Editor, stage and host share the raw engine
 * pointer, so the editor goes first and the engine last. values() and renderFromState() carry a
 * parameter state into a second engine and render it.
 */
#include "editor/support/ModulationEditorFixture.h"

#include "editor/ModulationDragStage.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "editor/SlotOrderButton.h"
#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/ImageLabel.h"
#include "gui/offscreen/PngWriter.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/modmatrix/ModMatrixParamController.h"
#include "support/FileContents.h"
#include "support/NeutralCharacteristics.h"

#include <algorithm>
#include <cstdlib>

namespace editor_test {

void drawDisc(gui::Bitmap* bitmap, int size, gui::Color color, int hole) {
    bitmap->resize(size, size);
    bitmap->hasAlpha = true;
    const int c2 = size - 1; // twice the centre
    const int outer = size / 2;
    std::vector<gui::Color> row(static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measured in half pixels, since the centre of an even size lies between two pixels.
            // With size 40, dx takes the odd numbers from -39 to 39; a corner gives 3042, above 4
            // * 20 * 20 = 1600, and is transparent, while the top middle gives 1522, above 4 * 17
            // * 17 = 1156, and gets alpha 128.
            const int dx = 2 * x - c2;
            const int dy = 2 * y - c2;
            const int r2 = dx * dx + dy * dy; // four times the squared distance
            gui::Color p = color;
            if (r2 > 4 * outer * outer || r2 < 4 * hole * hole)
                p.a = 0;
            else if (r2 > 4 * (outer - 3) * (outer - 3))
                p.a = 128;
            else
                p.a = 255;
            row[size_t(x)] = p;
        }
        bitmap->writeLine(y, row.data());
    }
}

namespace {

gui::Knob::Style* makeKnobStyle(gui::UserInterface* ui, int size, int hole) {
    auto* style = new gui::Knob::Style(ui);
    drawDisc(style->normalBack, size, gui::Color(60, 90, 160, 255), hole);
    drawDisc(style->activeBack, size, gui::Color(90, 200, 250, 255), hole);
    for (gui::Bitmap* overlay :
         {style->normalOverlay, style->activeOverlay, style->rotateOverlay, style->downOverlay})
        drawDisc(overlay, size, gui::Color(250, 250, 250, 255), size / 2 - 2);
    style->outerRadius = size / 2 - 2;
    return style;
}

// Opaque, so that a repaint of part of the window gives the same pixels as a full one.
constexpr const char* cBackground = "ModulationBackground.png";

void writeOpaqueBackground(const TemporaryBundle& bundle) {
    std::vector<unsigned char> rgba(size_t(640 * 513 * 4), 128);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    writeTextFile(bundle.resource(cBackground),
                  gui::encodePngRgba(640, 513, rgba.data(), rgba.size()));
}

} // namespace

TestOrderStage::TestOrderStage(ModulationTestEditor* editor)
    : SlotOrderStage(editor), editor(editor) {
    parent = editor->getUserInterface()->getWindow();
}

void TestOrderStage::beginOrder(const gui::Point& point, SlotOrderButton* button) {
    visible = true;
    visibleAtBegin = visible;
    from = to = button->slot;
    start = point;
    calls.push_back("begin " + std::to_string(from));
}

void TestOrderStage::updateOrder(const gui::Point& point) {
    calls.push_back("update " + std::to_string(point.x) + " " + std::to_string(point.y));
    const int last = editor->engine->getModMatrixController()->getNumSlots() - 1;
    // Counted from the press point and not from the last move, so dragging back restores the old
    // destination. The division rounds towards zero: from slot 3, 80 pixels right gives 5, and 39
    // pixels either way still gives 3.
    to = std::clamp(from + (point.x - start.x) / cPixelsPerSlot, 0, last);
}

void TestOrderStage::endOrder() {
    visible = false;
    calls.push_back("end " + std::to_string(from) + " " + std::to_string(to));
    editor->engine->getModMatrixController()->moveSlot(from, to);
}

ModulationTestEditor::ModulationTestEditor(gui::OffscreenInterface* ui, DuskvalePlugin* plugin,
                                           InterfaceListener* listener)
    : ModulationMatrixPluginInterface(ui, plugin, listener, cBackground, 1.0f), engine(plugin) {
    gui::Button::Style* sources = getSourceButtonStyle();
    for (gui::Bitmap* back :
         {sources->backgroundNormal, sources->backgroundActive, sources->backgroundDown})
        drawDisc(back, 24, gui::Color(200, 120, 40, 255));
    drawDisc(sources->overlayOn, 8, gui::Color(255, 0, 0, 255)); // the in-use mark
    drawDisc(getDragStage()->getDotBitmap(), 9, gui::Color(255, 255, 0, 255));
    getDragStage()->lineColor = gui::Color(255, 255, 255, 192);

    discStyle = makeKnobStyle(ui, 40, 0);
    ringStyle = makeKnobStyle(ui, 60, 20);
    innerStyle = makeKnobStyle(ui, 30, 0);
    handleStyle = new gui::Button::Style(ui);
    for (gui::Bitmap* back : {handleStyle->backgroundNormal, handleStyle->backgroundActive,
                              handleStyle->backgroundDown})
        drawDisc(back, 16, gui::Color(30, 160, 60, 255));

    orderStage = new TestOrderStage(this);

    sourceContainer = createContainer(10, 10, 200, 40);
    setActiveContainer(sourceContainer);
    for (int source = 0; source < 3; ++source)
        createSourceButton(source, sourceX(source), cSourceY);

    knobContainer = createContainer(10, cKnobContainerY, 420, 220);
    setActiveContainer(knobContainer);
    // The ring covers 30 to 90 across and 80 to 140 down, the inner knob 45 to 75 and 95 to 125,
    // so both share the centre (60, 110). The ring's hole of radius 20 leaves room for the inner
    // disc of radius 15.
    ringKnob = createTargetKnob(30, 80, ringStyle);
    innerKnob = createTargetKnob(45, 95, innerStyle);
    lfo1RateKnob = createTargetKnob(150, 90, discStyle);
    wetKnob = createTargetKnob(250, 90, discStyle);
    setControl(plugin->delayLeft.delayTime, DuskvalePlugin::cTargetDelayTimeLeft, ringKnob);
    setControl(plugin->delayLeft.delayOffset, DuskvalePlugin::cTargetDelayOffsetLeft, innerKnob);
    setControl(plugin->lfo1Parameters.frequency, DuskvalePlugin::cTargetLFO1Freq, lfo1RateKnob);
    setControl(plugin->wetLevel, DuskvalePlugin::cTargetWetLevel, wetKnob);

    strip = createContainer(10, 340, 620, 160);
    setActiveContainer(strip);
    for (int i = 0; i < 8; ++i) {
        // Knob, target number and slot index advance together, so levelKnobs[i] and handles[i]
        // both belong to slot i. The 16 pixel handle starts 12 pixels in from the 40 pixel knob,
        // which centres it below.
        levelKnobs.push_back(createTargetKnob(levelKnobX(i), cStripY, discStyle));
        setControl(plugin->slotParameters.at(i)->level, DuskvalePlugin::cFirstSlotLevelTarget + i,
                   levelKnobs.back());
        handles.push_back(createSlotOrderButton(levelKnobX(i) + 12, cStripY + 60, handleStyle, i));
    }
    setActiveContainer(nullptr);
    hintWindow = createImageLabel(0, 300, "HelpHintBackground.png");
    hintWindow->visible = false;
    initialize();
}

void ModulationTestEditor::makeConnection(int slot, int source, int target) {
    // The layer's visibility is read before the base class makes the connection, so layerShown
    // tells the state on arrival. The shift is added after that call, so the base class still gets
    // the old slot positions, and it adds up over several connections.
    connections.push_back({slot, source, target, getTargetLayer()->visible.get()});
    ModulationMatrixPluginInterface::makeConnection(slot, source, target);
    slotShift += shiftOnConnect;
}

gui::Point centreOf(gui::Control* control) {
    return control->getGlobalPosition() + control->getClientCenter();
}

ModulationEditorTest::ModulationEditorTest() {
    fillEditorBundle(bundle);
    writeOpaqueBackground(bundle);
    writeNeutralCharacteristics(bundle.resources());
    engine = std::make_unique<DuskvalePlugin>();
    host.plugin = engine.get();
    host.apply = true;
    engine->registerPluginAdapter(&adapter);
}

ModulationEditorTest::~ModulationEditorTest() {
    // The editor was given raw pointers to the engine and the host, so it goes first. Left to the
    // member order, the adapter would be destroyed before the engine, so it is taken off the
    // engine while both still exist.
    editor.reset();
    engine->registerPluginAdapter(nullptr);
    engine.reset();
}

void ModulationEditorTest::openEditor() {
    openEditor(new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513)));
}

void ModulationEditorTest::openEditor(gui::OffscreenInterface* interface) {
    // Set before the editor is built; the setting is static and keeps this value for later tests
    // in the process.
    GenericPlugin::sSettings->showWelcomeHint = false;
    ui = interface;
    editor = std::make_unique<ModulationTestEditor>(ui, engine.get(), &host);
    ui->advanceTime(50);
    adapter.changes.clear();
    host.calls.clear();
}

ModulationMatrix::Controller& ModulationEditorTest::slots() const {
    return *engine->getModMatrixController();
}

void ModulationEditorTest::dragTo(const gui::Point& from, const gui::Point& to) {
    ui->injectMouseDown(from);
    gui::Point p = from;
    // Each axis moves by at most 3 and stops at its own goal, so (0, 0) to (10, 4) goes through
    // (3, 3), (6, 4), (9, 4) and (10, 4). Equal points send no drag, only press and release.
    while (!(p == to)) {
        p.x += std::clamp(to.x - p.x, -3, 3);
        p.y += std::clamp(to.y - p.y, -3, 3);
        ui->injectMouseDrag(p);
    }
    ui->injectMouseUp(to);
}

void ModulationEditorTest::click(const gui::Point& p, gui::ShiftState shift) {
    ui->injectMouseDown(p, shift);
    ui->injectMouseUp(p, shift);
    // One past the double-click interval, so the next click cannot pair with this one.
    ui->advanceTime(doubleClick() + 1);
}

std::vector<float> ModulationEditorTest::values() const {
    std::vector<float> v;
    for (int i = 0; i < engine->getNumParameters(); ++i)
        v.push_back(engine->getParameter(i)->getValue());
    return v;
}

int ModulationEditorTest::doubleClick() const {
    return getDoubleClickInterval();
}

std::vector<float> renderFromState(const std::vector<float>& values, int frames) {
    auto plugin = std::make_unique<DuskvalePlugin>();
    for (size_t i = 0; i < values.size(); ++i)
        plugin->getParameter(int(i))->setValue(values[i], 0);
    constexpr int cBlock = 256;
    std::vector<float> inL(cBlock), inR(cBlock), outL(cBlock), outR(cBlock);
    std::vector<float> result;
    // Rendering goes in whole blocks, so 1000 frames become 4 blocks and 2048 floats. The impulse
    // position counts on across blocks: after sample 0 the next one is sample 2205, index 157 of
    // the block that starts at 2048.
    for (int done = 0; done < frames; done += cBlock) {
        for (int i = 0; i < cBlock; ++i)
            inL[size_t(i)] = inR[size_t(i)] = (done + i) % 2205 == 0 ? 1.0f : 0.0f;
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        plugin->process(inputs, 2, outputs, 2, cBlock);
        result.insert(result.end(), outL.begin(), outL.end());
        result.insert(result.end(), outR.begin(), outR.end());
    }
    return result;
}

} // namespace editor_test
