// The product editor's window: skins, sections and controls, built in drawing order (a later
// control lies on top and wins the mouse).

#include "editor/DuskvaleInterface.h"

#include "editor/ComponentPresetHandler.h"
#include "editor/DuskvaleFilterController.h"
#include "editor/DuskvaleHints.h"
#include "editor/DuskvaleSlotStrip.h"
#include "editor/FloatValueLabel.h"
#include "editor/ModulationDragStage.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/PluginInterfaceFactory.h"
#include "gui/Bitmap.h"
#include "gui/Image.h"
#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/Light.h"
#include "gui/SelectButton.h"
#include "gui/Text.h"
#include "gui/ToggleButton.h"

#include <stdexcept>

namespace {

constexpr float cContrast = 1.13f;
// Shared by the time and offset knobs of both lines, four in all, so that fine adjustment feels
// the same whichever of the two knobs is showing.
constexpr float cDelayFineFactor = 0.05f;
// Close to 55 percent where 255 is fully opaque (140 / 255), so a dimmed section stays readable
// underneath.
constexpr int cDimmerOpacity = 140;
constexpr int cTooltipOpacity = 128;
constexpr int cSyncWheelSweep = 70;
constexpr int cSyncWheelOffset = 90;

// A knob skin named by its common prefix, with its six files.
void loadKnob(gui::Knob::Style* style, const std::string& prefix, float span, int outer,
              int inner) {
    // The prefix must match the start of the file names exactly: "OuterKnob" asks for
    // "OuterKnobNormalBack.png", "OuterKnobNormalOverlay.png" and so on. The order of the
    // arguments decides which state a picture serves.
    style->loadFromResource(prefix + "NormalBack.png", prefix + "NormalOverlay.png",
                            prefix + "ActiveBack.png", prefix + "ActiveOverlay.png",
                            prefix + "RotateOverlay.png", prefix + "DownOverlay.png");
    style->rotateSpan = span;
    style->outerRadius = outer;
    style->innerRadius = inner;
}

// A button skin named by its common prefix: Normal, Active and Down backgrounds.
void loadButton(gui::Button::Style* style, const std::string& prefix, const std::string& off,
                const std::string& on) {
    // The off and on pictures are passed as full file names, unlike the three backgrounds. A skin
    // without state pictures passes two empty strings.
    style->loadFromResource(prefix + "Normal.png", prefix + "Active.png", prefix + "Down.png", off,
                            on);
}

// Toggles share their three backgrounds and differ in the state pictures alone. An empty kind
// gives "ButtonToggleOff.png" and "ButtonToggleOn.png"; "Midi" gives "ButtonToggleMidiOff.png" and
// "ButtonToggleMidiOn.png".
void loadToggle(gui::Button::Style* style, const std::string& kind) {
    style->loadFromResource("ButtonToggleBackground.png", "ButtonToggleActive.png",
                            "ButtonToggleDown.png", "ButtonToggle" + kind + "Off.png",
                            "ButtonToggle" + kind + "On.png");
}

// A window onto a control that lies mostly outside it: it takes the pointer only where that
// control does, so the neighbours it overlaps keep theirs.
class ChildWindow : public gui::Control {
public:
    using gui::Control::Control;
    // The answer depends on the point: 255 where a child control claims it and 0 elsewhere, which
    // makes the rest of the rectangle transparent to the pointer.
    int getOpacityAt(const gui::Point& p) override { return controlAtPos(p) ? 255 : 0; }
};

} // namespace

// The order of the calls matters. Skins come first because the controls take them, preset handlers
// come before the sections because the section buttons ask them for menus, overlays come after
// what they cover, and linking waits until the controls are bound to their parameters. A new
// section belongs between the handlers and buildOverlays, at the height in the stack where it
// should lie.
DuskvaleInterface::DuskvaleInterface(gui::UserInterface* ui, DuskvalePlugin* plugin,
                                     GenericPluginInterface::InterfaceListener* listener)
    : ModulationMatrixPluginInterface(ui, plugin, listener, "Background.png", cContrast),
      duskvale(plugin), listener(listener) {
    loadSkins();
    // The preset manager is chosen by the component's type, not by the component itself, so
    // components that map to the same type work with the same manager, while each still has its
    // own collection and handler.
    for (int c = 0; c < cNumComponents; ++c)
        sectionPresetHandlers[c] = std::make_unique<ComponentPresetHandler>(
            ui, plugin->getCollection(c),
            DuskvalePlugin::sComponentPresetManagers[cTypesOfComponents[c]], listener);
    buildTopBar();
    buildDelaySection();
    // Follows the delay section so that the small hotspot buttons lie above the knobs they
    // surround.
    buildHotspots();
    buildFilterSection();
    buildFilterDisplay();
    buildOutputSection();
    buildModulationSections();
    buildSlotStrip();
    buildOverlays();
    // Looks controls up by parameter, so it has to follow every builder that binds one of the
    // paired parameters.
    linkPairs();
    // The qualified name calls the base class's version, and it runs last, when the controls of
    // all sections exist.
    ModulationMatrixPluginInterface::initialize();
}

