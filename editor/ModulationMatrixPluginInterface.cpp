/*
 * Ties the source buttons, target knobs and slot order buttons of an editor to the target layer
 * and the drag stage. The constructor makes both overlays, the factories and setControl then fill
 * the editor, and initialize finally puts the overlays into the window. During a view the stage
 * asks this class for window points and for the preferred slots, and at the drop it calls
 * makeConnection, which passes the request to the matrix controller. The list of source buttons
 * serves both the position lookup and the repainting after parameter changes.
 */
#include "editor/ModulationMatrixPluginInterface.h"

#include "editor/ModulationDragStage.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "editor/SlotOrderButton.h"
#include "plugin/modmatrix/ModMatrixParamController.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"

namespace {

const char* const cSourceIconHint =
    "The Source Icon represents the modulation source. You can grab it, drag it and drop it onto "
    "any modulation target knob in the interface!\n\n"
    "The moment you click on the source icon, the interface dims and the knobs of all "
    "modulatable parameters are highlighted.\n\n"
    "When you start dragging the icon, lines will appear, that show you which slot will be used "
    "for the future modulation connection.";

const char* const cSlotOrderHint =
    "The Slot Order button enables you to re-order your slots at all times. Just grab the button "
    "and drag it to a new position. Drag the slots to the left or right outside the user "
    "interface to move them to a different slot bank.";

} // namespace

ModulationMatrixPluginInterface::ModulationMatrixPluginInterface(gui::UserInterface* ui,
                                                                 ModulationMatrixPlugin* plugin,
                                                                 InterfaceListener* listener,
                                                                 const std::string& backgroundName,
                                                                 float contrast)
    : GenericPluginInterface(ui, plugin, listener, backgroundName, contrast), matrixPlugin(plugin) {
    sourceButtonStyle = new gui::Button::Style(ui);
    // The layer has to exist before the stage, which receives it as an argument. The stage's
    // constructor also reads matrixPlugin through this object, which works because the initializer
    // list has already set it.
    targetLayer = new ModulationTargetLayer(this);
    dragStage = new ModulationDragStage(this, targetLayer);
}

ModulationMatrixPluginInterface::~ModulationMatrixPluginInterface() = default;

void ModulationMatrixPluginInterface::initialize() {
    gui::Control* window = getUserInterface()->getWindow();
    targetLayer->parent = window;
    dragStage->parent = window;
    // Runs last, so the base initializes with both overlays already in the window.
    GenericPluginInterface::initialize();
}

void ModulationMatrixPluginInterface::updateParameterControl(int index) {
    GenericPluginInterface::updateParameterControl(index);
    // A slot change may have put a source in or out of use.
    for (ModulationSourceButton* button : sourceButtons)
        button->invalidate();
}

// Both ends are inclusive: 16 slots give 0 to 15. An override may narrow the range without losing
// slots, because the stage searches all of them when the preferred ones are taken.
void ModulationMatrixPluginInterface::getPreferredSlotRange(int& first, int& last) {
    first = 0;
    last = matrixPlugin->getModMatrixController()->getNumSlots() - 1;
}

gui::Point ModulationMatrixPluginInterface::getDragTargetPos(int target) {
    return targetLayer->getDragTargetPos(target);
}

// If two buttons share a source index, the one created first is used.
gui::Point ModulationMatrixPluginInterface::getSourceButtonPos(int source) {
    for (ModulationSourceButton* button : sourceButtons) {
        if (button->getSourceIndex() != source)
            continue;
        gui::Point p = button->getClientCenter() + button->getPosition();
        // The button's position is relative to its container, so the container's own position is
        // added. A centre of (8, 8) in a button at (20, 30) inside a container at (100, 50) gives
        // (128, 88). One level is enough for containers from createContainer, which sit directly
        // on the window.
        if (gui::Control* parent = button->parent)
            p += parent->getPosition();
        return p;
    }
    return gui::Point(0, 0);
}

// The stage reads the slot positions again after this call, so an override may change which slots
// are on display.
void ModulationMatrixPluginInterface::makeConnection(int slot, int source, int target) {
    matrixPlugin->getModMatrixController()->makeConnection(slot, source, target);
}

void ModulationMatrixPluginInterface::createSourceButton(int sourceIndex, int x, int y) {
    auto* button = new ModulationSourceButton(this, sourceIndex);
    place(button, x, y);
    button->mouseOpacityThreshold = 128;
    button->hint = cSourceIconHint;
    // The list holds plain pointers that are used at every parameter update, so a button must not
    // be deleted while it is still listed.
    sourceButtons.push_back(button);
}

ModulationTargetKnob* ModulationMatrixPluginInterface::createTargetKnob(int x, int y,
                                                                        gui::Knob::Style* style) {
    auto* knob = new ModulationTargetKnob(this, style);
    place(knob, x, y);
    knob->mouseOpacityThreshold = 128;
    // The base class is named explicitly because this has the derived type while the method
    // belongs to the base; deducing the type from both would conflict.
    knob->onMouseEnter =
        makeHandler<GenericPluginInterface>(this, &GenericPluginInterface::knobMouseEnter);
    knob->onMouseLeave =
        makeHandler<GenericPluginInterface>(this, &GenericPluginInterface::knobMouseLeave);
    return knob;
}

// Unlike the source buttons, these are not kept in a list here, so a caller that needs the button
// later has to keep the pointer.
SlotOrderButton* ModulationMatrixPluginInterface::createSlotOrderButton(int x, int y,
                                                                        gui::Button::Style* style,
                                                                        int slot) {
    auto* button = new SlotOrderButton(this, style, slot);
    place(button, x, y);
    button->hint = cSlotOrderHint;
    return button;
}

void ModulationMatrixPluginInterface::setControl(const AbstractPluginParameter& parameter,
                                                 int targetIndex, gui::Knob* knob) {
    // The layer's registration is what lets getDragTargetPos find the knob. Any gui::Knob is
    // accepted, not only those from createTargetKnob.
    targetLayer->registerTarget(targetIndex, knob);
    GenericPluginInterface::setControl(parameter, knob);
}
