#pragma once

#include "gui/Menu.h"
#include "plugin/presets/PresetListener.h"

#include <string>

// A menu item for one preset. The preset belongs to the store and is valid until the store is
// scanned again; menus are filled anew each time they open.
class PresetMenuItem : public gui::MenuItem {
public:
    PresetMenuItem(const std::string& label, Preset* preset, PresetListener* listener);

    void click() override;

    Preset* getPreset() const { return preset; }
    PresetListener* getListener() const { return listener; }

private:
    PresetListener* listener;
    Preset* preset;
};
