#pragma once

#include "editor/GenericPluginInterface.h"
#include "gui/Button.h"
#include "gui/Geometry.h"
#include "gui/Knob.h"

#include <string>
#include <vector>

class AbstractPluginParameter;
class ModulationDragStage;
class ModulationMatrixPlugin;
class ModulationSourceButton;
class ModulationTargetKnob;
class ModulationTargetLayer;
class SlotOrderButton;
class SlotOrderStage;

// The editor base of a plug-in with a modulation matrix: source icons that are dragged onto
// target knobs to connect them in a free slot, connection views on a double-click, and handles
// that reorder slots. Slots change only through the plug-in's matrix controller, whose writes are
// host parameter changes. The product says where slots are drawn and which ones are preferred.
// Main thread only.
class ModulationMatrixPluginInterface : public GenericPluginInterface {
public:
    // The layer and the stage are made here, invisible; initialize puts them on the window.
    ModulationMatrixPluginInterface(gui::UserInterface* ui, ModulationMatrixPlugin* plugin,
                                    InterfaceListener* listener, const std::string& backgroundName,
                                    float contrast);
    ~ModulationMatrixPluginInterface() override;

    void updateParameterControl(int index) override;

    // A press on a source button began a new gesture.
    virtual void sourceButtonPressed() {}
    // A view of a source button has ended.
    virtual void reservedModulationHook() {}
    // The slots tried first for a new connection; all of them here.
    virtual void getPreferredSlotRange(int& first, int& last);
    virtual SlotOrderStage* getSlotOrderStage() = 0;
    // Window points where a line from a source enters the slot and a line to a target leaves it.
    virtual gui::Point getSlotSourcePos(int slot) = 0;
    virtual gui::Point getSlotTargetPos(int slot) = 0;
    // The window point of a target's knob; (0, 0) when it has none.
    virtual gui::Point getDragTargetPos(int target);
    // The window point at the centre of a source's button; (0, 0) when it has none.
    virtual gui::Point getSourceButtonPos(int source);
    virtual void makeConnection(int slot, int source, int target);

    // Puts the layer, then the stage, on top of the window, then initializes the base. Called
    // once, after every control exists.
    void initialize();

    // Factories placing in the active container at window coordinates.
    void createSourceButton(int sourceIndex, int x, int y);
    ModulationTargetKnob* createTargetKnob(int x, int y, gui::Knob::Style* style);
    SlotOrderButton* createSlotOrderButton(int x, int y, gui::Button::Style* style, int slot);

    using GenericPluginInterface::setControl;
    // Binds the knob to the parameter and makes it the drop target of the matrix target; a null
    // knob removes every registration of the target and unbinds the parameter.
    void setControl(const AbstractPluginParameter& parameter, int targetIndex, gui::Knob* knob);

    ModulationMatrixPlugin* getMatrixPlugin() const { return matrixPlugin; }
    ModulationDragStage* getDragStage() const { return dragStage; }
    ModulationTargetLayer* getTargetLayer() const { return targetLayer; }
    gui::Button::Style* getSourceButtonStyle() const { return sourceButtonStyle; }
    const std::vector<ModulationSourceButton*>& getSourceButtons() const { return sourceButtons; }

protected:
    // All four belong to the user interface.
    ModulationDragStage* dragStage = nullptr;
    ModulationMatrixPlugin* matrixPlugin;
    gui::Button::Style* sourceButtonStyle = nullptr;
    ModulationTargetLayer* targetLayer = nullptr;
    std::vector<ModulationSourceButton*> sourceButtons; // in creation order, not owned
};
