// Plates, display windows, the hint and About backgrounds, the warning sign and the dots.

#include <cmath>

#include "resources/skins/SkinDrawing.h"
#include "resources/skins/SkinStyle.h"

namespace skins {

using namespace style;

// Builds the recess from three stacked shapes, each leaving a strip of the one before in view. For
// a 52x18 box the edge colour fills rows 0 to 18, the near-black shape stops at 17, and the face
// runs from (1, 1) to (51, 17). That leaves one light row at the bottom and one dark pixel at the
// top and sides.
void drawDarkWindow(SkinCanvas& c, const Box& box, float radius) {
    const Box area{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    // Recessed: the lit lower rim below, the window's own shade on top.
    c.fill(area, roundedRect(box, radius), cWindowEdge);
    const Box inner{box.left + 0.0f, box.top + 0.0f, box.right, box.bottom - 1.0f};
    c.fill(area, roundedRect(inner, radius), rgb(6, 7, 5));
    const Box face{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom};
    // The face is inset by one pixel, so its radius shrinks by one to stay parallel with the
    // outline; the floor of 0.5 keeps it positive for small radii.
    c.fill(area, roundedRect(face, std::max(radius - 1, 0.5f)),
           linear(0, face.top, cWindowTop, 0, face.bottom, cWindowBottom));
}

// Draws steps + 1 ticks, since both ends are included; steps must be at least 1 because it is a
// divisor.
void drawScale(SkinCanvas& c, float cx, float cy, float inner, float outer, int steps,
               const Colour& colour) {
    const Box all{cx - outer - 2, cy - outer - 2, cx + outer + 2, cy + outer + 2};
    for (int i = 0; i <= steps; ++i) {
        float x0, y0, x1, y1;
        // With 10 steps the ticks are 30 degrees apart: i = 0 gives 210 (7 o'clock), i = 5 gives
        // 360 (straight up) and i = 10 gives 510, which is 150 (5 o'clock).
        const float a = 210.0f + 300.0f * float(i) / float(steps);
        polar(cx, cy, a, inner, x0, y0);
        polar(cx, cy, a, outer, x1, y1);
        c.fill(all, capsule(x0, y0, x1, y1, (i == 0 || i == steps) ? 1.3f : 1.0f), colour);
    }
}

namespace {

SkinCanvas plaque(int w, int h, const std::string& caption) {
    SkinCanvas c(w, h);
    drawDarkWindow(c, Box{0, 0, float(w), float(h)}, cRadiusSmall);
    c.text(w * 0.5f, h - 1.5f, caption, Face::Regular, 7.5f, cLegend,
           Align::Centre); // below the knob
    return c;
}

SkinCanvas syncPlate() {
    // Behind the sync-rate knob (its centre pixel (27, 28)): 11 steps, 16 bars to 1/64 bar.
    SkinCanvas c(54, 56);
    const Box all{0, 0, 54, 56};
    c.fill(all, roundedRect(Box{0, 0, 54, 56}, cRadiusPlate), rgb(22, 25, 20));
    c.fill(all, roundedRect(Box{1, 1, 53, 55}, cRadiusPlate - 1),
           linear(0, 0, rgb(50, 56, 45), 0, 56, rgb(40, 45, 36)));
    // Pixel (27, 28) has its middle at (27.5, 28.5), so the scale is concentric with the knob on
    // top.
    drawScale(c, 27.5f, 28.5f, 17.0f, 20.5f, 10, cAccent);
    c.text(10.0f, 54.0f, "16", Face::Regular, 7.5f, cLegend, Align::Centre);
    c.text(44.0f, 54.0f, "1/64", Face::Regular, 7.5f, cLegend, Align::Centre);
    c.text(27.0f, 7.5f, "SYNC", Face::Bold, 6.5f, cTitle, Align::Centre);
    return c;
}

SkinCanvas hintBackground() {
    // Stretched vertically with caps of 30 rows: the middle rows are alike, the badge in the
    // right margin stays within the top cap.
    SkinCanvas c(320, 90);
    const Box all{0, 0, 320, 90};
    c.fill(all, roundedRect(Box{0, 0, 320, 90}, cRadiusDialog), cPaperEdge);
    // A flat colour, unlike the dialog's gradient, because a gradient would make the stretched
    // middle rows differ.
    c.fill(all, roundedRect(Box{1, 1, 319, 89}, cRadiusDialog - 1), cPaperTop);
    // The badge spans rows 7.5 to 23.5, inside the 30-row cap, so stretching does not distort it.
    c.fill(all, disc(302.5f, 15.5f, 8.0f), cAccentDeep);
    c.text(302.5f, 20.0f, "?", Face::Bold, 12.0f, rgb(255, 255, 255), Align::Centre);
    return c;
}

SkinCanvas dialog() {
    SkinCanvas c(360, 220);
    const Box all{0, 0, 360, 220};
    c.fill(all, roundedRect(Box{0, 0, 360, 220}, cRadiusDialog), cPaperEdge);
    c.fill(all, roundedRect(Box{1, 1, 359, 219}, cRadiusDialog - 1),
           linear(0, 0, cPaperTop, 0, 220, cPaperBottom));
    // The maker's mark in the left column: an echo fading to the right.
    for (int i = 0; i < 4; ++i)
        c.fill(all, ring(28.0f + i * 9.0f, 48.0f, 13.0f - i * 2.0f, 15.5f - i * 2.0f),
               withAlpha(cAccentDeep, 1.0f - i * 0.22f));
    // Drawn after the rings, because the second and third reach back over this disc and would
    // otherwise show on it.
    c.fill(all, disc(28.0f, 48.0f, 8.0f), rgb(42, 52, 26));
    c.fill(all, capsule(12, 200, 348, 200, 1.0f), rgb(96, 108, 78, 0.4f));
    return c;
}

SkinCanvas warning() {
    SkinCanvas c(12, 12);
    const Box all{0, 0, 12, 12};
    // The larger dark triangle stays visible around the amber one as its outline.
    c.fill(all, triangle(6, 0.4f, 11.8f, 11.3f, 0.2f, 11.3f), rgb(40, 30, 6));
    c.fill(all, triangle(6, 2.2f, 10.3f, 10.4f, 1.7f, 10.4f), cWarning);
    c.fill(all, capsule(6, 4.8f, 6, 7.4f, 1.3f), rgb(30, 22, 4));
    c.fill(all, disc(6, 9.1f, 0.75f), rgb(30, 22, 4));
    return c;
}

// A dot about pixel (w / 2, h / 2); the active twin is larger and haloed, same size and centre.
SkinCanvas dot(int size, const Colour& fill, const Colour& ringColour, bool active) {
    SkinCanvas c(size, size);
    const Box all{0, 0, float(size), float(size)};
    // Integer division picks the middle pixel and 0.5 its centre: size 13 gives 6.5 and size 9
    // gives 4.5.
    const float m = float(size / 2) + 0.5f;
    // At size 13 the active halo has radius 4.3 + 2.2 = 6.5, exactly the distance to the canvas
    // edge; a larger r would cut it off.
    const float r = size >= 13 ? 4.3f : 3.6f;
    if (active)
        c.fill(all, disc(m, m, r + 2.2f), withAlpha(fill, 0.35f));
    c.fill(all, disc(m, m, r + (active ? 0.8f : 0.0f) + 0.9f),
           rgb(30, 36, 22)); // reads on any ground
    c.fill(all, disc(m, m, r + (active ? 0.8f : 0.0f)), ringColour);
    c.fill(all, disc(m, m, r - 1.2f + (active ? 0.8f : 0.0f)),
           radial(m - 1.0f, m - 1.2f, r + 1.0f, mix(fill, rgb(255, 255, 255), 0.35f), fill));
    return c;
}

} // namespace

// The skins that contain text go through drawNamed, so a font failure names the file. Emplacing
// never replaces an entry, so a name used twice keeps its first picture.
void drawWindows(Skins& skins) {
    drawNamed(skins, "BackgroundDelayOffset1.png", [] { return plaque(64, 13, "Offset"); });
    drawNamed(skins, "BackgroundDelayOffset2.png", [] { return plaque(64, 13, "Offset"); });
    drawNamed(skins, "BackgroundSyncKnob.png", syncPlate);
    SkinCanvas tap(52, 18);
    drawDarkWindow(tap, Box{0, 0, 52, 18}, cRadiusKey);
    tap.fill(Box{0, 0, 52, 18}, disc(6.5f, 9.0f, 1.8f), withAlpha(cWarning, 0.9f));
    skins.emplace("TapDisplay.png", std::move(tap));
    drawNamed(skins, "HelpHintBackground.png", hintBackground);
    skins.emplace("DialogGeneric.png", dialog());
    skins.emplace("SlotWarning.png", warning());
    skins.emplace("DragDot.png", dot(9, rgb(255, 255, 255), rgb(30, 34, 26), false));
    const Colour white = rgb(255, 255, 255);
    skins.emplace("DisplayMid.png", dot(13, rgb(236, 240, 226), rgb(60, 68, 50), false));
    skins.emplace("DisplayMidActive.png", dot(13, white, rgb(60, 68, 50), true));
    skins.emplace("DisplayPeak1.png", dot(13, cFilter1, white, false));
    skins.emplace("DisplayPeak1Active.png", dot(13, cFilter1, white, true));
    skins.emplace("DisplayPeak2.png", dot(13, cFilter2, white, false));
    skins.emplace("DisplayPeak2Active.png", dot(13, cFilter2, white, true));
}

} // namespace skins
