/*
 * Builds a preset menu by walking the folder tree, calling itself once per subfolder with that
 * folder's item as the menu to fill. The path of the current preset is handed down only where it
 * leads.
 */
#include "editor/presets/PresetMenu.h"

#include "editor/presets/PresetMenuItem.h"
#include "gui/Menu.h"
#include "plugin/presets/Preset.h"

void fillPresetMenu(gui::Menu* menu, const PresetFolder& folder, PresetListener* listener,
                    PresetFolder::ViewOptions options, const std::string& currentPath) {
    menu->clear();
    // An empty subfolder also gets this disabled entry, because the recursion passes through here.
    if (folder.getFolderCount() == 0 && folder.getPresetCount() == 0) {
        auto* item = new gui::MenuItem("(No Presets)");
        item->enabled = false;
        menu->add(item);
        return;
    }
    for (int i = 0; i < folder.getFolderCount(); ++i) {
        const PresetFolder* subfolder = folder.getFolder(unsigned(i));
        auto* item = new gui::MenuItem(subfolder->getName());
        // An empty path skips the search, so branches off the way are filled without looking for
        // the preset again.
        bool onTheWay = !currentPath.empty() && subfolder->containsPreset(currentPath);
        if (onTheWay)
            item->checkMark = true;
        fillPresetMenu(item, *subfolder, listener, options, onTheWay ? currentPath : std::string());
        menu->add(item);
    }
    for (int i = 0; i < folder.getPresetCount(); ++i) {
        Preset* preset = folder.getPreset(unsigned(i));
        // The option changes only the label; the check mark below goes by path.
        const std::string& label = (options & PresetFolder::cViewProgramNames)
                                       ? preset->getProgramName()
                                       : preset->getName();
        auto* item = new PresetMenuItem(label, preset, listener);
        if (!currentPath.empty() && currentPath == preset->getPath())
            item->checkMark = true;
        menu->add(item);
    }
}
