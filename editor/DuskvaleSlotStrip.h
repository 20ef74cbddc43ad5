#pragma once

#include "editor/DuskvaleInterface.h"
#include "editor/SlotOrderStage.h"
#include "gui/Component.h"
#include "gui/Control.h"
#include "gui/Geometry.h"

namespace gui {
class Image;
class Label;
class SelectButton;
class Switch;
class Timer;
class ToggleButton;
} // namespace gui

class ModulationSlotParameterSet;
class ModulationTargetKnob;
class SlotOrderButton;

// The controls of one modulation slot in an 80 x 95 unit of the strip; it can be rebound to any
// slot, which is how the strip shows another bank.
class DuskvaleInterface::SlotUnit : public gui::Component {
public:
    static constexpr int cWidth = 80;
    static constexpr int cHeight = 95;

    // (x, y) is the unit's top-left in window coordinates; the unit shows slot unitIndex.
    SlotUnit(DuskvaleInterface* editor, int unitIndex, int x, int y);

    // Unbinds the old slot's parameters and binds the new one's; the caller updates the
    // controls afterwards.
    void setSlotIndex(int slot);
    void clearButtonClick(void* sender);
    // The warning shows for a slot that is set up, not bypassed and still has no effect.
    void updateWarning();

    int getSlotIndex() const { return slotIndex; }
    gui::Control* getContainer() const { return container; }
    gui::ToggleButton* getBypassToggle() const { return bypassToggle; }
    gui::Button* getClearButton() const { return clearButton; }
    gui::Switch* getInvertSwitch() const { return invertSwitch; }
    ModulationTargetKnob* getLevelKnob() const { return levelKnob; }
    SlotOrderButton* getOrderHandle() const { return orderHandle; }
    gui::Label* getNumberLabel() const { return numberLabel; }
    gui::SelectButton* getSourceSelect() const { return sourceSelect; }
    gui::SelectButton* getTargetSelect() const { return targetSelect; }
    gui::Image* getWarningImage() const { return warningImage; }

private:
    ModulationSlotParameterSet* slotParameters(int slot) const;
    void bind(int slot, bool on);

    gui::Control* container = nullptr;
    gui::ToggleButton* bypassToggle = nullptr;
    gui::Button* clearButton = nullptr;
    DuskvaleInterface* editor;
    gui::Switch* invertSwitch = nullptr;
    ModulationTargetKnob* levelKnob = nullptr;
    SlotOrderButton* orderHandle = nullptr;
    int slotIndex = -1;
    gui::Label* numberLabel = nullptr;
    gui::SelectButton* sourceSelect = nullptr;
    gui::SelectButton* targetSelect = nullptr;
    gui::Image* warningImage = nullptr;
};

// A translucent cover over the parts of the shown slots that have no effect. Its opacity stays
// below the mouse threshold, so every press reaches the controls under it.
class DuskvaleInterface::SlotMask : public gui::Control {
public:
    static constexpr int cOpacity = 130;

    explicit SlotMask(DuskvaleInterface* editor);
    void paint(const gui::Canvas& canvas) override;

private:
    DuskvaleInterface* editor;
};

// While a slot's handle is dragged: a ghost of the slot follows the pointer, a marker shows the
// destination, and the shown bank steps while the pointer stays beyond the left or right edge.
// The release moves the slot.
class DuskvaleInterface::DuskvaleSlotOrderStage : public SlotOrderStage {
public:
    static constexpr int cBankStepInterval = 600;

    explicit DuskvaleSlotOrderStage(DuskvaleInterface* editor);

    void beginOrder(const gui::Point& point, SlotOrderButton* handle) override;
    void updateOrder(const gui::Point& point) override;
    void endOrder() override;
    gui::Point getResultMarkerPosition(const gui::Point& point);
    void updateResultIndex(const gui::Point& point);
    void timerTimer(void* sender);

    int getEdgeDirection() const { return edgeDirection; }
    gui::Image* getGhost() const { return ghost; }
    gui::Image* getMarker() const { return marker; }
    gui::Timer* getBankTimer() const { return bankTimer; }
    int getFrom() const { return from; }
    int getResult() const { return result; }
    int getBank() const { return bank; }

private:
    int edgeDirection = 0;
    gui::Point grabOffset{0, 0};
    gui::Image* ghost = nullptr;
    DuskvaleInterface* editor;
    int from = -1;
    int result = -1;
    gui::Image* marker = nullptr;
    int bank = 0;
    gui::Timer* bankTimer = nullptr;
};