// Members would be destroyed after this body anyway, in reverse order of declaration. Doing it
// here fixes the order: the preset handlers go first, then the hotspot table, and both are gone
// before the base class is torn down.
DuskvaleInterface::~DuskvaleInterface() {
    for (auto& handler : sectionPresetHandlers)
        handler.reset();
    hotspots.clear();
}

// Styles are created on the user interface and kept as plain pointers; the destructor does not
// delete them. sourceButtonStyle and dragStage are filled here but not created here, so they must
// exist before the constructor's body starts.
void DuskvaleInterface::loadSkins() {
    gui::UserInterface* ui = getUserInterface();
    knobStyle = new gui::Knob::Style(ui);
    loadKnob(knobStyle, "Knob", 45.0f, 20, 7);
    outerKnobStyle = new gui::Knob::Style(ui);
    loadKnob(outerKnobStyle, "OuterKnob", 45.0f, 28, 8);
    smallKnobStyle = new gui::Knob::Style(ui);
    loadKnob(smallKnobStyle, "SmallKnob", 45.0f, 28, 5);
    // Set up by hand because loadKnob would ask for six files under one prefix, while this ring
    // leaves both backs empty and shows the same overlay in the normal and active states.
    syncKnobStyle = new gui::Knob::Style(ui);
    // A ring without backs: only the overlay takes the mouse.
    syncKnobStyle->loadFromResource("", "SyncKnobNormalOverlay.png", "",
                                    "SyncKnobNormalOverlay.png", "SyncKnobActiveOverlay.png",
                                    "SyncKnobDownOverlay.png");
    syncKnobStyle->rotateSpan = 10.0f;
    syncKnobStyle->outerRadius = 61;
    syncKnobStyle->innerRadius = 39;

    horizontalSwitchStyle = new gui::Switch::Style(ui); // no control uses it; it must load
    horizontalSwitchStyle->loadFromResource("SwitchHorBack.png", "SwitchNormalButton.png",
                                            "SwitchActiveButton.png");
    verticalSwitchStyle = new gui::Switch::Style(ui);
    verticalSwitchStyle->loadFromResource("SwitchVerBack.png", "SwitchNormalButton.png",
                                          "SwitchActiveButton.png");

    // Loaded before the dialog style below, which takes this pointer for its buttons; the Help
    // button wears it too.
    genericButtonStyle = new gui::Button::Style(ui);
    loadButton(genericButtonStyle, "ButtonGeneric", "", "");
    genericButtonStyle->captionColor = cCaptionColor;
    slotBankButtonStyle = new gui::Button::Style(ui);
    loadButton(slotBankButtonStyle, "ButtonSlotBank", "ButtonSlotBankOff.png",
               "ButtonSlotBankOn.png");
    plainButtonStyle = new gui::Button::Style(ui);
    loadButton(plainButtonStyle, "Button", "", "");
    plainButtonStyle->captionColor = cCaptionColor;
    // Crossed on purpose: the working slot shows the On picture, the bypassed one the Off.
    bypassButtonStyle = new gui::Button::Style(ui);
    // loadButton takes the off picture third and the on picture fourth, so the swapped names are
    // the whole trick: a switch that is off draws "ButtonBypassOn.png".
    loadButton(bypassButtonStyle, "ButtonBypass", "ButtonBypassOn.png", "ButtonBypassOff.png");
    menuButtonStyle = new gui::Button::Style(ui);
    loadButton(menuButtonStyle, "ButtonMenu", "", "");
    clearButtonStyle = new gui::Button::Style(ui);
    loadButton(clearButtonStyle, "ButtonClear", "", "");
    toggleStyle = new gui::Button::Style(ui);
    loadToggle(toggleStyle, "");
    midiToggleStyle = new gui::Button::Style(ui);
    loadToggle(midiToggleStyle, "Midi");
    monoToggleStyle = new gui::Button::Style(ui);
    loadToggle(monoToggleStyle, "Mono");
    lockToggleStyle = new gui::Button::Style(ui);
    loadToggle(lockToggleStyle, "Lock");
    invertToggleStyle = new gui::Button::Style(ui);
    loadToggle(invertToggleStyle, "Invert");
    hotspotButtonStyle = new gui::Button::Style(ui);
    loadButton(hotspotButtonStyle, "ButtonHotspot", "", "");

    lightStyle = new gui::Light::Style(ui);
    lightStyle->loadFromResource("LightOff.png", "LightOn.png");
    // The pressed state reuses the active picture, and the off state has no picture of its own, so
    // just the on state adds something to the background.
    sourceButtonStyle->loadFromResource("SourceButtonNormal.png", "SourceButtonActive.png",
                                        "SourceButtonActive.png", "", "SourceButtonOn.png");
    dragStage->getDotBitmap()->loadFromResource("DragDot.png");
    dragStage->lineColor = gui::Color(255, 255, 255, 192);
    slotDragButtonStyle = new gui::Button::Style(ui);
    slotDragButtonStyle->loadFromResource("ButtonSlotDragNormal.png", "ButtonSlotDragActive.png",
                                          "ButtonSlotDragActive.png", "", "");

    dialogStyle = new GenericDialog::Style(ui);
    dialogStyle->backgroundName = std::string("DialogGeneric.png");
    // Shares the pointer rather than copying the skin, so a later change to genericButtonStyle
    // shows in the dialogs as well.
    dialogStyle->buttonStyle = genericButtonStyle;
    dialogStyle->offset = gui::Point(90, 22);
}

