/*
 * Declares the editor window that displays the delay engine's parameters and turns the user's
 * gestures into parameter changes. Changes in the engine arrive through the update methods, which
 * set visibility, captions, lights and the filter display. Edits leave through the
 * InterfaceListener, and gestures on the filter display are framed by start and end calls. The
 * strip has eight slot units for 24 slots, so activeBank decides which slots the units, the drag
 * positions and the preferred range refer to. The control pointers start as null and the update
 * methods use them unchecked, so the controls must exist before the first update arrives.
 */
#pragma once

#include "editor/GenericDialog.h"
#include "editor/ModulationMatrixPluginInterface.h"
#include "engine/DuskvalePlugin.h"
#include "gui/Color.h"

#include <memory>
#include <string>
#include <vector>

class ComponentPresetHandler;
class DuskvaleFilterController;
class FloatPluginParameter;
class FloatPluginParameterTransform;
class FloatValueLabel;
class SlotOrderStage;

namespace gui {
class Image;
class ImageLabel;
class Label;
class Light;
} // namespace gui

// Captions of the buttons; the preset name fades while the preset is modified, and bank captions
// fade for hidden banks without a working slot.
inline const gui::Color cCaptionColor(42, 52, 26, 255);
// Same colour as cCaptionColor with alpha 128 instead of 255, so about half as opaque.
inline const gui::Color cCaptionModifiedColor(42, 52, 26, 128);
inline const gui::Color cBankUsedColor(0, 0, 0, 200);
// Black like the used colour, but alpha 64 against 200 leaves the caption faint yet still legible
// as a button that can be clicked.
inline const gui::Color cBankEmptyColor(0, 0, 0, 64);

// The product's editor: the fixed 640 x 513 window that edits every parameter of the delay
// engine, with drag-and-drop modulation, a strip of eight modulation slots shown in three banks,
// the delay-time labels and the interactive filter display. Main thread only.
class DuskvaleInterface : public ModulationMatrixPluginInterface {
public:
    class SlotUnit;
    class SlotMask;
    class DuskvaleSlotOrderStage;

    // Ties a hotspot button to the delay line and offset it sets. Clicks are resolved by looking
    // up the button pointer in the list of these, and updateDelay walks the same list to show or
    // hide the buttons of one line.
    struct HotspotInfo {
        gui::Button* button;
        int delayLine; // 0 left, 1 right
        // Offset in the transformed units of delayOffset, not the raw parameter value;
        // hotspotClick inverts the transform before sending it.
        float factor;
    };

    // Units times banks gives 24 slots, numbered through all banks: slot 17 is in bank 17 / 8 = 2,
    // at unit 17 % 8 = 1.
    static constexpr int cNumSlotUnits = 8;
    static constexpr int cNumBanks = 3;
    static constexpr int cSlotStripTop = 294;

    // Throws the loader's exception when a skin is missing or unreadable; the user interface is
    // gone then, as the base promises.
    DuskvaleInterface(gui::UserInterface* ui, DuskvalePlugin* plugin,
                      GenericPluginInterface::InterfaceListener* listener);
    // Defined out of line because sectionPresetHandlers owns objects of a type that is only
    // forward-declared here; unique_ptr needs the complete type where it deletes them.
    ~DuskvaleInterface() override;

    gui::ImageLabel* getHintWindow() override { return hintWindow; }
    gui::Label* getValueTooltip() override { return valueTooltip; }
    void propertyChange(const AbstractProperty* property) override;
    void showAboutDialog() override;
    void updateGeneralControls(int id) override;
    void updateParameterControl(int index) override;
    void updatePresetControls() override;
    void updateReceivedMidi() override;
    // Both ends are inclusive and follow the active bank.
    void getPreferredSlotRange(int& first, int& last) override;
    SlotOrderStage* getSlotOrderStage() override;
    // This and getSlotTargetPos place a slot relative to the active bank, so a result goes stale
    // once the bank changes.
    gui::Point getSlotSourcePos(int slot) override;
    gui::Point getSlotTargetPos(int slot) override;
    gui::Point getDragTargetPos(int target) override;
    void makeConnection(int slot, int source, int target) override;

    // The line is 0 for left and 1 for right, the same numbering as HotspotInfo::delayLine.
    void updateDelay(int line, DelaySync sync);
    void updateFilter(int filter, bool enabled);
    // The index is zero-based, while the ids passed to updateGeneralControls count the LFOs from
    // 1.
    void updateLFO(int lfo, SyncMode mode);
    // Must run again whenever a slot parameter or the active bank changes, as the fading depends
    // on both.
    void updateBankButtons();
    bool isBankEmpty(int bank);
    // Expects a bank from 0 to cNumBanks - 1; the value goes straight into array indexing without
    // a range check.
    void activateSlotBank(int bank);

