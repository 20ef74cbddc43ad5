/*
 * Connects a preset menu to the parameters of one section. Opening the menu rereads the store and
 * fills the entries; a chosen preset goes to the collection, and the last entry saves the current
 * values through a file dialog. Failures to load or save are shown to the user as messages.
 */
#include "editor/ComponentPresetHandler.h"

#include "editor/EditorMessages.h"
#include "editor/presets/PresetMenu.h"
#include "gui/FileDialogs.h"
#include "gui/Menu.h"
#include "gui/UserInterface.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

#include <string>

ComponentPresetHandler::ComponentPresetHandler(gui::UserInterface* ui,
                                               ParameterCollection* collection,
                                               PresetManager* presetManager,
                                               GenericPluginInterface::InterfaceListener* listener)
    : collection(collection), listener(listener), menu(ui->createPopupMenu()),
      presetManager(presetManager), userInterface(ui) {
    menu->onPopup = makeHandler(this, &ComponentPresetHandler::menuPopup);
}

// Defined here because the header only declares PopupMenu, and unique_ptr needs the full type to
// delete it.
ComponentPresetHandler::~ComponentPresetHandler() = default;

void ComponentPresetHandler::presetClick(Preset* preset) {
    loadPreset(preset);
}

void ComponentPresetHandler::menuPopup(void*) {
    initializeMenu();
}

void ComponentPresetHandler::initializeMenu() {
    // Read again at each popup, so files added or removed meanwhile are taken into account. The
    // path is passed as a copy, independent of the one the manager holds.
    presetManager->initialize(std::string(presetManager->getPath()));
    fillPresetMenu(menu.get(), *presetManager, this, PresetFolder::cViewNames, "");
    menu->addDivider();
    menu->add(
        new gui::MenuItem("Save As...", makeHandler(this, &ComponentPresetHandler::saveItemClick)));
}

void ComponentPresetHandler::loadPreset(Preset* preset) {
    if (!collection->loadPreset(preset, cFileVersion))
        userInterface->showMessage(cPresetLoadFailureMessage);
}

void ComponentPresetHandler::saveItemClick(void*) {
    const std::string& ext = presetManager->getExtension();
    std::unique_ptr<gui::SaveDialog> dialog(userInterface->createSaveDialog());
    dialog->folder = presetManager->getPath();
    dialog->filter = "Quellmark Component Presets (*" + ext + ")|*" + ext + "|All Files (*.*)|*.*";
    // The dialog gets the extension without its first character, so ".abc" becomes "abc". The
    // empty case is kept apart because substr(1) throws on an empty string.
    dialog->extension = ext.empty() ? std::string() : ext.substr(1);
    if (dialog->execute()) {
        Preset preset(dialog->filePath.get());
        if (!collection->savePreset(&preset, cFileVersion))
            userInterface->showMessage(cSaveFailureMessage);
    }
    // Runs after a cancelled or failed save too.
    presetManager->initialize(std::string(presetManager->getPath()));
}
