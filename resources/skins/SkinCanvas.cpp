/*
 * Draws antialiased shapes and text into a float pixel buffer and turns the result into bytes.
 * Shapes and paints are functions of a point: combinators such as unite and outline wrap other
 * shapes, and fill asks the shape how far a pixel lies from the edge and the paint for its colour.
 * The drawing calls fill, glow and text all end in blend, which composites over what is already
 * there, so their order decides what shows. Pixels stay premultiplied inside, and at converts them
 * back to straight alpha for rgba and for callers. Text needs DejaVu Sans from fontconfig and
 * throws without it.
 */
#include "resources/skins/SkinCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <fontconfig/fontconfig.h>

#include "gui/FontRenderer.h"

namespace skins {

namespace {

// A NaN comes out as 0, because std::max keeps its first argument when the comparison fails.
float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Clamping first keeps the rounded value within a byte; 0.5 becomes 127.5 and rounds to 128.
unsigned char toByte(float v) {
    return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0f));
}

// True when fontconfig's best match for DejaVu Sans in that weight is DejaVu Sans itself, not
// a stand-in: the skins' legends are measured and placed for that face.
bool haveDejaVu(bool bold) {
    // Loads a configuration of its own and destroys it at the end, leaving the process's current
    // one alone.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8* family = nullptr;
        int weight = 0;
        // The matcher returns the nearest font it has, so a match alone proves nothing: name and
        // weight are both compared. The family string belongs to match and has to be read before
        // match is destroyed.
        found = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family &&
                std::string(reinterpret_cast<const char*>(family)) == "DejaVu Sans" &&
                FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                (weight >= FC_WEIGHT_BOLD) == bold;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

std::unique_ptr<gui::Font> openFont(Face face, float pixelSize) {
    const bool bold = face == Face::Bold;
    // Both weights are looked up once, on the first call, and kept for the life of the process; a
    // font installed later is not noticed.
    static const bool present[2] = {haveDejaVu(false), haveDejaVu(true)};
    auto font = std::make_unique<gui::Font>("", bold, false, pixelSize);
    if (!present[bold ? 1 : 0] || !font->isValid())
        throw std::runtime_error(bold ? "the face DejaVu Sans Bold (fonts-dejavu-core) is missing"
                                      : "the face DejaVu Sans (fonts-dejavu-core) is missing");
    return font;
}

} // namespace

// The colour channels run from 0 to 255 but a is already 0 to 1. Nothing is clamped here; blend
// limits the alpha and toByte the channels.
Colour rgb(int r, int g, int b, float a) {
    return Colour{r / 255.0f, g / 255.0f, b / 255.0f, a};
}