    // The click handlers receive the control as an untyped pointer and identify it by comparing
    // addresses with the stored buttons.
    void bankButtonClick(void* sender);
    void hotspotClick(void* sender);
    void buttonClick(void* sender);
    // The filter display reports a gesture as start, change and end, with a separate set of
    // handlers for each filter, so the filter is known without looking at the sender.
    void filterControllerStartChange1(void* sender);
    void filterControllerStartChange2(void* sender);
    void filterControllerChange1(void* sender);
    void filterControllerChange2(void* sender);
    void filterControllerEndChange1(void* sender);
    void filterControllerEndChange2(void* sender);

    gui::Button* createComPresetButton(int x, int y, DuskvaleComponent component);
    gui::Button* createHotspot(int x, int y, int line, float factor);
    FloatValueLabel* createValueLabel(int x, int y, FloatPluginParameter* parameter,
                                      FloatPluginParameterTransform* transform);

    DuskvalePlugin* getDuskvalePlugin() const { return duskvale; }
    int getActiveBank() const { return activeBank; }
    const std::vector<HotspotInfo>& getHotspots() const { return hotspots; }
    // Takes the position in the strip, 0 to 7, not a slot number; the slot shown there is
    // cNumSlotUnits * activeBank + unit.
    SlotUnit* getSlotUnit(int unit) const { return slotUnits[unit]; }
    SlotMask* getSlotMask() const { return slotMask; }
    DuskvaleSlotOrderStage* getDuskvaleSlotOrderStage() const { return slotOrderStage; }
    gui::Button* getBankButton(int bank) const { return bankButtons[bank]; }
    gui::Button* getPresetsButton() const { return presetsButton; }
    gui::Button* getLearnButton() const { return learnButton; }
    gui::Button* getSectionPresetButton(int component) const {
        return sectionPresetButtons[component];
    }
    gui::Knob* getDelayTimeKnob(int line) const { return delayTimeKnobs[line]; }
    gui::Knob* getDelayOffsetKnob(int line) const { return delayOffsetKnobs[line]; }
    gui::Image* getOffsetBackground(int line) const { return offsetBackgrounds[line]; }
    FloatValueLabel* getDelayTimeLabel(int line) const { return delayTimeLabels[line]; }
    gui::Knob* getLFOFrequencyKnob(int lfo) const { return lfoFrequencyKnobs[lfo]; }
    gui::Knob* getLFOSyncFrequencyKnob(int lfo) const { return lfoSyncFrequencyKnobs[lfo]; }
    gui::Image* getSyncBackground(int lfo) const { return syncBackgrounds[lfo]; }
    gui::Light* getLFOLight(int lfo) const { return lfoLights[lfo]; }
    gui::Light* getEGLight() const { return egLight; }
    gui::Light* getMidiLight() const { return midiLight; }
    DuskvaleFilterController* getFilterDisplay() const { return filterDisplay; }
    gui::Image* getFeedbackDimmer() const { return feedbackDimmer; }
    gui::Image* getDelayDimmer() const { return delayDimmer; }
    gui::Image* getFilterDimmer(int filter) const { return filterDimmers[filter]; }
    gui::Image* getDryDimmer() const { return dryDimmer; }

    // The skins the slot strip shares.
    gui::Button::Style* getPlainButtonStyle() const { return plainButtonStyle; }
    gui::Button::Style* getBypassButtonStyle() const { return bypassButtonStyle; }
    gui::Button::Style* getClearButtonStyle() const { return clearButtonStyle; }
    gui::Button::Style* getSlotDragButtonStyle() const { return slotDragButtonStyle; }
    gui::Knob::Style* getSmallKnobStyle() const { return smallKnobStyle; }
    gui::Switch::Style* getVerticalSwitchStyle() const { return verticalSwitchStyle; }

private:
    void loadSkins();
    void buildTopBar();
    void buildDelaySection();
    void delayKnobs(int line, int y, DelayParameterSet& set, int timeTarget);
    void buildHotspots();
    void buildFilterSection();
    void buildFilterDisplay();
    void buildOutputSection();
    void buildModulationSections();
    void buildSlotStrip();
    void buildOverlays();
    void linkPairs();

