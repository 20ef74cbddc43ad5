// The preset menu and the whole-plug-in preset actions.

#include "editor/EditorMessages.h"
#include "editor/GenericPluginInterface.h"
#include "editor/presets/PresetMenu.h"
#include "gui/FileDialogs.h"
#include "gui/Menu.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

#include <memory>

// The index -1 asks for the manager of whole plug-in presets; all the actions below go through it.
PresetManager* GenericPluginInterface::presetManager() const {
    return plugin->getPresetManager(-1);
}

void GenericPluginInterface::showSaveFailure() {
    userInterface->showMessage(cSaveFailureMessage);
}

void GenericPluginInterface::initializePresetMenu() {
    PresetManager* manager = presetManager();
    PresetContext* context = plugin->getPresetContext();
    GenericPlugin::Settings& settings = *GenericPlugin::sSettings;
    // The view mode is fixed while the menu is filled, so a change of the setting needs a rebuild.
    // The last argument is the current preset's path, made by putting the manager's folder before
    // the context's relative path.
    fillPresetMenu(presetMenu.get(), *manager, this,
                   settings.ViewProgramNumbersEnabled.get() ? PresetFolder::cViewProgramNames
                                                            : PresetFolder::cViewNames,
                   manager->getPath() + context->path.get());
    presetMenu->addDivider();
    if (settings.SavePresetItemEnabled.get())
        presetMenu->add(
            new gui::MenuItem("Save", makeHandler(this, &GenericPluginInterface::saveItemClick)));
    presetMenu->add(new gui::MenuItem("Save As...",
                                      makeHandler(this, &GenericPluginInterface::saveAsItemClick)));
    presetMenu->addDivider();
    auto* numbers =
        new gui::MenuItem("View Bank/Program Numbers",
                          makeHandler(this, &GenericPluginInterface::viewProgramNumbersClick));
    numbers->checkMark = settings.ViewProgramNumbersEnabled.get();
    presetMenu->add(numbers);
    presetMenu->add(new gui::MenuItem(
        "Change Preset Folder...", makeHandler(this, &GenericPluginInterface::changeFolderClick)));
}

void GenericPluginInterface::presetClick(Preset* preset) {
    loadPreset(preset);
}

// Loading from the menu and stepping to a neighbour both end here, so a failure shows the same
// message either way.
void GenericPluginInterface::loadPreset(Preset* preset) {
    if (!plugin->loadPreset(preset))
        userInterface->showMessage(cPresetLoadFailureMessage);
}

void GenericPluginInterface::loadNextPreset() {
    loadNeighbour(PresetManager::cFindNext);
}

void GenericPluginInterface::loadPreviousPreset() {
    loadNeighbour(PresetManager::cFindPrevious);
}

// The search starts from the current preset's path. When it finds no neighbour, the current preset
// stays loaded and no message appears.
void GenericPluginInterface::loadNeighbour(int option) {
    PresetContext* context = plugin->getPresetContext();
    Preset* preset =
        presetManager()->findPresetByPath(context->path.get(), PresetManager::FindOption(option));
    if (preset)
        loadPreset(preset);
}

// The Preset exists only for the duration of this call and serves to name the target file. Save
// and Save As both end here, so they report a failure alike.
void GenericPluginInterface::saveToFile(const std::string& path) {
    Preset preset(path);
    if (!plugin->savePreset(&preset))
        showSaveFailure();
}

void GenericPluginInterface::saveItemClick(void* sender) {
    PresetContext* context = plugin->getPresetContext();
    // Without a name there is no current preset to save, and the click does nothing.
    if (context->name.get().empty())
        return;
    // A relative path is appended to the manager's folder as it is, so the folder has to end with
    // a separator: "/presets/" and "Bass/Deep.qmp" give "/presets/Bass/Deep.qmp". A path that
    // starts with a slash is used unchanged.
    const std::string& path = context->path.get();
    // A preset saved outside the root keeps its absolute path; without a path there is no file
    // to save over.
    if (path.empty())
        saveAsItemClick(sender);
    else if (path[0] == '/')
        saveToFile(path);
    else
        saveToFile(presetManager()->getPath() + path);
}

void GenericPluginInterface::saveAsItemClick(void*) {
    PresetManager* manager = presetManager();
    std::unique_ptr<gui::SaveDialog> dialog(userInterface->createSaveDialog());
    dialog->folder = manager->getPath();
    dialog->filter = "Quellmark Presets (*.qmp)|*.qmp|All Files (*.*)|*.*";
    dialog->extension = "qmp";
    // Cancelling writes no file, but initializes the manager again with the folder it already has.
    if (dialog->execute())
        saveToFile(dialog->filePath.get());
    else
        manager->initialize(manager->getPath());
}

void GenericPluginInterface::changeFolderClick(void*) {
    PresetManager* manager = presetManager();
    std::unique_ptr<gui::SelectFolderDialog> dialog(userInterface->createSelectFolderDialog());
    dialog->title = "Select a folder to store your presets:";
    dialog->folder = manager->getPath();
    // Cancelling leaves the manager and its folder as they were.
    if (dialog->execute())
        manager->initialize(dialog->folder.get());
}

// The rebuild is needed because both the names and the check mark are taken from the setting only
// when the menu is filled.
void GenericPluginInterface::viewProgramNumbersClick(void*) {
    Property<bool>& setting = GenericPlugin::sSettings->ViewProgramNumbersEnabled;
    setting = !setting.get();
    initializePresetMenu();
}