Colour mix(const Colour& from, const Colour& to, float t) {
    t = clamp01(t);
    return Colour{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                  from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Colour withAlpha(const Colour& c, float a) {
    return Colour{c.r, c.g, c.b, a};
}

Shape disc(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

// The larger of two distances, past the outer edge and short of the inner one. With radii 39 and
// 61, a point at 50 gives -11 and one at 62 gives 1.
Shape ring(float cx, float cy, float inner, float outer) {
    return [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        return std::max(d - outer, inner - d);
    };
}

// Measures from an inner box shrunk by the radius, then takes the radius off again. For a box of 0
// to 10 with radius 2, hx is 3: the centre gives -3 - 2 = -5, and the corner (10, 10) gives 2.83 -
// 2 = 0.83, so it is rounded away.
Shape roundedRect(const Box& box, float radius) {
    const float cx = (box.left + box.right) * 0.5f, cy = (box.top + box.bottom) * 0.5f;
    const float hx = (box.right - box.left) * 0.5f - radius;
    const float hy = (box.bottom - box.top) * 0.5f - radius;
    return [=](float x, float y) {
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape capsule(float x0, float y0, float x1, float y1, float width) {
    return [=](float x, float y) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float length2 = dx * dx + dy * dy;
        // t is the nearest point along the segment, and clamping it gives the round ends. A
        // segment of no length would divide by zero, so t = 0 turns it into a dot.
        float t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0.0f;
        t = clamp01(t);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - width * 0.5f;
    };
}

Shape triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    // Inside when on the same side of all three edges; the distance is the nearest edge's.
    return [=](float x, float y) {
        const float px[3] = {x0, x1, x2}, py[3] = {y0, y1, y2};
        const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        // The sign of the area tells which way round the corners run, so either order works. For
        // (0, 0), (4, 0), (0, 4) the point (1, 1) gives -1, -1.41 and -1, and the largest, -1, is
        // the result.
        const float sign = area < 0 ? -1.0f : 1.0f;
        float inside = -1e9f;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const float ex = px[j] - px[i], ey = py[j] - py[i];
            const float length = std::hypot(ex, ey);
            const float d = -sign * (ex * (y - py[i]) - ey * (x - px[i])) / length;
            inside = std::max(inside, d);
        }
        return inside;
    };
}

// The smaller distance wins, so a point inside either shape is inside. Like subtract and
// intersect, it keeps the slope at 1 or less, which fill depends on.
Shape unite(Shape a, Shape b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b) {
    // Negating b swaps its inside and outside, so a point must be in a and out of b.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape intersect(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape outline(Shape a, float width) {
    return [=](float x, float y) { return std::fabs(a(x, y)) - width * 0.5f; };
}

Paint solid(const Colour& c) {
    return [=](float, float) { return c; };
}

Paint linear(float x0, float y0, const Colour& from, float x1, float y1, const Colour& to) {
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor prevents a division by zero. When both ends coincide, dx and dy are 0, so the
    // whole fill takes the `from` colour.
    const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
    return
        [=](float x, float y) { return mix(from, to, ((x - x0) * dx + (y - y0) * dy) / length2); };
}

Paint radial(float cx, float cy, float radius, const Colour& inner, const Colour& outer) {
    return [=](float x, float y) { return mix(inner, outer, std::hypot(x - cx, y - cy) / radius); };
}

SkinCanvas::SkinCanvas(int width, int height)
    : w(width), h(height), pixels(size_t(width) * size_t(height)) {}

// Does not check x and y, so callers must clip first. The colour comes in straight and is
// multiplied by alpha here: white at 0.5 over opaque black stores 0.5 per channel and an alpha of
// 1.
void SkinCanvas::blend(int x, int y, const Colour& c, float coverage) {
    const float a = clamp01(c.a * coverage);
    if (a <= 0.0f)
        return;
    Premultiplied& d = pixels[size_t(y) * size_t(w) + size_t(x)];
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}

template <typename Visit> void SkinCanvas::forPixels(const Box& area, Visit visit) {
    // Rounds outwards so that partly covered pixels are visited: 8.5 to 10.2 gives 8, 9 and 10.
    // The limits then stop at the canvas, as blend requires.
    const int x0 = std::max(0, int(std::floor(area.left))),
              y0 = std::max(0, int(std::floor(area.top)));
    const int x1 = std::min(w, int(std::ceil(area.right))),
              y1 = std::min(h, int(std::ceil(area.bottom)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            visit(x, y);
}

void SkinCanvas::fill(const Box& area, const Shape& shape, const Paint& paint, float opacity) {
    // Shapes are distance-like (slope at most 1): far from the edge one sample decides.
    forPixels(area, [&](int x, int y) {
        // A pixel's corner is 0.707 from its centre, so beyond 0.75 no sample inside can lie
        // across the edge. A shape whose value changed faster than the distance would lose edge
        // pixels here.
        const float centre = shape(x + 0.5f, y + 0.5f);
        if (centre > 0.75f)
            return;
        if (centre < -0.75f) {
            blend(x, y, paint(x + 0.5f, y + 0.5f), opacity);
            return;
        }
        int inside = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                if (shape(x + (i + 0.5f) * 0.25f, y + (j + 0.5f) * 0.25f) < 0)
                    ++inside;
        // The share of the 16 samples inside scales the opacity, so 8 give half. The paint is
        // asked only once, at the centre.
        if (inside > 0)
            blend(x, y, paint(x + 0.5f, y + 0.5f), opacity * inside / 16.0f);
    });
}

void SkinCanvas::glow(const Box& area, const Shape& shape, const Colour& colour, float spread) {
    forPixels(area, [&](int x, int y) {
        // Inside the shape t clamps to 1, and at `spread` pixels out it reaches 0. The cubic eases
        // both ends: with a spread of 4, a distance of 2 gives 0.5 and 3 gives 0.16. The spread
        // must be above 0.
        const float t = clamp01(1.0f - shape(x + 0.5f, y + 0.5f) / spread);
        blend(x, y, colour, t * t * (3 - 2 * t));
    });
}

float SkinCanvas::measure(const std::string& utf8, Face face, float pixelSize) {
    const auto font = openFont(face, pixelSize);
    // Sums in the font's fine units and divides once, so rounding does not build up. It uses the
    // same sum as text and agrees with the width returned there.
    int64_t pen = 0;
    for (char32_t c : gui::decodeUtf8(utf8))
        pen += font->getAdvance(c);
    return float(pen) / gui::Font::cUnit;
}

float SkinCanvas::text(float x, float y, const std::string& utf8, Face face, float pixelSize,
                       const Colour& colour, Align align) {
    const auto font = openFont(face, pixelSize);
    const std::u32string characters = gui::decodeUtf8(utf8);
    int64_t advance = 0;
    for (char32_t c : characters)
        advance += font->getAdvance(c);
    const float width = float(advance) / gui::Font::cUnit;
    float left = x;
    if (align == Align::Centre)
        left = x - width * 0.5f;
    else if (align == Align::Right)
        left = x - width;
    // Glyphs land on whole pixels at the left edge so that repeated legends look alike.
    const int originX = int(std::lround(left)) - 2;
    const int ascent = int(std::ceil(font->getAscent())) + 2;
    const int baseline = int(std::lround(y));
    gui::InkImage ink;
    ink.reset(int(std::ceil(width)) + 6, ascent + int(std::ceil(font->getDescent())) + 3);
    int64_t pen = 2 * gui::Font::cUnit;
    for (char32_t c : characters) {
        font->drawGlyph(c, pen, ascent, ink);
        pen += font->getAdvance(c);
    }
    for (int j = 0; j < ink.height; ++j)
        for (int i = 0; i < ink.width; ++i) {
            // Row `ascent` of the ink image lands on the baseline's row. The test below clips to
            // the canvas because blend does not.
            const int px = originX + i, py = baseline - ascent + j;
            if (px >= 0 && py >= 0 && px < w && py < h && ink.at(i, j) > 0)
                blend(px, py, colour, ink.at(i, j) / 255.0f);
        }
    return width;
}

// Assigns instead of blending, since blending a transparent colour changes nothing. Fractions are
// cut off, so the box should have whole coordinates.
void SkinCanvas::clear(const Box& area) {
    for (int y = std::max(0, int(area.top)); y < std::min(h, int(area.bottom)); ++y)
        for (int x = std::max(0, int(area.left)); x < std::min(w, int(area.right)); ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = Premultiplied();
}

// Parts of the rectangle outside this canvas stay transparent.
SkinCanvas SkinCanvas::crop(int left, int top, int width, int height) const {
    SkinCanvas part(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (left + x >= 0 && top + y >= 0 && left + x < w && top + y < h)
                part.pixels[size_t(y) * size_t(width) + size_t(x)] =
                    pixels[size_t(top + y) * size_t(w) + size_t(left + x)];
    return part;
}

// x and y must lie on the canvas, as nothing checks them. A pixel without alpha returns early,
// avoiding a division by zero.
Colour SkinCanvas::at(int x, int y) const {
    const Premultiplied& p = pixels[size_t(y) * size_t(w) + size_t(x)];
    if (p.a <= 0)
        return Colour();
    return Colour{p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

std::vector<unsigned char> SkinCanvas::rgba() const {
    std::vector<unsigned char> out;
    out.reserve(pixels.size() * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour c = at(x, y);
            const unsigned char a = toByte(c.a);
            // A fully transparent pixel carries no colour, so equal art gives equal bytes.
            out.push_back(a ? toByte(c.r) : 0);
            out.push_back(a ? toByte(c.g) : 0);
            out.push_back(a ? toByte(c.b) : 0);
            out.push_back(a);
        }
    return out;
}

std::vector<unsigned char> SkinCanvas::rgb() const {
    std::vector<unsigned char> out;
    out.reserve(pixels.size() * 3);
    for (const Premultiplied& p : pixels) {
        // Premultiplied values already are the colour over black, so no division is needed: white
        // at half alpha gives 128.
        out.push_back(toByte(p.r));
        out.push_back(toByte(p.g));
        out.push_back(toByte(p.b));
    }
    return out;
}

bool SkinCanvas::opaque() const {
    for (const Premultiplied& p : pixels)
        if (toByte(p.a) != 255)
            return false;
    return true;
}

} // namespace skins
