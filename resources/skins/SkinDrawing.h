#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "resources/skins/SkinCanvas.h"

namespace skins {

using Skins = std::map<std::string, SkinCanvas>;

void drawKnobs(Skins& skins);   // knob, outer knob, small knob, sync wheel
void drawKeys(Skins& skins);    // buttons, toggles and their overlays, switches, lights
void drawWindows(Skins& skins); // plates, display windows, hint, dialog, warning, dots
SkinCanvas drawBackground();    // the window with every legend
void drawDimmers(Skins& skins, const SkinCanvas& background);

// Draws one skin, naming it in any failure (a missing face, say).
template <typename Draw> void drawNamed(Skins& skins, const std::string& name, Draw draw) {
    try {
        skins.emplace(name, draw());
    } catch (const std::exception& e) {
        throw std::runtime_error(name + ": " + e.what());
    }
}

// Shared pieces.
enum class KeyState { Normal, Active, Down };
// A raised cream key filling the box: dark border, vertical face gradient by state, top
// highlight. Uniform along x between the corners, so it stretches three-slice.
void drawKey(SkinCanvas& canvas, const Box& box, KeyState state, float radius);
// A lamp (LED) about a centre: unlit glass or lit with a glow of the accent.
void drawLamp(SkinCanvas& canvas, float cx, float cy, float radius, bool lit);
// A recessed near-black window for white text, filling the box.
void drawDarkWindow(SkinCanvas& canvas, const Box& box, float radius);
// The scale of a knob's sweep (300 degrees from 7 to 5 o'clock): ticks between two radii.
void drawScale(SkinCanvas& canvas, float cx, float cy, float inner, float outer, int steps,
               const Colour& colour);
// Angle in degrees clockwise from 12 o'clock to the point at radius r about the centre.
void polar(float cx, float cy, float degrees, float r, float& x, float& y);

} // namespace skins