// With no active container, these buttons belong to no section. The create functions take window
// coordinates in either case.
void DuskvaleInterface::buildTopBar() {
    setActiveContainer(nullptr);
    previousButton = createButton(333, 10, "ButtonPreviousNormal.png", "ButtonPreviousActive.png",
                                  "ButtonPreviousDown.png", "", "");
    // The previous, next and Learn buttons share one handler, so it has to tell them apart by the
    // sender.
    previousButton->onClick = makeHandler(this, &DuskvaleInterface::buttonClick);
    presetsButton = createButton(354, 10, "ButtonPresetsNormal.png", "ButtonPresetsActive.png",
                                 "ButtonPresetsDown.png", "", "");
    // The button first takes the size of its skin, so the bounds are read back before they are
    // widened. Place and height stay and the width grows by 40. From x = 354 a skin may be up to
    // 155 wide before the button reaches the next button: 354 + 155 + 40 = 549.
    gui::Rect skin = presetsButton->bounds.get();
    presetsButton->setBounds(skin.left, skin.top, skin.getWidth() + 40, skin.getHeight());
    presetsButton->popupMenu = getPresetMenu();
    presetsButton->text->color = cCaptionColor;
    nextButton = createButton(549, 10, "ButtonNextNormal.png", "ButtonNextActive.png",
                              "ButtonNextDown.png", "", "");
    nextButton->onClick = makeHandler(this, &DuskvaleInterface::buttonClick);
    helpButton = createButton(583, 10, 48, genericButtonStyle);
    helpButton->text->text = std::string("Help");
    helpButton->captionOffset = 1;
    helpButton->popupMenu = getHelpMenu();
}

// Binds a knob twice over: to its parameter and, through the extra argument, to the modulation
// target it stands for. Parameter and target are passed separately and nothing here checks that
// they belong together, so a mismatched pair would compile.
gui::Knob* DuskvaleInterface::targetKnob(int x, int y, gui::Knob::Style* style,
                                         FloatPluginParameter& parameter, int target) {
    gui::Knob* knob = createTargetKnob(x, y, style);
    setControl(parameter, target, knob);
    return knob;
}

// The qualified setControl is the two-argument form, which binds a control to a parameter without
// a modulation target. Controls that are not targets go through it throughout.
gui::Button* DuskvaleInterface::toggle(int x, int y, gui::Button::Style* style,
                                       const AbstractPluginParameter& parameter) {
    gui::ToggleButton* button = createToggleButton(x, y, style);
    GenericPluginInterface::setControl(parameter, button);
    return button;
}

// Switches share the vertical skin, so callers give just the place and the parameter.
gui::Switch* DuskvaleInterface::switchFor(int x, int y, const AbstractPluginParameter& parameter) {
    gui::Switch* control = createSwitch(x, y, verticalSwitchStyle);
    GenericPluginInterface::setControl(parameter, control);
    return control;
}

// Every select shows its parameter's value names as its items.
gui::SelectButton* DuskvaleInterface::select(int x, int y, int w,
                                             const AbstractPluginParameter& parameter) {
    // The parameter is used twice: here to supply the items, and in the next call to bind the
    // button to its value.
    gui::SelectButton* button = createSelectButton(x, y, w, plainButtonStyle, parameter);
    GenericPluginInterface::setControl(parameter, button);
    return button;
}

// The parameter and its transform are handed over as pointers into the plug-in's own parameter
// sets, not as values.
FloatValueLabel* DuskvaleInterface::createValueLabel(int x, int y, FloatPluginParameter* parameter,
                                                     FloatPluginParameterTransform* transform) {
    {
        // The label would lose what it made before its backdrop when that fails to load, so the
        // backdrop is tried first.
        std::unique_ptr<gui::Bitmap> backdrop(getUserInterface()->createBitmap());
        // The bitmap is thrown away at the end of the block; what counts is whether the load
        // throws. If it does, no label has been created yet and there is nothing to undo.
        backdrop->loadFromResource("TapDisplay.png");
    }
    auto* label = new FloatValueLabel(getUserInterface(), parameter, transform, listener);
    place(label, x, y);
    // Automatic sizing is off so that the box keeps its size while the displayed number gets
    // longer or shorter.
    label->autoSize = false;
    label->horizontalAlignment = 1;
    label->verticalAlignment = 1;
    label->text->size = 8;
    label->text->bold = true;
    label->text->color = gui::Color(255, 255, 255, 255);
    return label;
}

