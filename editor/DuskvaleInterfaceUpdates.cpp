// The product editor kept in step with the engine, and what its own buttons, hotspots, bank
// buttons and filter display do. Every edit goes to the host through the listener.

#include "editor/DuskvaleInterface.h"

#include "editor/DuskvaleFilterController.h"
#include "editor/DuskvaleSlotStrip.h"
#include "editor/FloatValueLabel.h"
#include "foundation/Helpers.h"
#include "gui/Image.h"
#include "gui/Light.h"
#include "gui/Text.h"
#include "plugin/PresetContext.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/modmatrix/ModMatrixParamController.h"

#include <array>

namespace {

// Skips the assignment when the property already holds the value, so repeated refreshes leave it
// untouched. T is deduced from both arguments and the two must agree exactly, which is why callers
// wrap literals in std::string and cast floats to the enum type first.
template <class T> void assignIfDifferent(Property<T>& property, const T& value) {
    if (!(property.get() == value))
        property = value;
}

// The parameters a filter display gesture frames, in the order the host hears them.
std::array<int, 4> filterParameterIndices(const FilterParameterSet& filter) {
    // Both the start and the end of a gesture take their indices from here, so a parameter added
    // to the list is opened and closed alike.
    return {filter.freq.getIndex(), filter.peak.getIndex(), filter.response.getIndex(),
            filter.slope.getIndex()};
}

} // namespace

// The base class handles the change first. The property is recognised by its address, and only
// switching learning off matters here: the caption returns to its resting text, replacing the
// controller number that updateParameterControl wrote while learning was on.
void DuskvaleInterface::propertyChange(const AbstractProperty* property) {
    ModulationMatrixPluginInterface::propertyChange(property);
    if (property == &midiLearnActive && !midiLearnActive.get())
        assignIfDifferent(learnButton->text->text, std::string("Learn"));
}

void DuskvaleInterface::showAboutDialog() {
    // The generic editor closes and deletes it.
    new AboutDialog(this, dialogStyle);
}

// Ids 1 and 2 are the LFOs, hence the id - 1 for the zero-based arrays, and 3 is the envelope
// light; other ids are ignored. An LFO light is lit while its state is 0.
void DuskvaleInterface::updateGeneralControls(int id) {
    if (id == 1 || id == 2)
        lfoLights[id - 1]->lit = duskvale->getLFOState(id - 1) == 0;
    else if (id == 3)
        egLight->lit = duskvale->isTriggered();
}

