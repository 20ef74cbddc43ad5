#pragma once

#include "gui/Bitmap.h"

namespace gui {

// A software bitmap whose pixels are stored as the bytes r, g, b, a.
class OffscreenBitmap : public Bitmap {
public:
    Pixel colorToPixel(Color color) override { return Pixel{{color.r, color.g, color.b, color.a}}; }
    Color pixelToColor(Pixel p) override {
        return Color(p.bytes[0], p.bytes[1], p.bytes[2], p.bytes[3]);
    }
};

} // namespace gui