// A line's delay-time and delay-offset knobs, at one place; one of them shows at a time. The
// offset's target follows the time's.
void DuskvaleInterface::delayKnobs(int line, int y, DelayParameterSet& set, int timeTarget) {
    delayTimeKnobs[line] = targetKnob(146, y, outerKnobStyle, set.delayTime, timeTarget);
    delayTimeKnobs[line]->fineFactor = cDelayFineFactor;
    // Adding 1 relies on the order of the target enumeration: each line's offset target must come
    // directly after its time target. An enumerator inserted between them would bind this knob to
    // the wrong target without any compiler error.
    delayOffsetKnobs[line] = targetKnob(146, y, outerKnobStyle, set.delayOffset, timeTarget + 1);
    delayOffsetKnobs[line]->fineFactor = cDelayFineFactor;
}

// The right line repeats the left one 127 lower, for example the time knob at 71 and 198 and
// panning at 84 and 211. The feedback pair keeps the spacing but swaps places, and the invert
// toggles and value labels sit at the outer ends of the section instead.
void DuskvaleInterface::buildDelaySection() {
    DuskvalePlugin& p = *duskvale;
    setActiveContainer(createContainer(0, 39, 285, 249));
    targetKnob(10, 149, smallKnobStyle, p.inputLevel, DuskvalePlugin::cTargetInputLevel);
    // Created before the line's knobs so that it lies beneath them; the same holds for the second
    // background further down.
    offsetBackgrounds[0] = createImage(143, 124, "BackgroundDelayOffset1.png");
    sectionPresetButtons[cComponentDelays] = createComPresetButton(245, 43, cComponentDelays);
    delayKnobs(0, 71, p.delayLeft, DuskvalePlugin::cTargetDelayTimeLeft);
    toggle(123, 45, invertToggleStyle, p.feedbackLeftInvert);
    targetKnob(74, 53, smallKnobStyle, p.delayLeft.feedback, DuskvalePlugin::cTargetFeedbackLeft);
    targetKnob(74, 117, smallKnobStyle, p.delayLeft.crossFeedback,
               DuskvalePlugin::cTargetCrossFeedbackLeft);
    targetKnob(252, 84, smallKnobStyle, p.delayLeft.panning, DuskvalePlugin::cTargetPanningLeft);
    offsetBackgrounds[1] = createImage(143, 251, "BackgroundDelayOffset2.png");
    delayKnobs(1, 198, p.delayRight, DuskvalePlugin::cTargetDelayTimeRight);
    toggle(123, 267, invertToggleStyle, p.feedbackRightInvert);
    // The right side mirrors the left: cross feedback above feedback.
    targetKnob(74, 180, smallKnobStyle, p.delayRight.crossFeedback,
               DuskvalePlugin::cTargetCrossFeedbackRight);
    targetKnob(74, 244, smallKnobStyle, p.delayRight.feedback,
               DuskvalePlugin::cTargetFeedbackRight);
    targetKnob(252, 211, smallKnobStyle, p.delayRight.panning, DuskvalePlugin::cTargetPanningRight);
    switchFor(262, 153, p.delayReadStyle);
    toggle(167, 156, lockToggleStyle, p.delayLink);
    toggle(44, 59, lockToggleStyle, p.feedbackLink);
    // Label and parameter are matched by hand: index 0 is the left line and 1 the right, the same
    // numbering as the knob arrays.
    delayTimeLabels[0] =
        createValueLabel(149, 42, &p.delayLeft.delayTime, &p.delayLeft.delayTime.transform);
    delayTimeLabels[0]->hint = std::string(cHintDelayTimeLabel);
    delayTimeLabels[1] =
        createValueLabel(149, 264, &p.delayRight.delayTime, &p.delayRight.delayTime.transform);
    delayTimeLabels[1]->hint = std::string(cHintDelayTimeLabel);

    // The sync wheels: plain knobs seen and grabbed only through their windows.
    const int wheelY[2] = {38, 165};
    // The wheels are 127 apart like the delay knobs. If each picture is twice its outer radius
    // wide, wheel and knob share a centre: 113 + 61 = 146 + 28 = 174 across, and 38 + 61 = 71 + 28
    // = 99 down.
    const int windowY[2] = {54, 180};
    PropPluginParameter<DelaySync>* sync[2] = {&p.delayLeft.sync, &p.delayRight.sync};
    for (int line = 0; line < 2; ++line) {
        // The window overlaps the delay knob's rim, which must stay reachable.
        auto* window = new ChildWindow(getUserInterface());
        // The window hangs directly on the main window, not in the delay container, so its bounds
        // are window coordinates and it lies above the delay knobs made earlier.
        window->parent = getUserInterface()->getWindow();
        window->setBounds(200, windowY[line], 44, 92);
        // Makes the wheel a child of the narrow window, which cuts it down to the part between x =
        // 200 and 244. The wheel's own position is still given in window coordinates, so it starts
        // at 113, left of the window. The last window stays the active container after the loop;
        // the next builder has to set its own.
        setActiveContainer(window);
        gui::Knob* wheel = createKnob(113, wheelY[line], syncKnobStyle);
        wheel->sweep = cSyncWheelSweep;
        wheel->offset = cSyncWheelOffset;
        // Drops whatever createKnob installed for the pointer entering and leaving, so the wheels
        // react to neither.
        wheel->onMouseEnter = nullptr;
        wheel->onMouseLeave = nullptr;
        GenericPluginInterface::setControl(*sync[line], wheel);
    }
}

