/*
 * Passes its preset to the listener when clicked; without a listener a click does nothing.
 */
#include "editor/presets/PresetMenuItem.h"

PresetMenuItem::PresetMenuItem(const std::string& label, Preset* preset, PresetListener* listener)
    : gui::MenuItem(label), listener(listener), preset(preset) {}

void PresetMenuItem::click() {
    if (listener)
        listener->presetClick(preset);
}
