// The window's background: plates, windows, screens and every legend, outside the controls.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/FilterParameterSet.h"
#include "resources/skins/SkinDrawing.h"
#include "resources/skins/SkinStyle.h"

namespace skins {

namespace {

using namespace style;

// Covers the full 640 x 513 canvas, so a fill given this box is bounded by its shape alone. It has
// to match the size that drawBackground and the ring layer in delaySection use.
const Box cAll{0, 0, 640, 513};

// A raised plate over the union of the boxes: drop shadow, lit top edge, shaded bottom edge.
void plate(SkinCanvas& c, std::initializer_list<Box> boxes) {
    // Builds the union afresh, moved by (dx, dy) and shrunk by inset. The inset applies to the
    // boxes one by one, so boxes meant to join must overlap: two that merely touch would part by
    // two pixels at inset 1.
    auto shape = [&](float dx, float dy, float inset, float radius) {
        Shape united;
        for (const Box& b : boxes) {
            const Shape one = roundedRect(Box{b.left + dx + inset, b.top + dy + inset,
                                              b.right + dx - inset, b.bottom + dy - inset},
                                          radius);
            // An empty Shape tests false, so the first box starts the union; unite would otherwise
            // wrap an empty function, which throws when called.
            united = united ? unite(united, one) : one;
        }
        return united;
    };
    // Reads the first box before the loop, so the list must hold at least one.
    Box bounds = *boxes.begin();
    for (const Box& b : boxes)
        bounds = Box{std::min(bounds.left, b.left), std::min(bounds.top, b.top),
                     std::max(bounds.right, b.right), std::max(bounds.bottom, b.bottom)};
    // The shadow goes down first and the plate then covers its middle. Moved by (1, 2) with a
    // spread of 4, it reaches 5 pixels past the right edge and 6 past the bottom; the 8 pixels of
    // margin there keep the glow from being cut off.
    c.glow(Box{bounds.left - 6, bounds.top - 6, bounds.right + 8, bounds.bottom + 8},
           shape(1, 2, 0, cRadiusPlate), cShadow, 4.0f);
    c.fill(cAll, shape(0, 0, 0, cRadiusPlate), cPlateEdgeDark);
    // Intersecting the shape with itself moved up one pixel leaves out the bottom row, where the
    // dark edge stays visible. The face drawn next is one pixel smaller all round, so light
    // remains at the top and sides. For the delay plate, 39 to 288, the dark row is 287.
    c.fill(cAll, intersect(shape(0, 0, 0, cRadiusPlate), shape(0, -1, 0, cRadiusPlate)),
           cPlateEdgeLight);
    c.fill(cAll, shape(0, 0, 1, cRadiusPlate - 1),
           linear(0, bounds.top, cPlateTop, 0, bounds.bottom, cPlateBottom));
}

void legend(SkinCanvas& c, float x, float baseline, const std::string& s, Align a = Align::Centre,
            float size = cLegendSize) {
    c.text(x, baseline, s, Face::Regular, size, cLegend, a);
}

void title(SkinCanvas& c, float x, float baseline, const std::string& s, Align a = Align::Left,
           float size = cTitleSize) {
    c.text(x, baseline, s, Face::Bold, size, cTitle, a);
}

// A knob's drop shadow (the back itself carries none) and its scale.
void knobSeat(SkinCanvas& c, int x, int y, int size, bool scale) {
    // Puts the centre in the middle of a pixel: x = 10 and size = 30 give 25.5, and r = 14.5 then
    // spans 11 to 40. Legends under the knobs rely on the same sum, x + 15.5 for size 30 and x +
    // 29.5 for size 58.
    const float cx = float(x + size / 2) + 0.5f, cy = float(y + size / 2) + 0.5f;
    const float r = float(size / 2) - 0.5f;
    c.glow(Box{cx - r - 6, cy - r - 6, cx + r + 8, cy + r + 8}, disc(cx + 1.0f, cy + 1.8f, r),
           rgb(0, 0, 0, 0.5f), 3.5f);
    // The 30-pixel knobs ask for the scale. The 58-pixel ones pass false, and those of the filter
    // and output sections get panEnds instead.
    if (scale)
        drawScale(c, cx, cy, r + 1.5f, r + 3.5f, 10, cKnobScale);
}

// Pan ring ends: L at the minimum, R at the maximum, with end ticks.
void panEnds(SkinCanvas& c, int x, int y, int size) {
    const float cx = float(x + size / 2) + 0.5f, cy = float(y + size / 2) + 0.5f;
    const float r = float(size / 2);
    // The two ticks lie 30 degrees either side of 180. The letters below use 218 and 142, 8
    // degrees further from 180, and a larger radius, which keeps them off the ticks.
    for (float a : {210.0f, 150.0f}) {
        float x0, y0, x1, y1;
        polar(cx, cy, a, r + 1.5f, x0, y0);
        polar(cx, cy, a, r + 4.0f, x1, y1);
        c.fill(cAll, capsule(x0, y0, x1, y1, 1.3f), cKnobScale);
    }
    float lx, ly, rx, ry;
    polar(cx, cy, 218.0f, r + 6.5f, lx, ly);
    polar(cx, cy, 142.0f, r + 6.5f, rx, ry);
    // The polar point is meant as the letter's middle, while text takes a baseline, so the
    // baseline goes 3 pixels lower.
    legend(c, lx, ly + 3.0f, "L", Align::Centre, cSmallSize);
    legend(c, rx, ry + 3.0f, "R", Align::Centre, cSmallSize);
}

void topBar(SkinCanvas& c) {
    c.fill(cAll, roundedRect(Box{0, 0, 640, 32}, 0.0f),
           linear(0, 0, cTopBarTop, 0, 32, cTopBarBottom));
    c.fill(cAll, roundedRect(Box{0, 31, 640, 32}, 0.0f), rgb(96, 106, 84, 0.5f));
    // The maker's mark: an echo fading to the right.
    for (int i = 0; i < 4; ++i)
        c.fill(cAll, ring(19.0f + i * 5.0f, 16.0f, 7.0f - i * 1.2f, 8.6f - i * 1.2f),
               withAlpha(cAccent, 1.0f - i * 0.22f));
    // Shares its centre with the first ring, whose inner radius of 7 leaves a 3-pixel gap around
    // this disc. By the fourth ring the centre has moved to x = 34, the radii have shrunk to 3.4
    // and 5, and the alpha is 0.34.
    c.fill(cAll, disc(19.0f, 16.0f, 4.0f), cAccent);
    // The returned width places the two texts that follow, so a change of wording or size here
    // moves them along. The measure call below must repeat the face and size of the middle text,
    // or the gap after it changes.
    const float w = c.text(46.0f, 21.5f, "Duskvale", Face::Bold, cProductSize, cLegend);
    c.text(46.0f + w + 8.0f, 21.0f, "QUELLMARK", Face::Bold, 8.0f, cTitle);
    c.text(46.0f + w + 8.0f + SkinCanvas::measure("QUELLMARK", Face::Bold, 8.0f) + 6.0f, 21.0f,
           "stereo delay", Face::Regular, 8.0f, cLegendMinor);
    // The recess behind Previous, Presets and Next.
    c.fill(cAll, roundedRect(Box{330, 7, 573, 33}, 4.0f), rgb(96, 106, 84, 0.45f));
    // Painted over a light box one pixel taller, so a light row stays at y = 32. The third box
    // lies one pixel further in and leaves this dark one as a rim.
    c.fill(cAll, roundedRect(Box{330, 7, 573, 32}, 4.0f), rgb(8, 9, 7));
    c.fill(cAll, roundedRect(Box{331, 8, 572, 31}, 3.0f), rgb(16, 18, 14));
}

void delaySection(SkinCanvas& c) {
    plate(c, {Box{1, 39, 285, 288}});
    title(c, 8, 52, "DELAY");
    // A legend under a 30-pixel knob is centred at x + 15.5, and those in this section stand 40
    // pixels below the knob's top, or 41 for Pan. Here 10 gives 25.5 and 149 gives 189, so moving
    // a knob means moving its legend too.
    knobSeat(c, 10, 149, 30, true);
    legend(c, 25.5f, 189, "Input");
    for (int y : {53, 244})
        knobSeat(c, 74, y, 30, true), legend(c, 89.5f, float(y + 40), "Feedback");
    knobSeat(c, 74, 117, 30, true), legend(c, 89.5f, 157, "X-Feed");
    knobSeat(c, 74, 180, 30, true), legend(c, 89.5f, 220, "X-Feed");
    legend(c, 52.5f, 88, "Link", Align::Centre, cSmallSize);
    legend(c, 131.5f, 73, "Inv", Align::Centre, cSmallSize);
    legend(c, 131.5f, 264, "Inv", Align::Centre, cSmallSize);
    for (int y : {84, 211})
        knobSeat(c, 252, y, 30, true), legend(c, 267.5f, float(y + 41), "Pan");
    // Delay knobs, their label windows and the free-mode captions.
    knobSeat(c, 146, 71, 58, false);
    knobSeat(c, 146, 198, 58, false);
    drawDarkWindow(c, Box{149, 42, 201, 60}, cRadiusKey);
    drawDarkWindow(c, Box{149, 264, 201, 282}, cRadiusKey);
    legend(c, 175, 136, "Left", Align::Centre, 7.5f);
    legend(c, 175, 263, "Right", Align::Centre, 7.5f);
    legend(c, 187, 169, "Link", Align::Left, cSmallSize);
    legend(c, 268, 149, "Read", Align::Centre, cSmallSize);
    legend(c, 258, 161.5f, "Tape", Align::Right, cSmallSize);
    legend(c, 258, 172.5f, "Stretch", Align::Right, cSmallSize);
    // Sync wheel windows: the ring about the delay knob's centre with its five legends.
    const char* const names[] = {"Free", "2/1", "1/1", "1/2", "1/4"};
    // Pairs with names by index. The steps are 17.5 degrees, spread evenly about 90, so the middle
    // legend, 1/1, lies level with the ring's centre.
    const float angles[] = {55.0f, 72.5f, 90.0f, 107.5f, 125.0f};
    for (int top : {54, 180}) {
        const Box window{200, float(top), 244, float(top + 92)};
        drawDarkWindow(c, window, cRadiusKey);
        const float cx = 175.5f, cy = float(top + 46) + 0.5f;
        // The ring and its legends go onto a transparent layer first because text has no clipping
        // box of its own. The layer is as large as the canvas, so coordinates carry over
        // unchanged.
        SkinCanvas ringLayer(640, 513);
        ringLayer.fill(window, ring(cx, cy, 39.0f, 61.0f), cWheelRing);
        // Two one-pixel rings edge the band, dark on the inside and light on the outside. The
        // names sit at radius 50, midway between 39 and 61.
        ringLayer.fill(window, ring(cx, cy, 39.0f, 40.0f), rgb(8, 9, 7, 0.8f));
        ringLayer.fill(window, ring(cx, cy, 60.0f, 61.0f), rgb(100, 110, 88, 0.7f));
        for (int i = 0; i < 5; ++i) {
            float x, y;
            polar(cx, cy, angles[i], 50.0f, x, y);
            ringLayer.text(x, y + 3.0f, names[i], Face::Regular, cSmallSize, cLegend,
                           Align::Centre);
        }
        // Copies the layer through a rounded shape that cuts off ring and text alike, and leaves a
        // margin of the dark window showing, two pixels at the bottom and one elsewhere. The paint
        // is asked at pixel centres, so truncating 210.5 to 210 reads the very pixel being
        // painted. Where the layer is transparent, the window stays as it was.
        const Box inside{window.left + 1, window.top + 1, window.right - 1, window.bottom - 2};
        c.fill(inside, roundedRect(inside, cRadiusKey - 1),
               [&](float x, float y) { return ringLayer.at(int(x), int(y)); });
    }
}

void filterSection(SkinCanvas& c) {
    // Down to the output plate's edge, leaving room for the frequency legends under the screen.
    plate(c, {Box{286, 39, 546, 292}});
    title(c, 309, 70, "Filter 1", Align::Left, 9.0f);
    title(c, 462, 70, "Filter 2", Align::Left, 9.0f);
    for (int x : {311, 479}) {
        knobSeat(c, x, 71, 58, false);
        panEnds(c, x, 71, 58);
        legend(c, float(x) + 29.5f, 143, "Freq / Pan", Align::Centre, cSmallSize);
    }
    for (int x : {382, 434})
        knobSeat(c, x, 84, 30, true),
            legend(c, float(x) + 15.5f, 126, "Peak", Align::Centre, cSmallSize);
    legend(c, 413, 145.5f, "Serial", Align::Left, cSmallSize);
    legend(c, 413, 156.5f, "Parallel", Align::Left, cSmallSize);
    legend(c, 413, 167.5f, "Per Ch.", Align::Left, cSmallSize);

    // The filter screen: decade lines where the cut-off's own mapping puts 100 Hz, 1 kHz, 10 kHz.
    // Their legends stand on the plate under the screen: on the screen the curves' translucent
    // fills would lie over them, and no colour reads through two of those.
    c.fill(cAll, roundedRect(Box{307, 173, 540, 283}, cRadiusKey), rgb(8, 9, 7));
    // Three nested boxes, each one pixel inside the last, make a dark rim, a light line and the
    // screen itself, 229 pixels wide from 309 to 538.
    c.fill(cAll, roundedRect(Box{308, 174, 539, 282}, cRadiusKey - 1), rgb(96, 106, 84));
    c.fill(cAll, roundedRect(Box{309, 175, 538, 281}, 1.0f),
           linear(0, 175, cScreenTop, 0, 281, cScreenBottom));
    const float span = FilterParameterSet::cMaxFreqLog2 - FilterParameterSet::cMinFreqLog2;
    const char* const labels[] = {"100", "1k", "10k"};
    for (int decade = 0; decade < 3; ++decade) {
        const float hz = 100.0f * std::pow(10.0f, float(decade));
        // Places a frequency by its logarithm: one halfway through the range in octaves gives
        // int(114.5) = 114 and so x = 423. Truncating to a whole pixel lets the line fill a single
        // column evenly instead of blurring across two. The 229 and 309 must follow the screen's
        // box.
        const int x = 309 + int(229.0f * (std::log2(hz) - FilterParameterSet::cMinFreqLog2) / span);
        c.fill(cAll, roundedRect(Box{float(x), 175, float(x + 1), 281}, 0.0f), cScreenGrid);
        legend(c, float(x) + 0.5f, 290.5f, labels[decade], Align::Centre, 7.0f);
        for (int k = 2; k <= 9; ++k) { // faint ticks of the decade's multiples
            const float f = hz * float(k);
            const int xk =
                309 + int(229.0f * (std::log2(f) - FilterParameterSet::cMinFreqLog2) / span);
            // Multiples of the last decade run up to 90 kHz and may fall beyond the screen, so
            // ticks stop at column 536, one short of the screen's last.
            if (xk < 537)
                c.fill(cAll, roundedRect(Box{float(xk), 175, float(xk + 1), 180}, 0.0f),
                       cScreenGrid);
        }
    }
    // Drawn after the grid so that it runs across the decade lines.
    c.fill(cAll, roundedRect(Box{309, 239, 538, 240}, 0.0f), cScreenLevel);
}

void outputSection(SkinCanvas& c) {
    // Starts where the top bar ends, at y = 32. Its shadow begins about two pixels higher, on the
    // bar, so the bar has to be painted before this plate.
    plate(c, {Box{568, 32, 638, 292}});
    title(c, 573, 47, "DRY", Align::Left, 9.0f);
    title(c, 573, 133, "WET", Align::Left, 9.0f);
    for (int y : {50, 136}) {
        knobSeat(c, 574, y, 58, false);
        panEnds(c, 574, y, 58);
        legend(c, 603.5f, float(y + 72), "Level", Align::Centre, cSmallSize);
    }
    legend(c, 612, 231, "Auto", Align::Right, cSmallSize);
    legend(c, 612, 241, "Mute", Align::Right, cSmallSize);
    legend(c, 613, 269, "Slots", Align::Right, cSmallSize);
}

void slotStrip(SkinCanvas& c) {
    c.fill(cAll, roundedRect(Box{0, 294, 640, 389}, 0.0f), cStripBackdrop);
    // Eight units of 80 pixels fill the 640 exactly. A unit keeps one pixel free on either side,
    // which leaves two pixels of backdrop between neighbours.
    for (int i = 0; i < 8; ++i) {
        const float x = float(80 * i);
        c.fill(cAll, roundedRect(Box{x + 1, 295, x + 79, 388}, cRadiusKey), rgb(14, 16, 12));
        // Stops one row above the dark box, which shows as a line at y = 387. The gradient then
        // covers this one except for a one-pixel rim at the left, top and right.
        c.fill(cAll, roundedRect(Box{x + 1, 295, x + 79, 387}, cRadiusKey), rgb(70, 78, 62, 0.6f));
        c.fill(cAll, roundedRect(Box{x + 2, 296, x + 78, 387}, cRadiusKey - 1),
               linear(0, 296, cStripUnit, 0, 387, cStripUnitBottom));
        drawDarkWindow(c, Box{x + 3, 314, x + 17, 330}, cRadiusSmall); // above the bypass key
        // Two crossed strokes about (x + 35.5, 335.5) make the plus; the minus repeats the level
        // stroke 11 pixels lower.
        c.fill(cAll, capsule(x + 33.5f, 335.5f, x + 37.5f, 335.5f, 1.2f), cLegend); // +
        c.fill(cAll, capsule(x + 35.5f, 333.5f, x + 35.5f, 337.5f, 1.2f), cLegend);
        c.fill(cAll, capsule(x + 33.5f, 346.5f, x + 37.5f, 346.5f, 1.2f), cLegend); // -
        knobSeat(c, int(x) + 39, 325, 30, true);
        legend(c, x + 54.5f, 364, "Level", Align::Centre, 7.5f);
    }
}

void waveGlyph(SkinCanvas& c, float x, float cy, int wave) {
    // Triangle, square, sine, random triangle, sample and hold; 13 x 7 about (x .. x + 13, cy).
    const Colour g = cLegend;
    const float w = 13.0f, h = 3.2f;
    // Takes coordinates relative to (x, cy). Canvas y grows downwards, so -h is a wave's top and h
    // its bottom. The strokes' round ends close the corners between segments.
    auto line = [&](float x0, float y0, float x1, float y1) {
        c.fill(cAll, capsule(x + x0, cy + y0, x + x1, cy + y1, 1.1f), g);
    };
    switch (wave) {
    case 0:
        line(0, h, w * 0.25f, -h), line(w * 0.25f, -h, w * 0.75f, h), line(w * 0.75f, h, w, -h);
        break;
    case 1:
        line(0, h, 0, -h), line(0, -h, w * 0.5f, -h), line(w * 0.5f, -h, w * 0.5f, h);
        line(w * 0.5f, h, w, h), line(w, h, w, -h);
        break;
    case 2:
        // Thirteen segments one pixel wide draw a single cycle, since 13 x 0.4833 is about 6.283,
        // or two pi. The minus sign makes the first half rise.
        for (int i = 0; i < 13; ++i)
            line(float(i), -h * std::sin(i * 0.4833f), float(i + 1),
                 -h * std::sin((i + 1) * 0.4833f));
        break;
    case 3: {
        // Six levels bound five segments. They are fixed, so the random glyph looks the same on
        // every drawing.
        const float ys[] = {0.8f, -1.0f, 0.3f, -0.6f, 1.0f, -0.2f};
        for (int i = 0; i < 5; ++i)
            line(i * w / 5, h * ys[i], (i + 1) * w / 5, h * ys[i + 1]);
        break;
    }
    // Takes 4 and any other value. Each level is held for a quarter of the width and then jumps to
    // the next; the fifth level serves only as the end of the last jump.
    default: {
        const float ys[] = {0.4f, -1.0f, 0.9f, -0.3f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            line(i * w / 4, h * ys[i], (i + 1) * w / 4, h * ys[i]);
            line((i + 1) * w / 4, h * ys[i], (i + 1) * w / 4, h * ys[i + 1]);
        }
        break;
    }
    }
}

void bottomArea(SkinCanvas& c) {
    // Sources with the two LFOs below them; the MIDI strip; the EG, its top clear of the
    // sources row.
    plate(c, {Box{1, 394, 446, 443}, Box{1, 394, 375, 511}});
    // The L-shaped plate ends at x = 446 and y = 443 in its upper arm and at x = 375 in its lower
    // part. These two plates begin two pixels further on, at 448, 445 and 377.
    plate(c, {Box{448, 394, 638, 436}});
    plate(c, {Box{377, 445, 638, 511}});
    // A dark line with a light one directly after it reads as a groove; the vertical pair below
    // does the same between the two LFOs.
    c.fill(cAll, roundedRect(Box{4, 443, 375, 444}, 0.0f), rgb(20, 23, 18, 0.5f));
    c.fill(cAll, roundedRect(Box{4, 444, 375, 445}, 0.0f), rgb(104, 114, 92, 0.35f));
    c.fill(cAll, roundedRect(Box{187, 446, 188, 508}, 0.0f), rgb(20, 23, 18, 0.5f));
    c.fill(cAll, roundedRect(Box{188, 446, 189, 508}, 0.0f), rgb(104, 114, 92, 0.35f));

    title(c, 8, 411, "MODULATION", Align::Left, 9.0f);
    const struct {
        int x, y;
        const char* name;
        bool section;
    } sources[] = {{7, 421, "LFO 1", true},         {194, 421, "LFO 2", true},
                   {381, 421, "EG", true},          {93, 421, "Mod Wheel", false},
                   {281, 421, "Pitch Bend", false}, {232, 396, "Velocity", false},
                   {135, 396, "Aftertouch", false}, {322, 396, "Key Track", false}};
    // The x and y in the table are a source's corner, and its name starts 23 pixels right and 13
    // down: LFO 1 at (7, 421) is written at (30, 434).
    for (const auto& s : sources) {
        if (s.section)
            title(c, float(s.x + 23), float(s.y + 13), s.name, Align::Left, 8.0f);
        else
            legend(c, float(s.x + 23), float(s.y + 13), s.name, Align::Left, cSmallSize);
    }
    // The second LFO repeats the first 187 pixels to the right, so a change to the layout here
    // moves both.
    for (int dx : {0, 187}) {
        const float x = float(dx);
        knobSeat(c, 19 + dx, 458, 30, true);
        legend(c, x + 34.5f, 509, "Rate", Align::Centre, cSmallSize);
        knobSeat(c, 110 + dx, 458, 30, true);
        legend(c, x + 125.5f, 499, "Balance", Align::Centre, cSmallSize);
        const char* const modes[] = {"Free", "Sync", "Dot", "Trip"};
        for (int k = 0; k < 4; ++k)
            legend(c, x + 86, 454.5f + 11.0f * k, modes[k], Align::Left, 7.5f);
        // The row number doubles as the wave number of waveGlyph. Rows are 11 pixels apart, as for
        // the modes, and a glyph's middle lies 3 pixels above the neighbouring baseline, level
        // with the text.
        for (int k = 0; k < 5; ++k)
            waveGlyph(c, x + 168, 451.5f + 11.0f * k, k);
    }
    const struct {
        int x;
        const char* name;
    } eg[] = {{388, "Thresh"}, {445, "Attack"}, {495, "Decay"}, {545, "Sustain"}, {595, "Release"}};
    for (const auto& k : eg) {
        knobSeat(c, k.x, 457, 30, true);
        legend(c, float(k.x) + 15.5f, 498, k.name, Align::Centre, cSmallSize);
    }
    legend(c, 478, 412.5f, "On", Align::Left, cSmallSize);
    legend(c, 478, 423.5f, "Off", Align::Left, cSmallSize);
    title(c, 516, 428, "MIDI", Align::Centre, 7.5f);
}

} // namespace

// Later sections paint over earlier ones, so the order counts. The panel goes first because the
// shadows need art beneath them, and the slot strip follows the plates above it, whose shadows
// reach past y = 294 where the strip begins.
SkinCanvas drawBackground() {
    SkinCanvas c(640, 513);
    c.fill(cAll, roundedRect(cAll, 0.0f), cPanel);
    topBar(c);
    delaySection(c);
    filterSection(c);
    outputSection(c);
    slotStrip(c);
    bottomArea(c);
    return c;
}

// Cuts named pieces out of the finished background, so it needs the result of drawBackground. A
// piece is a copy, and clearing its toggle leaves the background untouched.
void drawDimmers(Skins& skins, const SkinCanvas& background) {
    struct Dimmer {
        const char* name;
        int x, y, w, h;
        int toggleX, toggleY; // the section's on-toggle (17 x 19), or -1
    };
    const Dimmer dimmers[] = {{"FeedbackDimmer.png", 66, 174, 46, 108, -1, -1},
                              {"DelayDimmer.png", 140, 181, 70, 104, -1, -1},
                              {"Filter1Dimmer.png", 305, 44, 124, 130, 388, 46},
                              {"Filter2Dimmer.png", 429, 44, 117, 130, 443, 46},
                              {"DryDimmer.png", 569, 43, 64, 66, 616, 35}};
    for (const Dimmer& d : dimmers) {
        SkinCanvas crop = background.crop(d.x, d.y, d.w, d.h);
        // The toggle is given in background coordinates and moved into the crop's. Filter 1 gives
        // 388 - 305 = 83 and 46 - 44 = 2. The dry toggle starts above its crop, 35 - 43 = -8, and
        // clear cuts that to rows 0 to 10.
        if (d.toggleX >= 0)
            crop.clear(Box{float(d.toggleX - d.x), float(d.toggleY - d.y),
                           float(d.toggleX - d.x + 17), float(d.toggleY - d.y + 19)});
        skins.emplace(d.name, std::move(crop));
    }
}

} // namespace skins
