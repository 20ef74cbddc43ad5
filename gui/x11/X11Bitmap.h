#pragma once

#include "gui/Bitmap.h"

namespace gui {

// The software bitmap with the pixel layout of a 24-bit true-colour X visual: the bytes b, g, r,
// a, i.e. 0xAARRGGBB as a little-endian word, so the window blit can hand the pixels to the
// server as they are. Every bitmap of the X11 interface has this layout, since the rasteriser
// blends pixels byte by byte.
class X11Bitmap : public Bitmap {
public:
    Pixel colorToPixel(Color color) override { return Pixel{{color.b, color.g, color.r, color.a}}; }
    Color pixelToColor(Pixel p) override {
        return Color(p.bytes[2], p.bytes[1], p.bytes[0], p.bytes[3]);
    }
};

} // namespace gui
