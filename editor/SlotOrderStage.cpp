/*
 * Lays the slot-order overlay over the editor at construction and leaves the drag to derived
 * stages.
 */
#include "editor/SlotOrderStage.h"

#include "editor/GestureParts.h"
#include "editor/ModulationMatrixPluginInterface.h"

SlotOrderStage::SlotOrderStage(ModulationMatrixPluginInterface* editor)
    : gui::Control(editor->getUserInterface()) {
    coverEditor(this, editor);
}

SlotOrderStage::~SlotOrderStage() = default;