void DuskvaleInterface::updateParameterControl(int index) {
    ModulationMatrixPluginInterface::updateParameterControl(index);
    // A change to one slot can alter the warnings of others and whether a bank counts as empty, so
    // the mask, all eight units and the bank captions are refreshed together.
    if (index >= firstSlotParameter && index <= lastSlotParameter) {
        slotMask->invalidate();
        for (SlotUnit* unit : slotUnits)
            unit->updateWarning();
        updateBankButtons();
    }
    // A null parameter skips the dispatch below, but the learn caption and the preset caption are
    // still updated.
    AbstractPluginParameter* parameter = duskvale->getParameter(index);
    if (parameter) {
        const float value = parameter->getValue();
        DuskvalePlugin& p = *duskvale;
        DuskvaleFilterController& display = *filterDisplay;
        // The indices are looked up at run time, and the chain stops at the first match, so one
        // index drives one branch.
        if (index == p.feedbackLink.getIndex()) {
            // Parameter values are floats, so the enumerator is converted for the comparison;
            // small whole numbers are exact in a float.
            setShown(feedbackDimmer, value == float(DelayLink::Linked));
        } else if (index == p.delayLink.getIndex()) {
            setShown(delayDimmer, value == float(DelayLink::Linked));
        } else if (index == p.dryEnabled.getIndex()) {
            // The dimmer is the inverse of the parameter: it covers the section when the value is
            // 0.
            setShown(dryDimmer, value == 0.0f);
        } else if (index == p.delayLeft.delayTime.getIndex()) {
            delayTimeLabels[0]->invalidate();
        } else if (index == p.delayRight.delayTime.getIndex()) {
            delayTimeLabels[1]->invalidate();
        } else if (index == p.delayLeft.sync.getIndex()) {
            // The cast drops the fraction, so 2.0 selects mode 2 but 1.9 would select mode 1; the
            // parameter has to hold whole numbers.
            updateDelay(0, DelaySync(int(value)));
        } else if (index == p.delayRight.sync.getIndex()) {
            updateDelay(1, DelaySync(int(value)));
        } else if (index == p.lfo1Parameters.syncMode.getIndex()) {
            updateLFO(0, SyncMode(int(value)));
        } else if (index == p.lfo2Parameters.syncMode.getIndex()) {
            updateLFO(1, SyncMode(int(value)));
        } else if (index == p.filter1.freq.getIndex()) {
            // When a value dragged in the display comes back unchanged, the comparison keeps it
            // from being written to the display again.
            assignIfDifferent(display.frequency1, value);
        } else if (index == p.filter2.freq.getIndex()) {
            assignIfDifferent(display.frequency2, value);
        } else if (index == p.filter1.peak.getIndex()) {
            assignIfDifferent(display.peak1, value);
        } else if (index == p.filter2.peak.getIndex()) {
            assignIfDifferent(display.peak2, value);
        } else if (index == p.filter1.response.getIndex()) {
            assignIfDifferent(display.response1, GenericFilter::Response(int(value)));
        } else if (index == p.filter2.response.getIndex()) {
            assignIfDifferent(display.response2, GenericFilter::Response(int(value)));
        } else if (index == p.filter1.slope.getIndex()) {
            assignIfDifferent(display.slope1, GenericFilter::Slope(int(value)));
        } else if (index == p.filter2.slope.getIndex()) {
            assignIfDifferent(display.slope2, GenericFilter::Slope(int(value)));
        } else if (index == p.filter1.enabled.getIndex()) {
            // The enabled state has two consumers: the dimmer over the filter's knobs and the
            // curve in the display.
            updateFilter(0, value != 0.0f);
            assignIfDifferent(display.filterEnabled1, value != 0.0f);
        } else if (index == p.filter2.enabled.getIndex()) {
            updateFilter(1, value != 0.0f);
            assignIfDifferent(display.filterEnabled2, value != 0.0f);
        }
    }
    // While learning, the button shows the controller mapped to the parameter just updated. The
    // mapping may be null, which counts as -1 like an unmapped parameter and gives "-"; controller
    // 7 gives "7".
    if (midiLearnActive.get()) {
        int controller = GenericPlugin::sControllerMapping
                             ? GenericPlugin::sControllerMapping->getControllerNumber(index)
                             : -1;
        assignIfDifferent(learnButton->text->text,
                          controller == -1 ? std::string("-") : intToStr(controller));
    }
    // Runs for every index, since an edit to any parameter may come with a changed modified flag.
    updatePresetControls();
}

void DuskvaleInterface::updatePresetControls() {
    PresetContext* context = duskvale->getPresetContext();
    assignIfDifferent(presetsButton->text->text, context->name.get());
    assignIfDifferent(presetsButton->text->color,
                      context->modified.get() ? cCaptionModifiedColor : cCaptionColor);
}

void DuskvaleInterface::updateReceivedMidi() {
    midiLight->pulse(250);
}

// With bank 1 active this yields 8 to 15.
void DuskvaleInterface::getPreferredSlotRange(int& first, int& last) {
    first = cNumSlotUnits * activeBank;
    last = first + cNumSlotUnits - 1;
}

SlotOrderStage* DuskvaleInterface::getSlotOrderStage() {
    return slotOrderStage;
}

// Subtracting the first slot of the active bank turns the slot number into a strip position: slot
// 10 in bank 1 gives 2 * cWidth + 40. A slot from an earlier bank gives a negative position.
gui::Point DuskvaleInterface::getSlotSourcePos(int slot) {
    return gui::Point((slot - cNumSlotUnits * activeBank) * SlotUnit::cWidth + 40, 375);
}

