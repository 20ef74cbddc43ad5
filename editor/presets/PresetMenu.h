#pragma once

#include "plugin/presets/PresetFolder.h"
#include "plugin/presets/PresetListener.h"

#include <string>

namespace gui {
class Menu;
}

// Fills the menu anew from a preset folder's tree: a submenu per subfolder, then an item per
// preset; the items on the way to currentPath carry check marks. A tree without folders and
// presets gives the single disabled item "(No Presets)".
void fillPresetMenu(gui::Menu* menu, const PresetFolder& folder, PresetListener* listener,
                    PresetFolder::ViewOptions options, const std::string& currentPath);
