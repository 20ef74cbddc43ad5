// Knob faces and pointers. Everything is centred on pixel (w / 2, h / 2), whose centre is the
// continuous point (w / 2 + 0.5, h / 2 + 0.5): the toolkit rotates overlays about that pixel.

#include <cmath>

#include "resources/skins/SkinDrawing.h"
#include "resources/skins/SkinStyle.h"

namespace skins {

namespace {

using namespace style;

struct KnobGeometry {
    std::string prefix;
    int size;
    float pointerFrom, pointerTo; // radii of the pointer line
    float grabFrom, grabTo;       // radii of the grab-zone arc (the toolkit's rotate radii)
};

float centreOf(int size) {
    return float(size / 2) + 0.5f;
}

// An arc band from angle a0 to a1 (degrees clockwise from 12 o'clock) between two radii.
Shape arcBand(float cx, float cy, float inner, float outer, float a0, float a1) {
    const float mid = (a0 + a1) * 0.5f, half = (a1 - a0) * 0.5f;
    const Shape band = ring(cx, cy, inner, outer);
    return [=](float x, float y) {
        float a = std::atan2(x - cx, -(y - cy)) * 57.29578f - mid;
        while (a > 180)
            a -= 360;
        while (a < -180)
            a += 360;
        const float r = std::hypot(x - cx, y - cy);
        const float angular = (std::fabs(a) - half) * 0.01745329f * r;
        return std::max(band(x, y), angular);
    };
}

void drawFace(SkinCanvas& c, float cx, float cy, float radius, bool active) {
    const Box all{0, 0, float(c.width()), float(c.height())};
    c.fill(all, disc(cx, cy, radius), cKnobRim);
    c.fill(all, disc(cx, cy, radius - 1.0f),
           linear(cx - radius * cLightX, cy - radius * cLightY, cKnobBodyTop, cx + radius * cLightX,
                  cy + radius * cLightY, cKnobBodyBottom));
    if (active)
        c.fill(all, ring(cx, cy, radius - 1.6f, radius - 0.4f), withAlpha(cAccent, 0.85f));
    const float cap = radius * 0.74f;
    // The cap's shadow falls towards the bottom right, its bevel catches the light at the top.
    c.fill(all, disc(cx + 0.5f, cy + 0.9f, cap + 0.6f), rgb(12, 14, 10, 0.55f));
    c.fill(all, disc(cx, cy, cap),
           linear(cx, cy - cap, rgb(98, 105, 90), cx, cy + cap, rgb(40, 44, 36)));
    c.fill(all, disc(cx, cy, cap - 1.1f),
           radial(cx - cap * 0.3f, cy - cap * 0.45f, cap * 1.5f, cKnobCapCentre, cKnobCapEdge));
}

void drawPointer(SkinCanvas& c, float cx, float cy, float from, float to, const Colour& colour,
                 float width) {
    const Box all{0, 0, float(c.width()), float(c.height())};
    c.fill(all, capsule(cx, cy - from, cx, cy - to, width + 1.6f), rgb(0, 0, 0, 0.55f));
    c.fill(all, capsule(cx, cy - from, cx, cy - to, width), colour);
}

void drawKnob(Skins& skins, const KnobGeometry& g) {
    const float cx = centreOf(g.size), cy = cx;
    const float radius = float(g.size / 2) - 0.5f;
    const Box all{0, 0, float(g.size), float(g.size)};
    const bool outer = g.prefix == "OuterKnob";

    for (bool active : {false, true}) {
        SkinCanvas back(g.size, g.size);
        if (outer) {
            // A grip ring (r 21 to the rim) around a face that reads alone; as a ring the inner
            // knob covers the face and the groove at r 20 to 21 parts the two.
            back.fill(all, disc(cx, cy, radius), cKnobRim);
            back.fill(all, disc(cx, cy, radius - 1.0f),
                      linear(cx - radius * cLightX, cy - radius * cLightY, rgb(92, 98, 84),
                             cx + radius * cLightX, cy + radius * cLightY, rgb(30, 34, 28)));
            for (int i = 0; i < 36; ++i) {
                float x0, y0, x1, y1;
                polar(cx, cy, i * 10.0f, 22.5f, x0, y0);
                polar(cx, cy, i * 10.0f, radius - 1.6f, x1, y1);
                back.fill(all, capsule(x0, y0, x1, y1, 1.0f), rgb(14, 16, 12, 0.6f));
            }
            if (active)
                back.fill(all, ring(cx, cy, radius - 1.6f, radius - 0.4f),
                          withAlpha(cAccent, 0.85f));
            back.fill(all, disc(cx, cy, 21.0f), rgb(12, 14, 10));
            SkinCanvas face(g.size, g.size);
            drawFace(face, cx, cy, 20.0f, false);
            back.fill(all, disc(cx, cy, 20.2f),
                      [&](float x, float y) { return face.at(int(x), int(y)); });
        } else {
            drawFace(back, cx, cy, radius, active);
        }
        skins.emplace(g.prefix + (active ? "ActiveBack.png" : "NormalBack.png"), std::move(back));
    }

    const float width = g.size >= 42 ? cPointerWidth + 0.4f : cPointerWidth;
    auto overlay = [&](const Colour& pointer, bool arc, const Colour& arcColour) {
        SkinCanvas o(g.size, g.size);
        if (arc)
            o.fill(all, arcBand(cx, cy, g.grabTo - 2.2f, g.grabTo - 0.3f, -45, 45), arcColour);
        drawPointer(o, cx, cy, g.pointerFrom, g.pointerTo, pointer, width);
        if (outer) // the tick on the grip ring, seen also when a knob sits inside
            drawPointer(o, cx, cy, 22.0f, radius - 1.2f, pointer, width + 0.6f);
        return o;
    };
    skins.emplace(g.prefix + "NormalOverlay.png", overlay(cKnobPointer, false, Colour()));
    skins.emplace(g.prefix + "ActiveOverlay.png", overlay(cKnobPointerActive, false, Colour()));
    skins.emplace(g.prefix + "RotateOverlay.png",
                  overlay(cKnobPointerActive, true, withAlpha(cAccent, 0.75f)));
    skins.emplace(g.prefix + "DownOverlay.png", overlay(cAccent, true, withAlpha(cAccent, 0.95f)));
}

// The sync wheel: a selector ringing the legend at radius 50 on the ring r 39 to 61; the
// legends themselves stay on the background.
void drawWheel(Skins& skins) {
    const int size = 124;
    const float cx = centreOf(size), cy = cx;
    const Box all{0, 0, float(size), float(size)};
    const float lx = cx, ly = cy - 50.0f;
    auto selector = [&](const Colour& stroke, float fill) {
        SkinCanvas o(size, size);
        if (fill > 0)
            o.fill(all, disc(lx, ly, 10.0f), withAlpha(cAccent, fill));
        o.fill(all, ring(lx, ly, 9.6f, 11.2f), stroke);
        o.fill(all, triangle(cx - 3.0f, cy - 61.0f, cx + 3.0f, cy - 61.0f, cx, cy - 57.5f), stroke);
        o.fill(all, triangle(cx - 3.0f, cy - 39.0f, cx + 3.0f, cy - 39.0f, cx, cy - 42.5f), stroke);
        return o;
    };
    skins.emplace("SyncKnobNormalOverlay.png", selector(cAccent, 0));
    skins.emplace("SyncKnobActiveOverlay.png", selector(rgb(214, 240, 140), 0.16f));
    skins.emplace("SyncKnobDownOverlay.png", selector(rgb(214, 240, 140), 0.30f));
}

} // namespace

void polar(float cx, float cy, float degrees, float r, float& x, float& y) {
    const float a = degrees * 0.01745329f;
    x = cx + r * std::sin(a);
    y = cy - r * std::cos(a);
}

void drawKnobs(Skins& skins) {
    drawKnob(skins, {"Knob", 42, 7.0f, 16.5f, 7.0f, 20.0f});
    drawKnob(skins, {"OuterKnob", 58, 8.0f, 16.5f, 8.0f, 28.0f});
    drawKnob(skins, {"SmallKnob", 30, 4.0f, 11.0f, 5.0f, 14.0f});
    drawWheel(skins);
}

} // namespace skins