void DuskvaleInterface::buildHotspots() {
    struct Spot {
        float factor;
        int x, y;
    };
    static constexpr Spot spots[] = {
        {0.5f, 153, 122},       {2.0f / 3.0f, 138, 94}, {0.75f, 142, 78}, {1.0f, 170, 63},
        {4.0f / 3.0f, 197, 78}, {1.5f, 201, 94},        {2.0f, 187, 122},
    };
    // Seven spots on two lines make 14 buttons. The second line uses the same table 127 lower,
    // matching the distance between the delay knobs: the spot at y = 122 returns at 249.
    for (int line = 0; line < 2; ++line)
        for (const Spot& spot : spots)
            createHotspot(spot.x, spot.y + 127 * line, line, spot.factor);
}

// Filter 2 is laid out as the mirror image of filter 1. The response select is outermost on both
// sides, so the two selects at the bottom swap order and widths: 34 then 38 on the left, 38 then
// 34 on the right.
void DuskvaleInterface::buildFilterSection() {
    DuskvalePlugin& p = *duskvale;
    setActiveContainer(createContainer(286, 39, 260, 135));
    sectionPresetButtons[cComponentFilters] = createComPresetButton(288, 43, cComponentFilters);
    switchFor(397, 137, p.filterRouting);
    select(308, 46, 77, p.filter1.characteristic);
    toggle(388, 46, toggleStyle, p.filter1.enabled);
    // The pan knob is the ring around the frequency knob and must be created first. The frequency
    // knob follows 8 to the right and 8 down, lies on top and so gets the mouse in the middle.
    // Filter 2 and the dry and wet pairs are built the same way.
    targetKnob(311, 71, outerKnobStyle, p.filter1.pan, DuskvalePlugin::cTargetFilter1Pan);
    targetKnob(319, 79, knobStyle, p.filter1.freq, DuskvalePlugin::cTargetFilter1Freq);
    targetKnob(382, 84, smallKnobStyle, p.filter1.peak, DuskvalePlugin::cTargetFilter1Peak);
    select(308, 153, 34, p.filter1.response);
    select(347, 153, 38, p.filter1.slope);
    select(462, 46, 77, p.filter2.characteristic);
    toggle(443, 46, toggleStyle, p.filter2.enabled);
    targetKnob(479, 71, outerKnobStyle, p.filter2.pan, DuskvalePlugin::cTargetFilter2Pan);
    targetKnob(487, 79, knobStyle, p.filter2.freq, DuskvalePlugin::cTargetFilter2Freq);
    targetKnob(434, 84, smallKnobStyle, p.filter2.peak, DuskvalePlugin::cTargetFilter2Peak);
    select(462, 153, 38, p.filter2.slope);
    select(505, 153, 34, p.filter2.response);
}

