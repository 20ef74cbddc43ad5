/*
 * Decodes each named skin once into a map that lasts for the test program, and does the colour
 * arithmetic for the tests, which works on the colours passed in and shares no state with the map.
 */
#include "resources/support/BuiltSkins.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "gui/offscreen/OffscreenBitmap.h"

namespace resources_test {

gui::Bitmap& builtSkin(const std::string& name) {
    static std::map<std::string, std::unique_ptr<gui::Bitmap>> loaded;
    // A new name gets an empty slot, filled below; later calls return the same bitmap.
    auto& slot = loaded[name];
    if (!slot) {
        auto bitmap = std::make_unique<gui::OffscreenBitmap>();
        bitmap->loadFromResource(name);
        slot = std::move(bitmap);
    }
    return *slot;
}

namespace {

double linear(unsigned char channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(gui::Color c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

} // namespace

double contrast(gui::Color a, gui::Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

gui::Color over(gui::Color top, gui::Color under) {
    auto channel = [&](unsigned char t, unsigned char u) {
        // Integer division rounds down: 200 over 90 at alpha 128 gives 37030 / 255 = 145.
        return static_cast<unsigned char>((t * top.a + u * (255 - top.a)) / 255);
    };
    return gui::Color(channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b),
                      255);
}

} // namespace resources_test
