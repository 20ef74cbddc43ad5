#pragma once

#include "editor/GenericPluginInterface.h"
#include "plugin/presets/PresetListener.h"

#include <memory>

class ParameterCollection;
class Preset;
class PresetManager;

namespace gui {
class PopupMenu;
class UserInterface;
} // namespace gui

// The presets of one section of the plug-in: a menu that lists the section's store, loads the
// chosen file into the section's parameters and saves them under a new name.
class ComponentPresetHandler : public PresetListener {
public:
    static constexpr int cFileVersion = 1;

    ComponentPresetHandler(gui::UserInterface* ui, ParameterCollection* collection,
                           PresetManager* presetManager,
                           GenericPluginInterface::InterfaceListener* listener);
    ~ComponentPresetHandler() override;
    ComponentPresetHandler(const ComponentPresetHandler&) = delete;
    ComponentPresetHandler& operator=(const ComponentPresetHandler&) = delete;

    void presetClick(Preset* preset) override;

    void menuPopup(void* sender);
    void initializeMenu();
    void loadPreset(Preset* preset);
    void saveItemClick(void* sender);

    gui::PopupMenu* getMenu() const { return menu.get(); }

private:
    ParameterCollection* collection;
    GenericPluginInterface::InterfaceListener* listener;
    std::unique_ptr<gui::PopupMenu> menu;
    PresetManager* presetManager;
    gui::UserInterface* userInterface;
};
