#pragma once

namespace gui {

// 8-bit RGBA, not premultiplied; a is the opacity (255 opaque).
struct Color {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    unsigned char a = 0;

    Color() = default; // transparent black
    Color(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
        : r(r), g(g), b(b), a(a) {}
    explicit Color(unsigned char gray) : r(gray), g(gray), b(gray), a(255) {}

    bool operator==(const Color& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }

    // amount (0..255) is other's share; alpha is mixed like the colour channels.
    Color blend(const Color& other, int amount) const;
    // This colour with its alpha scaled by amount / 255.
    Color dilute(int amount) const;
};

} // namespace gui
