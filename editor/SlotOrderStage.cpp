#include "editor/SlotOrderStage.h"

#include "editor/ModulationMatrixPluginInterface.h"

SlotOrderStage::SlotOrderStage(ModulationMatrixPluginInterface* editor)
    : gui::Control(editor->getUserInterface()) {
    GenericPlugin* plugin = editor->getPlugin();
    setBounds(0, 0, plugin->getInterfaceWidth(), plugin->getInterfaceHeight());
    visible = false;
}

SlotOrderStage::~SlotOrderStage() = default;