    gui::Knob* targetKnob(int x, int y, gui::Knob::Style* style, FloatPluginParameter& parameter,
                          int target);
    gui::Button* toggle(int x, int y, gui::Button::Style* style,
                        const AbstractPluginParameter& parameter);
    gui::Switch* switchFor(int x, int y, const AbstractPluginParameter& parameter);
    gui::SelectButton* select(int x, int y, int w, const AbstractPluginParameter& parameter);
    gui::Image* dimmer(int x, int y, const std::string& name);
    // Each start needs a matching end for the same filter, otherwise the listener is left with
    // four open gestures.
    void startFilterChange(FilterParameterSet& filter);
    void endFilterChange(FilterParameterSet& filter);
    void sendFilterValues(FilterParameterSet& filter, float frequency, float peak, int response,
                          int slope);
    void setShown(gui::Control* control, bool shown);

    DuskvalePlugin* duskvale;
    // May be null; edits are then not sent, and the shown handlers check for it before each use.
    GenericPluginInterface::InterfaceListener* listener;

    gui::Knob::Style* knobStyle = nullptr;
    gui::Knob::Style* outerKnobStyle = nullptr;
    gui::Knob::Style* smallKnobStyle = nullptr;
    gui::Knob::Style* syncKnobStyle = nullptr;
    gui::Switch::Style* horizontalSwitchStyle = nullptr;
    gui::Switch::Style* verticalSwitchStyle = nullptr;
    gui::Button::Style* genericButtonStyle = nullptr;
    gui::Button::Style* slotBankButtonStyle = nullptr;
    gui::Button::Style* plainButtonStyle = nullptr;
    gui::Button::Style* bypassButtonStyle = nullptr;
    gui::Button::Style* menuButtonStyle = nullptr;
    gui::Button::Style* clearButtonStyle = nullptr;
    gui::Button::Style* toggleStyle = nullptr;
    gui::Button::Style* midiToggleStyle = nullptr;
    gui::Button::Style* monoToggleStyle = nullptr;
    gui::Button::Style* lockToggleStyle = nullptr;
    gui::Button::Style* invertToggleStyle = nullptr;
    gui::Button::Style* hotspotButtonStyle = nullptr;
    gui::Button::Style* slotDragButtonStyle = nullptr;
    gui::Light::Style* lightStyle = nullptr;
    GenericDialog::Style* dialogStyle = nullptr;

    // The handlers are owned here, whereas the buttons beside them are plain pointers that this
    // class does not hold through a smart pointer.
    std::unique_ptr<ComponentPresetHandler> sectionPresetHandlers[cNumComponents];
    gui::Button* sectionPresetButtons[cNumComponents] = {};

    gui::Button* previousButton = nullptr;
    gui::Button* presetsButton = nullptr;
    gui::Button* nextButton = nullptr;
    gui::Button* helpButton = nullptr;
    // Time and offset knobs form a pair for each line: updateDelay shows the time knob when the
    // line runs free and the offset knob when it is synchronised, never both.
    gui::Knob* delayTimeKnobs[2] = {};
    gui::Knob* delayOffsetKnobs[2] = {};
    gui::Image* offsetBackgrounds[2] = {};
    FloatValueLabel* delayTimeLabels[2] = {};
    std::vector<HotspotInfo> hotspots;
    // Works in both directions: parameter updates write its properties, and the change handlers
    // read the same properties back to send them on.
    DuskvaleFilterController* filterDisplay = nullptr;
    gui::Image* feedbackDimmer = nullptr;
    gui::Image* delayDimmer = nullptr;
    gui::Image* filterDimmers[2] = {};
    gui::Image* dryDimmer = nullptr;
    // Paired like the delay knobs: updateLFO shows this one in free mode and the sync knob with
    // its background in the other modes.
    gui::Knob* lfoFrequencyKnobs[2] = {};
    gui::Knob* lfoSyncFrequencyKnobs[2] = {};
    gui::Image* syncBackgrounds[2] = {};
    gui::Light* lfoLights[2] = {};
    gui::Light* egLight = nullptr;
    gui::Light* midiLight = nullptr;
    gui::Button* learnButton = nullptr;
    gui::Button* learnMenuButton = nullptr;
    gui::Button* bankButtons[cNumBanks] = {};
    // Set through activateSlotBank, which also moves the lit button and the slot units; changing
    // it alone would leave them pointing at the old bank.
    int activeBank = 0;
    SlotUnit* slotUnits[cNumSlotUnits] = {};
    SlotMask* slotMask = nullptr;
    DuskvaleSlotOrderStage* slotOrderStage = nullptr;
    // First and last parameter index of the modulation slots, both inclusive;
    // updateParameterControl refreshes the whole strip when an index falls between them.
    int firstSlotParameter = 0;
    int lastSlotParameter = 0;
    gui::ImageLabel* hintWindow = nullptr;
    gui::Label* valueTooltip = nullptr;
};