// Ties the display to the filters from both sides: it is given its look here, and its edits come
// back through handlers of this class, since the display itself knows no parameters.
void DuskvaleInterface::buildFilterDisplay() {
    gui::Control* container = createContainer(309, 175, 229, 106);
    setActiveContainer(container);
    // Passing no style makes the display create one of its own, which the following
    // loadFromResource call fills. The order of the names there is middle, peak 1, peak 2, first
    // normal and then active.
    filterDisplay = new DuskvaleFilterController(getUserInterface(), nullptr);
    filterDisplay->hint = std::string(cHintFilterDisplay);
    filterDisplay->loadFromResource("DisplayMid.png", "DisplayPeak1.png", "DisplayPeak2.png",
                                    "DisplayMidActive.png", "DisplayPeak1Active.png",
                                    "DisplayPeak2Active.png");
    filterDisplay->setBounds(0, 0, 229, 107); // one row taller than its window, which clips it
    filterDisplay->lineColor = gui::Color(102, 112, 88, 200);
    filterDisplay->normalColor = gui::Color(123, 165, 59, 128);
    filterDisplay->activeColor = gui::Color(142, 179, 69, 128);
    // Once the container is the parent, the bounds are relative to it, which is why the display
    // was placed at 0, 0 while created controls take window coordinates.
    filterDisplay->parent = container;
    // Each filter has its own start, change and end events so that an edit can be bracketed for
    // each filter. Dragging the middle dot or a linked dot moves both filters, so both sets of
    // handlers must be in place.
    filterDisplay->change1 = makeHandler(this, &DuskvaleInterface::filterControllerChange1);
    filterDisplay->startChange1 =
        makeHandler(this, &DuskvaleInterface::filterControllerStartChange1);
    filterDisplay->endChange1 = makeHandler(this, &DuskvaleInterface::filterControllerEndChange1);
    filterDisplay->change2 = makeHandler(this, &DuskvaleInterface::filterControllerChange2);
    filterDisplay->startChange2 =
        makeHandler(this, &DuskvaleInterface::filterControllerStartChange2);
    filterDisplay->endChange2 = makeHandler(this, &DuskvaleInterface::filterControllerEndChange2);
}

void DuskvaleInterface::buildOutputSection() {
    DuskvalePlugin& p = *duskvale;
    setActiveContainer(createContainer(568, 32, 70, 260));
    toggle(616, 35, toggleStyle, p.dryEnabled);
    targetKnob(574, 50, outerKnobStyle, p.dryPan, DuskvalePlugin::cTargetDryPan);
    targetKnob(582, 58, knobStyle, p.dryLevel, DuskvalePlugin::cTargetDryLevel);
    targetKnob(574, 136, outerKnobStyle, p.wetPan, DuskvalePlugin::cTargetWetPan);
    targetKnob(582, 144, knobStyle, p.wetLevel, DuskvalePlugin::cTargetWetLevel);
    toggle(616, 223, toggleStyle, p.autoMuteSelfOsc);
    sectionPresetButtons[cComponentSlots] = createComPresetButton(617, 257, cComponentSlots);
    static const char* const captions[cNumBanks] = {"A", "B", "C"};
    // A button is 18 wide on a step of 20, which gives x = 576, 596 and 616 with a gap of 2. The
    // captions array is sized by cNumBanks, so a further bank would need a caption too.
    for (int bank = 0; bank < cNumBanks; ++bank) {
        gui::Button* button = createButton(576 + 20 * bank, 277, 18, slotBankButtonStyle);
        button->toggle = true;
        button->text->text = std::string(captions[bank]);
        button->text->bold = true;
        button->text->color = cBankUsedColor;
        // One handler serves the bank buttons, and their position in bankButtons is what ties a
        // button to its bank.
        button->onClick = makeHandler(this, &DuskvaleInterface::bankButtonClick);
        button->hint = std::string(cHintBankButton);
        bankButtons[bank] = button;
    }
    // Done after the loop because the buttons must exist. It makes the display agree with
    // activeBank from the start, and activeBank must be a valid index into the array.
    bankButtons[activeBank]->on = true;
}