gui::Point DuskvaleInterface::getSlotTargetPos(int slot) {
    // Reuses the source's x so both ends of a slot stay in one column.
    return gui::Point(getSlotSourcePos(slot).x, 307);
}

gui::Point DuskvaleInterface::getDragTargetPos(int target) {
    gui::Point position = ModulationMatrixPluginInterface::getDragTargetPos(target);
    // The base's result of (0, 0) is taken to mean that it has no position for the target.
    if (position.x != 0 || position.y != 0)
        return position;
    // A slot level without a knob of its own: where its knob would sit in the strip.
    const int slot = target - DuskvalePlugin::cFirstSlotLevelTarget;
    return gui::Point((slot - cNumSlotUnits * activeBank) * SlotUnit::cWidth + 54, 270);
}

void DuskvaleInterface::makeConnection(int slot, int source, int target) {
    // The connection is made before the bank is activated, so the refresh in activateSlotBank
    // already reads the new assignment. Integer division finds the bank: slot 17 / 8 is 2.
    ModulationMatrixPluginInterface::makeConnection(slot, source, target);
    activateSlotBank(slot / cNumSlotUnits);
}

void DuskvaleInterface::setShown(gui::Control* control, bool shown) {
    assignIfDifferent(control->visible, shown);
}

void DuskvaleInterface::updateDelay(int line, DelaySync sync) {
    // Every mode except Free counts as synchronised, so new note modes need no change here.
    const bool synchronised = sync != DelaySync::Free;
    setShown(offsetBackgrounds[line], synchronised);
    setShown(delayTimeKnobs[line], !synchronised);
    setShown(delayOffsetKnobs[line], synchronised);
    // The time label stays in place but is disabled, because the free delay time does not apply
    // while the line is synchronised.
    assignIfDifferent(delayTimeLabels[line]->enabled, !synchronised);
    for (const HotspotInfo& hotspot : hotspots) {
        if (hotspot.delayLine != line)
            continue;
        setShown(hotspot.button, synchronised);
        // A shown container with a hidden button would still take presses on the knob's rim.
        setShown(hotspot.button->parent.get(), synchronised);
    }
}

void DuskvaleInterface::updateFilter(int filter, bool enabled) {
    setShown(filterDimmers[filter], !enabled);
}

void DuskvaleInterface::updateLFO(int lfo, SyncMode mode) {
    const bool synchronised = mode != SyncMode::Free;
    setShown(syncBackgrounds[lfo], synchronised);
    setShown(lfoSyncFrequencyKnobs[lfo], synchronised);
    setShown(lfoFrequencyKnobs[lfo], !synchronised);
}

void DuskvaleInterface::updateBankButtons() {
    for (int bank = 0; bank < cNumBanks; ++bank) {
        // The active bank is never faint, even without a working slot, so the current selection
        // stays readable.
        const bool faint = bank != activeBank && isBankEmpty(bank);
        assignIfDifferent(bankButtons[bank]->text->color, faint ? cBankEmptyColor : cBankUsedColor);
    }
}

// Bank 1 covers slots 8 to 15; the search ends at the first valid slot.
bool DuskvaleInterface::isBankEmpty(int bank) {
    ModulationMatrix::Controller* controller = duskvale->getModMatrixController();
    for (int slot = cNumSlotUnits * bank; slot < cNumSlotUnits * (bank + 1); ++slot)
        if (controller->isSlotValid(slot))
            return false;
    return true;
}

void DuskvaleInterface::activateSlotBank(int bank) {
    // The old button must be switched off before activeBank is overwritten, as the index is the
    // only record of which one was on. Choosing the active bank again simply ends with its button
    // on.
    bankButtons[activeBank]->on = false;
    activeBank = bank;
    bankButtons[activeBank]->on = true;
    // The units get their new slots before the controls are refreshed, so the refresh shows the
    // new bank's values. Bank 2 maps units 0 to 7 onto slots 16 to 23.
    for (int unit = 0; unit < cNumSlotUnits; ++unit)
        slotUnits[unit]->setSlotIndex(cNumSlotUnits * bank + unit);
    updateParameterControls();
    updateBankButtons();
}

