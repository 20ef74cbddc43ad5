#pragma once

class Preset;

// Receives the preset chosen in a preset menu. The store knows nothing of menus; the editor's
// menus call this.
class PresetListener {
public:
    virtual void presetClick(Preset* preset) = 0;

protected:
    virtual ~PresetListener() = default;
};