// Both LFO panels come from one loop, the second shifted right by dx = 187, so its frequency knob
// lands at 19 + 187 = 206. Sets and targets are picked by the same index and must stay in the same
// order.
void DuskvaleInterface::buildModulationSections() {
    DuskvalePlugin& p = *duskvale;
    LFOParameterSet* lfoSets[2] = {&p.lfo1Parameters, &p.lfo2Parameters};
    const int lfoTargets[2] = {DuskvalePlugin::cTargetLFO1Freq, DuskvalePlugin::cTargetLFO2Freq};
    for (int lfo = 0; lfo < 2; ++lfo) {
        const int dx = 187 * lfo;
        LFOParameterSet& set = *lfoSets[lfo];
        setActiveContainer(createContainer(2 + dx, 419, 184, 91));
        // Created ahead of the knobs so that it lies behind them.
        syncBackgrounds[lfo] = createImage(7 + dx, 445, "BackgroundSyncKnob.png");
        lfoLights[lfo] = createLight(5 + dx, 496, lightStyle);
        // This knob and the sync knob below occupy the same spot, one bound to the free frequency
        // and the other to the synced one. They are stored in separate arrays so that either can
        // be addressed by LFO.
        lfoFrequencyKnobs[lfo] =
            targetKnob(19 + dx, 458, smallKnobStyle, set.frequency, lfoTargets[lfo]);
        // A step knob on a target knob's look that accepts no drop.
        lfoSyncFrequencyKnobs[lfo] = createTargetKnob(19 + dx, 458, smallKnobStyle);
        GenericPluginInterface::setControl(set.syncFreq, lfoSyncFrequencyKnobs[lfo]);
        GenericPluginInterface::setControl(set.balance, createKnob(110 + dx, 458, smallKnobStyle));
        switchFor(71 + dx, 446, set.syncMode);
        switchFor(153 + dx, 446, set.waveForm);
        toggle(64 + dx, 491, monoToggleStyle, set.polarity);
        toggle(81 + dx, 491, midiToggleStyle, set.midiTrigger);
    }

    EGParameterSet& eg = p.egParameters;
    setActiveContainer(createContainer(377, 442, 259, 69));
    egLight = createLight(428, 496, lightStyle);
    // The threshold is a plain knob because it has no modulation target, unlike the four envelope
    // stages beside it, which are spaced 50 apart.
    GenericPluginInterface::setControl(eg.threshold, createKnob(388, 457, smallKnobStyle));
    targetKnob(445, 457, smallKnobStyle, eg.attack, DuskvalePlugin::cTargetAttack);
    targetKnob(495, 457, smallKnobStyle, eg.decay, DuskvalePlugin::cTargetDecay);
    targetKnob(545, 457, smallKnobStyle, eg.sustain, DuskvalePlugin::cTargetSustain);
    targetKnob(595, 457, smallKnobStyle, eg.release, DuskvalePlugin::cTargetRelease);
    toggle(424, 446, midiToggleStyle, eg.midiTriggering);

    setActiveContainer(createContainer(448, 394, 188, 41));
    midiLight = createLight(510, 404, lightStyle);
    switchFor(462, 404, p.receiveMidi);
    learnButton = createButton(530, 400, "ButtonLearnNormal.png", "ButtonLearnActive.png",
                               "ButtonLearnDown.png", "ButtonLearnOff.png", "ButtonLearnOn.png");
    learnButton->text->text = std::string("Learn");
    learnButton->text->color = cCaptionColor;
    learnButton->captionOffset = 7;
    // Makes the button keep its state after a click, so that the on picture shows for as long as
    // learning is active.
    learnButton->toggle = true;
    learnButton->onClick = makeHandler(this, &DuskvaleInterface::buttonClick);
    learnButton->hint = std::string(cHintMidiLearnButton);
    learnMenuButton = createButton(608, 400, "ButtonLearnMenuNormal.png",
                                   "ButtonLearnMenuActive.png", "ButtonLearnMenuDown.png", "", "");
    learnMenuButton->popupMenu = getMidiMenu();
    learnMenuButton->hint = std::string(cHintMidiLearnMenu);

    // This container overlaps the LFO panels, which start at y = 419, and the top row of the
    // envelope panel at 442. Building it after them keeps the source and preset buttons above.
    setActiveContainer(createContainer(2, 396, 443, 47));
    sectionPresetButtons[cComponentLFO1] = createComPresetButton(58, 422, cComponentLFO1);
    sectionPresetButtons[cComponentLFO2] = createComPresetButton(245, 422, cComponentLFO2);
    sectionPresetButtons[cComponentEG] = createComPresetButton(425, 422, cComponentEG);
    struct Source {
        int source, x, y;
    };
    // Each source is paired with its place by hand, so the table's order is free; adding a source
    // takes one more row. The y values form two rows, at 396 and 421.
    static constexpr Source sources[] = {
        {DuskvalePlugin::cSourceLFO1, 7, 421},
        {DuskvalePlugin::cSourceLFO2, 194, 421},
        {DuskvalePlugin::cSourceEG, 381, 421},
        {DuskvalePlugin::cSourceModWheel, 93, 421},
        {DuskvalePlugin::cSourcePitchBend, 281, 421},
        {DuskvalePlugin::cSourceVelocity, 232, 396},
        {DuskvalePlugin::cSourceAftertouch, 135, 396},
        {DuskvalePlugin::cSourceKeyboardTrack, 322, 396},
    };
    for (const Source& source : sources)
        createSourceButton(source.source, source.x, source.y);
}

void DuskvaleInterface::buildSlotStrip() {
    // Units stand side by side, each one cWidth further right, starting at x = 0. They are views
    // onto whichever bank is selected, so there are fewer units than slots.
    for (int unit = 0; unit < cNumSlotUnits; ++unit)
        slotUnits[unit] =
            new SlotUnit(this, unit, SlotUnit::cWidth * unit, DuskvaleInterface::cSlotStripTop);
    setActiveContainer(nullptr);
    // Created after the units and placed at the same top edge, so that it lies over the strip. It
    // is attached to the window by hand because it does not come from a create function.
    slotMask = new SlotMask(this);
    slotMask->parent = getUserInterface()->getWindow();
    slotMask->setPosition(gui::Point(0, cSlotStripTop));
    const ModulationMatrixParameterSet& slots = duskvale->slotParameters;
    // The two indices enclose the slot parameters for a simple range test. That holds as long as
    // the slots are numbered one after another, with the source first and the target last within
    // each slot, and at least one slot exists.
    firstSlotParameter = slots.at(0)->source.getIndex();
    lastSlotParameter = slots.at(slots.getNumSlots() - 1)->target.getIndex();
}

