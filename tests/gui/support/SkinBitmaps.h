#pragma once

// Skins drawn in code for the control tests: solid pictures, pictures with transparent parts,
// and a reader of what the offscreen window shows.

#include "gui/Bitmap.h"
#include "gui/offscreen/OffscreenInterface.h"

namespace guitest {

// An opaque w x h picture of one colour.
inline void paintSolid(gui::Bitmap* bitmap, int w, int h, gui::Color color) {
    bitmap->hasAlpha = false;
    bitmap->resize(w, h);
    bitmap->fillRect(gui::Rect(w, h), color);
}

// A w x h picture, transparent but for the opaque rectangle.
inline void paintSpot(gui::Bitmap* bitmap, int w, int h, const gui::Rect& spot, gui::Color color) {
    bitmap->resize(w, h);
    bitmap->hasAlpha = true;
    bitmap->fillRect(spot, color);
}

// A w x h disc of the colour about the picture's centre, transparent outside.
inline void paintDisc(gui::Bitmap* bitmap, int size, gui::Color color) {
    bitmap->resize(size, size);
    bitmap->hasAlpha = true;
    const int c = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= c * c)
                bitmap->setPixel(gui::Point(x, y), color);
}

// The colour the window shows at a window point, after painting what is pending.
inline gui::Color shownAt(gui::OffscreenInterface& ui, const gui::Point& p) {
    return ui.render()->getPixel(p);
}

} // namespace guitest
