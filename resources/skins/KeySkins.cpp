// Keys, toggles and their pictograms, switches and lamps.

#include <cmath>

#include "resources/skins/SkinDrawing.h"
#include "resources/skins/SkinStyle.h"

namespace skins {

using namespace style;

// Paints from the outside in: the border over the whole box, the face one pixel inside it, then
// thin shades along the face's edges. Later fills cover earlier ones, so the order matters.
void drawKey(SkinCanvas& c, const Box& box, KeyState state, float radius) {
    const Box area{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    Colour top = cKeyTop, bottom = cKeyBottom;
    if (state == KeyState::Active) {
        top = cKeyActiveTop;
        bottom = cKeyActiveBottom;
    } else if (state == KeyState::Down) {
        top = cKeyDownTop;
        bottom = cKeyDownBottom;
    }
    c.fill(area, roundedRect(box, radius), cKeyBorder);
    const Box face{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    // The face's corner radius is one less than the border's, which keeps the rim evenly wide
    // round the corners; the floor of 0.5 keeps it positive for small radii.
    c.fill(area, roundedRect(face, std::max(radius - 1.0f, 0.5f)),
           linear(0, face.top, top, 0, face.bottom, bottom));
    if (state == KeyState::Down) { // pressed in: the shade of the upper rim falls on the face
        // A shape is a function that is negative inside, so the lambda keeps what lies above
        // face.top + 1.5. On a key whose box starts at y 0, the shade covers y 1 to 2.5.
        c.fill(area,
               intersect(roundedRect(face, std::max(radius - 1.0f, 0.5f)),
                         [=](float, float y) { return y - (face.top + 1.5f); }),
               rgb(60, 70, 48, 0.45f));
    } else {
        // A raised key catches light along its top edge: with the box at y 0, the strip runs from
        // y 1 to 2.
        c.fill(area,
               intersect(roundedRect(face, std::max(radius - 1.0f, 0.5f)),
                         [=](float, float y) { return y - (face.top + 1.0f); }),
               cKeyHighlight);
        // The matching shade at the bottom keeps what lies below face.bottom - 1, which is y 18 to
        // 19 on a key 20 high.
        c.fill(area,
               intersect(roundedRect(face, std::max(radius - 1.0f, 0.5f)),
                         [=](float, float y) { return (face.bottom - 1.0f) - y; }),
               rgb(120, 130, 100, 0.45f));
    }
}

// The area reaches 4 beyond the lamp on each side to make room for the glow. The glow is laid down
// first so that the lamp's body covers its middle.
void drawLamp(SkinCanvas& c, float cx, float cy, float radius, bool lit) {
    const Box area{cx - radius - 4, cy - radius - 4, cx + radius + 4, cy + radius + 4};
    if (lit)
        c.glow(area, disc(cx, cy, radius), withAlpha(cAccent, 0.35f), 2.5f);
    // This dark disc shows only as a rim 0.8 wide, because the lens drawn next is smaller by that
    // much.
    c.fill(area, disc(cx, cy, radius), rgb(14, 16, 12));
    if (lit)
        c.fill(area, disc(cx, cy, radius - 0.8f),
               radial(cx - radius * 0.3f, cy - radius * 0.35f, radius * 1.2f, rgb(236, 255, 170),
                      cAccent));
    else
        c.fill(area, disc(cx, cy, radius - 0.8f),
               radial(cx - radius * 0.3f, cy - radius * 0.35f, radius * 1.2f, rgb(96, 106, 80),
                      cLampOff));
    // A small highlight up and to the left of the centre, on the same side as the lens gradient's
    // bright point; it stays faintly visible when the lamp is dark.
    c.fill(area, disc(cx - radius * 0.3f, cy - radius * 0.38f, radius * 0.3f),
           rgb(255, 255, 255, lit ? 0.75f : 0.3f));
}

namespace {

const Colour cGlyph = rgb(42, 52, 26); // pictograms in the caption colour

// The key fills its whole canvas. Callers draw their marks on the returned canvas before moving it
// into the skins.
SkinCanvas key(int w, int h, KeyState state, float radius = cRadiusKey) {
    SkinCanvas c(w, h);
    drawKey(c, Box{0, 0, float(w), float(h)}, state, radius);
    return c;
}

// The result becomes part of the image file names, so changing a word here renames the files.
const char* suffix(KeyState s) {
    return s == KeyState::Normal ? "Normal" : s == KeyState::Active ? "Active" : "Down";
}

constexpr KeyState cStates[] = {KeyState::Normal, KeyState::Active, KeyState::Down};

// Pictograms, each in the box they are given, drawn in the caption colour.
void arrow(SkinCanvas& c, float cx, float cy, float s, int direction, const Colour& colour) {
    const Box all{0, 0, float(c.width()), float(c.height())};
    // Negative points left, positive right and zero down. The tip lies 0.7 s from the centre and
    // the base 0.5 s behind it: a left arrow with s 4 at cx 10 has its tip at x 7.2 and its base
    // at x 12.
    if (direction < 0)
        c.fill(all, triangle(cx + s * 0.5f, cy - s, cx + s * 0.5f, cy + s, cx - s * 0.7f, cy),
               colour);
    else if (direction > 0)
        c.fill(all, triangle(cx - s * 0.5f, cy - s, cx - s * 0.5f, cy + s, cx + s * 0.7f, cy),
               colour);
    else
        c.fill(all, triangle(cx - s, cy - s * 0.5f, cx + s, cy - s * 0.5f, cx, cy + s * 0.7f),
               colour);
}

void menuLines(SkinCanvas& c, float cx, float cy, float halfWidth, const Colour& colour) {
    const Box all{0, 0, float(c.width()), float(c.height())};
    for (int i = -1; i <= 1; ++i)
        c.fill(all, capsule(cx - halfWidth, cy + i * 3.0f, cx + halfWidth, cy + i * 3.0f, 1.4f),
               colour);
}

// The LED bar along the top of a toggle, and the toggle's pictogram below it.
SkinCanvas toggleOverlay(bool on) {
    // The size must match the 17 by 19 toggle keys that drawKeys makes. The bar ends at y 6, and
    // the pictograms are placed below it.
    SkinCanvas c(17, 19);
    const Box all{0, 0, 17, 19};
    c.fill(all, roundedRect(Box{4, 3, 13, 6}, 1.5f), rgb(20, 24, 16));
    c.fill(all, roundedRect(Box{4.7f, 3.7f, 12.3f, 5.3f}, 0.8f), on ? cAccent : cLampOff);
    if (on)
        c.fill(all, roundedRect(Box{5.5f, 3.9f, 11.5f, 4.5f}, 0.3f), rgb(240, 255, 190, 0.8f));
    return c;
}

// Off keeps the same colour at 0.55 opacity, so the pictogram fades but stays readable.
Colour glyphColour(bool on) {
    return on ? cGlyph : rgb(42, 52, 26, 0.55f);
}

void powerGlyph(SkinCanvas& c, bool on) {
    const Box all{0, 0, 17, 19};
    const Colour g = glyphColour(on);
    // The triangle has its tip at the ring's centre and widens upwards, which cuts a gap of about
    // 34 degrees to either side of 12 o'clock. The upright stroke drawn next stands in that gap.
    c.fill(all,
           subtract(ring(8.5f, 12.5f, 2.6f, 3.9f), triangle(8.5f, 12.5f, 4.5f, 6.5f, 12.5f, 6.5f)),
           g);
    c.fill(all, capsule(8.5f, 8.2f, 8.5f, 11.8f, 1.3f), g);
}

void midiGlyph(SkinCanvas& c, bool on) {
    const Box all{0, 0, 17, 19};
    const Colour g = glyphColour(on);
    c.fill(all, ring(8.5f, 12.5f, 3.3f, 4.5f), g);
    // Five pins spread over the upper half of the socket, with angles clockwise from 12 o'clock:
    // -90 gives the point (6.5, 12.5) and 0 gives (8.5, 10.5).
    for (float a : {-90.0f, -45.0f, 0.0f, 45.0f, 90.0f}) {
        float x, y;
        polar(8.5f, 12.5f, a, 2.0f, x, y);
        c.fill(all, disc(x, y, 0.65f), g);
    }
}

void polarityGlyph(SkinCanvas& c, bool unipolar) {
    // Unipolar: a wave above the line; bipolar: about it.
    const Box all{0, 0, 17, 19};
    // Neither polarity is an off state, so both are drawn at full strength and differ in the shape
    // of the wave.
    const Colour g = glyphColour(true);
    const float base = unipolar ? 15.5f : 12.5f;
    c.fill(all, capsule(3.5f, 12.5f, 13.5f, 12.5f, 0.7f), rgb(42, 52, 26, 0.5f));
    // Ten segments, each 1 wide, run from x 3.5 to 13.5, the same span as the line. A step of
    // 0.6283 radians is a tenth of a turn, so they make one full period.
    for (int i = 0; i < 10; ++i) {
        const float x0 = 3.5f + i, x1 = x0 + 1;
        const float amp = unipolar ? 2.6f : 2.9f;
        const float y0 = base - amp * (unipolar ? 1 + std::sin(i * 0.6283f)
                                                : std::sin(i * 0.6283f + 0.0f) * 1.0f);
        const float y1 =
            base - amp * (unipolar ? 1 + std::sin((i + 1) * 0.6283f) : std::sin((i + 1) * 0.6283f));
        c.fill(all, capsule(x0, y0, x1, y1, 1.3f), g);
    }
}

void lockGlyph(SkinCanvas& c, bool locked) {
    const Box all{0, 0, 17, 19};
    const Colour g = glyphColour(true);
    c.fill(all, roundedRect(Box{4.5f, 11.0f, 12.5f, 16.5f}, 1.0f), g);
    // Unlocking moves the shackle's centre from x 8.5 to 10.5, while the body stays where it is.
    const float shift = locked ? 0.0f : 2.0f;
    // The half-plane keeps only the part of the ring above y 11.2, which leaves an arch. Its ends
    // reach just into the body, whose top is at y 11, so no gap shows.
    c.fill(
        all,
        intersect(ring(8.5f + shift, 11.0f, 1.8f, 3.0f), [](float, float y) { return y - 11.2f; }),
        g);
    c.fill(all, capsule(5.9f + shift * 2, 10.6f, 5.9f + shift * 2, 11.6f, 1.2f), g);
}

void invertGlyph(SkinCanvas& c, bool on) {
    const Box all{0, 0, 17, 19};
    const Colour g = glyphColour(on);
    c.fill(all, ring(8.5f, 12.5f, 2.4f, 3.6f), g);
    // The stroke passes through the ring's centre at (8.5, 12.5) and ends outside the ring on both
    // sides.
    c.fill(all, capsule(5.2f, 16.3f, 11.8f, 8.7f, 1.2f), g);
}

void drawSwitches(Skins& skins) {
    // Track: a dark groove, uniform along the stretch between caps of min(w, h / 3).
    SkinCanvas vertical(12, 22);
    const Box v{0, 0, 12, 22};
    vertical.fill(v, roundedRect(Box{3, 1, 9, 21}, 3.0f), rgb(10, 12, 8));
    // The gradient runs across the groove, from x 4 to 8, and not along it; rows in the middle are
    // therefore alike and stretching them leaves no visible step.
    vertical.fill(v, roundedRect(Box{4, 2, 8, 20}, 2.0f),
                  linear(4, 0, rgb(20, 23, 17), 8, 0, rgb(36, 41, 32)));
    skins.emplace("SwitchVerBack.png", std::move(vertical));
    // The same track with x and y exchanged, so a change to one should be made to the other.
    SkinCanvas horizontal(22, 12);
    const Box h{0, 0, 22, 12};
    horizontal.fill(h, roundedRect(Box{1, 3, 21, 9}, 3.0f), rgb(10, 12, 8));
    horizontal.fill(h, roundedRect(Box{2, 4, 20, 8}, 2.0f),
                    linear(0, 4, rgb(20, 23, 17), 0, 8, rgb(36, 41, 32)));
    skins.emplace("SwitchHorBack.png", std::move(horizontal));
    for (bool active : {false, true}) {
        SkinCanvas b = key(12, 11, active ? KeyState::Active : KeyState::Normal, cRadiusSmall);
        // The grip mark is centred on the 12 by 11 button, at x 6 and y 5.5.
        b.fill(Box{0, 0, 12, 11}, capsule(3.5f, 5.5f, 8.5f, 5.5f, 1.2f),
               active ? cAccentDeep : rgb(42, 52, 26, 0.6f));
        skins.emplace(active ? "SwitchActiveButton.png" : "SwitchNormalButton.png", std::move(b));
    }
}

} // namespace

// Fills the skins with images under their file names: first the parts drawn once for each key
// state, then the overlays and small parts that mostly come in on and off pairs, and last the
// switches. Each canvas is finished before it is moved in and must not be used afterwards.
void drawKeys(Skins& skins) {
    for (KeyState s : cStates) {
        const std::string n = suffix(s);
        // Marks on a pressed key shift half a pixel right and down, so that they seem to sink with
        // the face.
        const float press = s == KeyState::Down ? 0.5f : 0.0f;
        skins.emplace("ButtonGeneric" + n + ".png", key(48, 20, s));
        skins.emplace("Button" + n + ".png", key(48, 14, s));

        SkinCanvas previous = key(21, 20, s);
        arrow(previous, 10.0f + press, 10 + press, 4.0f, -1, cGlyph);
        skins.emplace("ButtonPrevious" + n + ".png", std::move(previous));
        SkinCanvas next = key(21, 20, s);
        // The centres 10 and 11 mirror each other about the middle of the 21 wide key, x 10.5: the
        // left tip lies at 7.2 and the right one at 13.8.
        arrow(next, 11.0f + press, 10 + press, 4.0f, 1, cGlyph);
        skins.emplace("ButtonNext" + n + ".png", std::move(next));

        // Presets: a menu mark in the right cap (the 20 columns the stretch leaves alone).
        SkinCanvas presets = key(155, 20, s);
        // The right cap covers x 135 to 155, so both the arrow and the dividing line at 136.5 keep
        // their shape when the middle is stretched.
        arrow(presets, 144.5f + press, 10 + press, 3.6f, 0, cGlyph);
        presets.fill(Box{0, 0, 155, 20}, capsule(136.5f, 5, 136.5f, 15, 1.0f),
                     rgb(42, 52, 26, 0.3f));
        skins.emplace("ButtonPresets" + n + ".png", std::move(presets));

        SkinCanvas menu = key(18, 18, s);
        menuLines(menu, 9 + press, 9 + press, 4.0f, cGlyph);
        skins.emplace("ButtonMenu" + n + ".png", std::move(menu));

        skins.emplace("ButtonSlotBank" + n + ".png", key(18, 15, s, cRadiusSmall));

        skins.emplace("ButtonBypass" + n + ".png", key(12, 12, s, cRadiusSmall));

        SkinCanvas clear = key(12, 12, s, cRadiusSmall);
        const Box c12{0, 0, 12, 12};
        // The two strokes cross at the centre of the key, (6, 6), each running from 3.8 to 8.2 in
        // both directions.
        clear.fill(c12, capsule(3.8f + press, 3.8f + press, 8.2f + press, 8.2f + press, 1.4f),
                   cGlyph);
        clear.fill(c12, capsule(8.2f + press, 3.8f + press, 3.8f + press, 8.2f + press, 1.4f),
                   cGlyph);
        skins.emplace("ButtonClear" + n + ".png", std::move(clear));

        // The normal face breaks the naming pattern: the three files are
        // ButtonToggleBackground.png, ButtonToggleActive.png and ButtonToggleDown.png.
        skins.emplace(std::string("ButtonToggle") + (s == KeyState::Normal ? "Background" : n) +
                          ".png",
                      key(17, 19, s));

        SkinCanvas learn = key(76, 22, s);
        // The divider at x 21.5 sets off the left end of the key, where the 22 wide lamp overlay
        // made further down has its place.
        learn.fill(Box{0, 0, 76, 22}, capsule(21.5f, 5, 21.5f, 17, 1.0f), rgb(42, 52, 26, 0.25f));
        skins.emplace("ButtonLearn" + n + ".png", std::move(learn));
        SkinCanvas learnMenu = key(22, 22, s);
        arrow(learnMenu, 11 + press, 11.5f + press, 4.0f, 0, cGlyph);
        skins.emplace("ButtonLearnMenu" + n + ".png", std::move(learnMenu));

        // Hotspots: small studs on the offset ring.
        SkinCanvas hotspot(10, 10);
        const Box h10{0, 0, 10, 10};
        hotspot.fill(h10, disc(5, 5, 4.2f), rgb(14, 16, 12));
        // Pressed reverses the shading, dark at the top and bright at the bottom, so the stud
        // looks pushed in.
        hotspot.fill(h10, disc(5, 5, 3.3f),
                     s == KeyState::Normal
                         ? linear(0, 2, cKeyTop, 0, 8, cKeyBottom)
                         : (s == KeyState::Active ? linear(0, 2, rgb(220, 246, 150), 0, 8, cAccent)
                                                  : linear(0, 2, cAccentDeep, 0, 8, cAccent)));
        skins.emplace("ButtonHotspot" + n + ".png", std::move(hotspot));
    }

    // Bank overlays: a lamp bar along the bottom edge, clear of the centred caption.
    for (bool on : {false, true}) {
        SkinCanvas bank(18, 15);
        // The bar covers y 11.2 to 13.2 of the 15 high key, so it has to move if the height
        // changes.
        bank.fill(Box{0, 0, 18, 15}, roundedRect(Box{4, 11.2f, 14, 13.2f}, 1.0f),
                  on ? cAccentDeep : rgb(42, 52, 26, 0.25f));
        skins.emplace(on ? "ButtonSlotBankOn.png" : "ButtonSlotBankOff.png", std::move(bank));
    }
    // Bypass: lit while the slot works (the On file), dark while bypassed.
    for (bool working : {false, true}) {
        SkinCanvas bypass(12, 12);
        // With radius 2.8 the lamp spans 3.2 to 8.8, leaving about 3 on each side for the glow.
        drawLamp(bypass, 6, 6, 2.8f, working);
        skins.emplace(working ? "ButtonBypassOn.png" : "ButtonBypassOff.png", std::move(bypass));
    }
    // Slot-order handle: a grip.
    for (bool active : {false, true}) {
        SkinCanvas grip(16, 6);
        const Box g{0, 0, 16, 6};
        grip.fill(g, roundedRect(Box{0, 0, 16, 6}, 2.0f), active ? cAccentDeep : rgb(14, 16, 12));
        // Inset by one on every side, so the first fill remains visible as an outline.
        grip.fill(g, roundedRect(Box{1, 1, 15, 5}, 1.5f), active ? cAccent : rgb(92, 102, 80));
        // Three ridges, spaced evenly about the handle's middle at x 8.
        for (float x : {5.5f, 8.0f, 10.5f})
            grip.fill(g, capsule(x, 2.2f, x, 3.8f, 0.9f),
                      active ? rgb(36, 48, 16) : rgb(32, 36, 28));
        skins.emplace(active ? "ButtonSlotDragActive.png" : "ButtonSlotDragNormal.png",
                      std::move(grip));
    }
    // Toggle overlays: the lamp bar and the toggle's own pictogram.
    struct Glyph {
        // Goes between ButtonToggle and the state, as in ButtonToggleMidiOn.png.
        const char* name;
        // The flag is the toggle's state, and each pictogram shows it its own way: power, MIDI and
        // invert fade when off, while polarity and lock change shape.
        void (*draw)(SkinCanvas&, bool);
    };
    const Glyph glyphs[] = {{"", powerGlyph},
                            {"Midi", midiGlyph},
                            {"Mono", polarityGlyph},
                            {"Lock", lockGlyph},
                            {"Invert", invertGlyph}};
    for (const Glyph& glyph : glyphs)
        for (bool on : {false, true}) {
            SkinCanvas o = toggleOverlay(on);
            glyph.draw(o, on);
            skins.emplace(std::string("ButtonToggle") + glyph.name + (on ? "On" : "Off") + ".png",
                          std::move(o));
        }
    // Learn's lamp at its left end.
    for (bool on : {false, true}) {
        // As high as the Learn key and as wide as the part left of its divider; the lamp sits in
        // the middle, at (11, 11).
        SkinCanvas lamp(22, 22);
        drawLamp(lamp, 11, 11, 4.0f, on);
        skins.emplace(on ? "ButtonLearnOn.png" : "ButtonLearnOff.png", std::move(lamp));
    }
    // Source icons: a patch socket on a graphite key, ringed in the accent while in use.
    for (bool active : {false, true}) {
        SkinCanvas source(20, 18);
        const Box s{0, 0, 20, 18};
        source.fill(s, roundedRect(Box{0, 0, 20, 18}, cRadiusKey), rgb(12, 14, 10));
        source.fill(s, roundedRect(Box{1, 1, 19, 17}, cRadiusKey - 1),
                    linear(0, 1, active ? rgb(110, 120, 98) : rgb(88, 96, 78), 0, 17,
                           active ? rgb(66, 74, 58) : rgb(50, 56, 44)));
        // The socket is built from concentric discs, largest first, since each covers the middle
        // of the one before: a collar of radius 5.2, a recess of 3.9 and a hole of 1.8.
        source.fill(s, disc(10, 9, 5.2f), active ? rgb(200, 210, 180) : rgb(170, 180, 152));
        source.fill(s, disc(10, 9, 3.9f), rgb(28, 31, 25));
        source.fill(s, disc(10, 9, 1.8f), rgb(6, 7, 5));
        skins.emplace(active ? "SourceButtonActive.png" : "SourceButtonNormal.png",
                      std::move(source));
    }
    SkinCanvas inUse(20, 18);
    // Shares the centre (10, 9) with the socket above, and its radii 4.0 to 5.4 lie over the pale
    // collar between 3.9 and 5.2. Moving the socket means moving this ring too.
    inUse.fill(Box{0, 0, 20, 18}, ring(10, 9, 4.0f, 5.4f), cAccent);
    inUse.fill(Box{0, 0, 20, 18}, disc(10, 9, 1.6f), withAlpha(cAccent, 0.9f));
    skins.emplace("SourceButtonOn.png", std::move(inUse));

    for (bool lit : {false, true}) {
        SkinCanvas light(12, 12);
        drawLamp(light, 6, 6, 4.0f, lit);
        skins.emplace(lit ? "LightOn.png" : "LightOff.png", std::move(light));
    }
    drawSwitches(skins);
}

} // namespace skins