// Dimmers differ in picture and place but share one opacity, so dimmed sections look alike.
gui::Image* DuskvaleInterface::dimmer(int x, int y, const std::string& name) {
    gui::Image* image = createImage(x, y, name);
    image->opacity = cDimmerOpacity;
    return image;
}

// Creation order is stacking order here: the dimmers lie over the sections, the tooltip over the
// dimmers, then the slot order stage, and the hint window on top of everything built before it.
void DuskvaleInterface::buildOverlays() {
    setActiveContainer(nullptr);
    feedbackDimmer = dimmer(66, 174, "FeedbackDimmer.png");
    delayDimmer = dimmer(140, 181, "DelayDimmer.png");
    filterDimmers[0] = dimmer(305, 44, "Filter1Dimmer.png");
    filterDimmers[1] = dimmer(429, 44, "Filter2Dimmer.png");
    dryDimmer = dimmer(569, 43, "DryDimmer.png");

    // The position is a placeholder; the label starts hidden and has to be moved before it is
    // shown.
    valueTooltip = createLabel(0, 0);
    valueTooltip->backgroundColor = gui::Color(255, 255, 255, 255);
    valueTooltip->borderColor = gui::Color(0, 0, 0, 255);
    valueTooltip->text->bold = true;
    valueTooltip->horizontalAlignment = 1;
    valueTooltip->opacity = cTooltipOpacity;
    valueTooltip->visible = false;

    slotOrderStage = new DuskvaleSlotOrderStage(this);

    hintWindow = createImageLabel(318, 5, "HelpHintBackground.png");
    hintWindow->margins = gui::Rect(15, 10, 35, 15);
    hintWindow->visible = false;
}

// Pairs are matched by meaning, not by place on the panel: feedback goes with feedback although
// the right line draws the two knobs in reverse order. Delay panning and sync are not in the table
// and stay independent.
void DuskvaleInterface::linkPairs() {
    DuskvalePlugin& p = *duskvale;
    const AbstractPluginParameter* pairs[][2] = {
        {&p.delayLeft.delayTime, &p.delayRight.delayTime},
        {&p.delayLeft.delayOffset, &p.delayRight.delayOffset},
        {&p.delayLeft.feedback, &p.delayRight.feedback},
        {&p.delayLeft.crossFeedback, &p.delayRight.crossFeedback},
        {&p.filter1.freq, &p.filter2.freq},
        {&p.filter1.pan, &p.filter2.pan},
        {&p.filter1.peak, &p.filter2.peak},
    };
    // Both lookups depend on an earlier setControl for the same parameter; a parameter added to
    // the table must have its control bound by one of the builders.
    for (const auto& pair : pairs)
        linkControls(getControl(*pair[0]), getControl(*pair[1]));
}

// Takes the menu from the section's handler, so the handlers must exist before any section is
// built.
gui::Button* DuskvaleInterface::createComPresetButton(int x, int y, DuskvaleComponent component) {
    gui::Button* button = createButton(x, y, menuButtonStyle);
    button->popupMenu = sectionPresetHandlers[component]->getMenu();
    button->hint = std::string(cHintComponentPresets);
    return button;
}

gui::Button* DuskvaleInterface::createHotspot(int x, int y, int line, float factor) {
    // Gives each hotspot a container of its own, 10 by 10 at the same place, which clips the
    // button to that square whatever the size of its skin. It also changes the active container,
    // so a caller must set its own again before creating more controls.
    setActiveContainer(createContainer(x, y, 10, 10));
    gui::Button* button = createButton(x, y, hotspotButtonStyle);
    button->onClick = makeHandler(this, &DuskvaleInterface::hotspotClick);
    // The buttons share one click handler, so line and factor are kept here beside the button for
    // finding them again from the sender.
    hotspots.push_back({button, line, factor});
    return button;
}

GenericPluginInterface*
createPluginInterfaceInstance(gui::UserInterface* ui, GenericPlugin* plugin,
                              GenericPluginInterface::InterfaceListener* listener) {
    // The cast gives null for a null plug-in as well as for one of another type, so both end in
    // the exception. By then the user interface has been deleted, and the caller must not touch it
    // after catching.
    auto* duskvale = dynamic_cast<DuskvalePlugin*>(plugin);
    if (!duskvale) {
        // The editor would have owned the user interface; nobody else is left to delete it.
        delete ui;
        throw std::invalid_argument("The product editor needs the product's engine");
    }
    return new DuskvaleInterface(ui, duskvale, listener);
}