// Any sender other than the first two buttons selects the last bank.
void DuskvaleInterface::bankButtonClick(void* sender) {
    if (sender == bankButtons[0])
        activateSlotBank(0);
    else if (sender == bankButtons[1])
        activateSlotBank(1);
    else
        activateSlotBank(2);
}

void DuskvaleInterface::hotspotClick(void* sender) {
    for (const HotspotInfo& hotspot : hotspots) {
        if (hotspot.button != sender)
            continue;
        DelayParameterSet& set =
            hotspot.delayLine == 0 ? duskvale->delayLeft : duskvale->delayRight;
        // The factor is what the user sees after the transform, while the listener expects the raw
        // parameter value, so the transform is inverted first. Without a listener the click has no
        // effect.
        if (listener)
            listener->controlChange(set.delayOffset.getIndex(),
                                    set.delayOffset.transform.invertValue(hotspot.factor));
        return;
    }
}

void DuskvaleInterface::buttonClick(void* sender) {
    if (sender == previousButton)
        loadPreviousPreset();
    else if (sender == nextButton)
        loadNextPreset();
    else if (sender == learnButton)
        midiLearnActive = learnButton->on.get();
}

// Opens all four parameters, since a single drag may change any of them.
void DuskvaleInterface::startFilterChange(FilterParameterSet& filter) {
    if (!listener)
        return;
    for (int index : filterParameterIndices(filter))
        listener->startControlChange(index);
}

// Mirrors startFilterChange and must be given the same filter.
void DuskvaleInterface::endFilterChange(FilterParameterSet& filter) {
    if (!listener)
        return;
    for (int index : filterParameterIndices(filter))
        listener->endControlChange(index);
}

void DuskvaleInterface::sendFilterValues(FilterParameterSet& filter, float frequency, float peak,
                                         int response, int slope) {
    // All four values are sent on every change, whichever one moved. Response and slope pass
    // through unsigned, so their enumerators must not be negative.
    if (listener) {
        listener->controlChange(filter.freq.getIndex(), frequency);
        listener->controlChange(filter.peak.getIndex(), peak);
        listener->controlChange(filter.response.getIndex(), float(unsigned(response)));
        listener->controlChange(filter.slope.getIndex(), float(unsigned(slope)));
    }
    // Outside the listener check, so the preset is marked as modified even when nothing is sent;
    // the caption fades at the next updatePresetControls.
    duskvale->getPresetContext()->modified = true;
}

void DuskvaleInterface::filterControllerStartChange1(void*) {
    startFilterChange(duskvale->filter1);
}

void DuskvaleInterface::filterControllerStartChange2(void*) {
    startFilterChange(duskvale->filter2);
}

// The new values come from the display's properties, so the display must have stored them before
// it raises the change.
void DuskvaleInterface::filterControllerChange1(void*) {
    const DuskvaleFilterController& d = *filterDisplay;
    sendFilterValues(duskvale->filter1, d.frequency1.get(), d.peak1.get(), int(d.response1.get()),
                     int(d.slope1.get()));
}

void DuskvaleInterface::filterControllerChange2(void*) {
    const DuskvaleFilterController& d = *filterDisplay;
    sendFilterValues(duskvale->filter2, d.frequency2.get(), d.peak2.get(), int(d.response2.get()),
                     int(d.slope2.get()));
}

// Closes the gesture that filterControllerStartChange1 opened; the values themselves were already
// sent by the change handler.
void DuskvaleInterface::filterControllerEndChange1(void*) {
    endFilterChange(duskvale->filter1);
}

void DuskvaleInterface::filterControllerEndChange2(void*) {
    endFilterChange(duskvale->filter2);
}
