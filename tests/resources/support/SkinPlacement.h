/*
 * Builds two constant tables on first use: containers() gives the rectangles that clip,
 * placedControls() the controls, and a control refers to its container by name. All rectangles are
 * in window pixels, those of contained controls too: the input knob at (10, 149) in the delay
 * container at (0, 39) sits at (10, 110) within it. Single controls are literal rows, while
 * repeated groups such as the LFOs, hotspots and units come from loops that add an offset. A
 * container that moves therefore needs its controls moved with it.
 */
#pragma once

// Where every skinned control of the editor window sits: window position, size, the container
// that holds and clips it, its skin and its kind. One table for the skin tests and the review
// sheet; the editor's layout test can extend the rows with parameter, target and hint columns.

#include <string>
#include <vector>

namespace skin_placement {

// Left, top, width and height in pixels, with right and bottom edges exclusive: the previous
// button at x 333 is 21 wide and ends at 354, where the presets button starts; that one ends at
// 354 + 195 = 549, where the next button starts.
struct Area {
    int x, y, w, h;
};

// The name is the key that Placed::container repeats, so renaming a container means changing the
// rows of its controls as well.
struct Container {
    std::string name;
    Area area;
};

// Tells which pixels of the area belong to the control. A Disc 30 wide has radius 14 about pixel x
// + 15, so it reaches from x + 1 to x + 29 and leaves column x out. The left sync wheel has its
// centre pixel at (113 + 62, 38 + 62) = (175, 100), the same as the left delay knob. In that row
// its ring covers x 214 to 236 on the right, inside the sync left container (200 to 243), while
// the left side of the ring is clipped away.
enum class Shape {
    Rect, // the whole rectangle is the control
    Disc, // a knob: the opaque disc of radius w / 2 - 1 about pixel (x + w / 2, y + h / 2)
    Ring, // the sync wheel: only the ring r 39 to 61 about its centre pixel, seen in its window
};

// The overlay has no rectangle of its own and goes with area. Two controls can have the same area,
// as left delay time and left delay offset do at (146, 71), so identify a row by control and not
// by its rectangle.
struct Placed {
    std::string control;
    std::string skin; // the normal background, back or image file
    Area area;
    std::string container;
    Shape shape;
    std::string overlay; // the normal overlay drawn over it, or ""
};

// The lambda runs once, on the first call, which lets the list be const and still be filled by a
// loop. As the function is inline, all source files that include the header share one list.
inline const std::vector<Container>& containers() {
    static const std::vector<Container> list = [] {
        std::vector<Container> c = {
            {"window", {0, 0, 640, 513}},     {"delay", {0, 39, 285, 249}},
            {"sync left", {200, 54, 44, 92}}, {"sync right", {200, 180, 44, 92}},
            {"filters", {286, 39, 260, 135}}, {"display", {309, 175, 229, 106}},
            {"output", {568, 32, 70, 260}},   {"lfo 1", {2, 419, 184, 91}},
            {"lfo 2", {189, 419, 184, 91}},   {"eg", {377, 442, 259, 69}},
            {"midi", {448, 394, 188, 41}},    {"sources", {2, 396, 443, 47}},
        };
        // Eight columns of 80 pixels fill the window's width exactly: unit 7 starts at 560 and
        // ends at 640. The names, the step of 80 and the top at 294 must agree with the unit loop
        // in placedControls(), which works them out again.
        for (int i = 0; i < 8; ++i)
            c.push_back({"unit " + std::to_string(i), {80 * i, 294, 80, 95}});
        return c;
    }();
    return list;
}

// Built once, like containers(). Apart from the two sync wheels, each control lies wholly inside
// its container, so clipping cuts only the wheels. Of two concentric knobs the outer one has the
// earlier row: filter 1 pan, 58 wide, and filter 1 frequency, 42 wide, share the centre pixel
// (340, 100) with radii 28 and 20, so just the ring between the two radii belongs to the pan knob
// alone.
inline const std::vector<Placed>& placedControls() {
    static const std::vector<Placed> list = [] {
        const Shape R = Shape::Rect, D = Shape::Disc;
        std::vector<Placed> p = {
            // Top bar.
            {"previous", "ButtonPreviousNormal.png", {333, 10, 21, 20}, "window", R, ""},
            {"presets", "ButtonPresetsNormal.png", {354, 10, 195, 20}, "window", R, ""},
            {"next", "ButtonNextNormal.png", {549, 10, 21, 20}, "window", R, ""},
            {"help", "ButtonGenericNormal.png", {583, 10, 48, 20}, "window", R, ""},
            // Delay.
            {"input",
             "SmallKnobNormalBack.png",
             {10, 149, 30, 30},
             "delay",
             D,
             "SmallKnobNormalOverlay.png"},
            {"left offset plaque",
             "BackgroundDelayOffset1.png",
             {143, 124, 64, 13},
             "delay",
             R,
             ""},
            {"delays presets", "ButtonMenuNormal.png", {245, 43, 18, 18}, "delay", R, ""},
            {"left delay time",
             "OuterKnobNormalBack.png",
             {146, 71, 58, 58},
             "delay",
             D,
             "OuterKnobNormalOverlay.png"},
            {"left delay offset",
             "OuterKnobNormalBack.png",
             {146, 71, 58, 58},
             "delay",
             D,
             "OuterKnobNormalOverlay.png"},
            {"left feedback invert",
             "ButtonToggleBackground.png",
             {123, 45, 17, 19},
             "delay",
             R,
             "ButtonToggleInvertOff.png"},
            {"left feedback",
             "SmallKnobNormalBack.png",
             {74, 53, 30, 30},
             "delay",
             D,
             "SmallKnobNormalOverlay.png"},
            {"left cross feedback",
             "SmallKnobNormalBack.png",
             {74, 117, 30, 30},
             "delay",
             D,
             "SmallKnobNormalOverlay.png"},
            {"left panning",
             "SmallKnobNormalBack.png",
             {252, 84, 30, 30},
             "delay",
             D,
             "SmallKnobNormalOverlay.png"},
            {"right offset plaque",
             "BackgroundDelayOffset2.png",
             {143, 251, 64, 13},
             "delay",
             R,
             ""},
            {"right delay time",
             "OuterKnobNormalBack.png",
             {146, 198, 58, 58},
             "delay",
             D,
             "OuterKnobNormalOverlay.png"},
            {"right delay offset",
             "OuterKnobNormalBack.png",
             {146, 198, 58, 58},
             "delay",
             D,
             "OuterKnobNormalOverlay.png"},
            {"right feedback invert",
             "ButtonToggleBackground.png",
             {123, 267, 17, 19},
             "delay",
             R,
             "ButtonToggleInvertOff.png"},
            {"right cross feedback",
             "SmallKnobNormalBack.png",
             {74, 180, 30, 30},
             "delay",
             D,
             "SmallKnobNormalOverlay.png"},
            {"right feedback",
             "SmallKnobNormalBack.png",
             {74, 244, 30, 30},
             "delay",
             D,
             "SmallKnobNormalOverlay.png"},
            {"right panning",
             "SmallKnobNormalBack.png",
             {252, 211, 30, 30},
             "delay",
             D,
             "SmallKnobNormalOverlay.png"},
            {"read style", "SwitchVerBack.png", {262, 153, 12, 22}, "delay", R, ""},
            {"delay link",
             "ButtonToggleBackground.png",
             {167, 156, 17, 19},
             "delay",
             R,
             "ButtonToggleLockOff.png"},
            {"feedback link",
             "ButtonToggleBackground.png",
             {44, 59, 17, 19},
             "delay",
             R,
             "ButtonToggleLockOff.png"},
            {"left delay-time label", "TapDisplay.png", {149, 42, 52, 18}, "delay", R, ""},
            {"right delay-time label", "TapDisplay.png", {149, 264, 52, 18}, "delay", R, ""},
            {"left sync wheel",
             "",
             {113, 38, 124, 124},
             "sync left",
             Shape::Ring,
             "SyncKnobNormalOverlay.png"},
            {"right sync wheel",
             "",
             {113, 165, 124, 124},
             "sync right",
             Shape::Ring,
             "SyncKnobNormalOverlay.png"},
            // Filters.
            {"filters presets", "ButtonMenuNormal.png", {288, 43, 18, 18}, "filters", R, ""},
            {"filter routing", "SwitchVerBack.png", {397, 137, 12, 33}, "filters", R, ""},
            {"filter 1 characteristic", "ButtonNormal.png", {308, 46, 77, 14}, "filters", R, ""},
            {"filter 1 on",
             "ButtonToggleBackground.png",
             {388, 46, 17, 19},
             "filters",
             R,
             "ButtonToggleOn.png"},
            {"filter 1 pan",
             "OuterKnobNormalBack.png",
             {311, 71, 58, 58},
             "filters",
             D,
             "OuterKnobNormalOverlay.png"},
            {"filter 1 frequency",
             "KnobNormalBack.png",
             {319, 79, 42, 42},
             "filters",
             D,
             "KnobNormalOverlay.png"},
            {"filter 1 peak",
             "SmallKnobNormalBack.png",
             {382, 84, 30, 30},
             "filters",
             D,
             "SmallKnobNormalOverlay.png"},
            {"filter 1 response", "ButtonNormal.png", {308, 153, 34, 14}, "filters", R, ""},
            {"filter 1 slope", "ButtonNormal.png", {347, 153, 38, 14}, "filters", R, ""},
            {"filter 2 characteristic", "ButtonNormal.png", {462, 46, 77, 14}, "filters", R, ""},
            {"filter 2 on",
             "ButtonToggleBackground.png",
             {443, 46, 17, 19},
             "filters",
             R,
             "ButtonToggleOn.png"},
            {"filter 2 pan",
             "OuterKnobNormalBack.png",
             {479, 71, 58, 58},
             "filters",
             D,
             "OuterKnobNormalOverlay.png"},
            {"filter 2 frequency",
             "KnobNormalBack.png",
             {487, 79, 42, 42},
             "filters",
             D,
             "KnobNormalOverlay.png"},
            {"filter 2 peak",
             "SmallKnobNormalBack.png",
             {434, 84, 30, 30},
             "filters",
             D,
             "SmallKnobNormalOverlay.png"},
            {"filter 2 slope", "ButtonNormal.png", {462, 153, 38, 14}, "filters", R, ""},
            {"filter 2 response", "ButtonNormal.png", {505, 153, 34, 14}, "filters", R, ""},
            // Output.
            {"dry on",
             "ButtonToggleBackground.png",
             {616, 35, 17, 19},
             "output",
             R,
             "ButtonToggleOn.png"},
            {"dry pan",
             "OuterKnobNormalBack.png",
             {574, 50, 58, 58},
             "output",
             D,
             "OuterKnobNormalOverlay.png"},
            {"dry level",
             "KnobNormalBack.png",
             {582, 58, 42, 42},
             "output",
             D,
             "KnobNormalOverlay.png"},
            {"wet pan",
             "OuterKnobNormalBack.png",
             {574, 136, 58, 58},
             "output",
             D,
             "OuterKnobNormalOverlay.png"},
            {"wet level",
             "KnobNormalBack.png",
             {582, 144, 42, 42},
             "output",
             D,
             "KnobNormalOverlay.png"},
            {"auto mute",
             "ButtonToggleBackground.png",
             {616, 223, 17, 19},
             "output",
             R,
             "ButtonToggleOff.png"},
            {"slots presets", "ButtonMenuNormal.png", {617, 257, 18, 18}, "output", R, ""},
            {"bank A",
             "ButtonSlotBankNormal.png",
             {576, 277, 18, 15},
             "output",
             R,
             "ButtonSlotBankOn.png"},
            {"bank B",
             "ButtonSlotBankNormal.png",
             {596, 277, 18, 15},
             "output",
             R,
             "ButtonSlotBankOff.png"},
            {"bank C",
             "ButtonSlotBankNormal.png",
             {616, 277, 18, 15},
             "output",
             R,
             "ButtonSlotBankOff.png"},
            // MIDI strip.
            {"midi light", "LightOff.png", {510, 404, 12, 12}, "midi", R, ""},
            {"receive midi", "SwitchVerBack.png", {462, 404, 12, 22}, "midi", R, ""},
            {"learn", "ButtonLearnNormal.png", {530, 400, 76, 22}, "midi", R, "ButtonLearnOff.png"},
            {"learn menu", "ButtonLearnMenuNormal.png", {608, 400, 22, 22}, "midi", R, ""},
            // Sources.
            {"lfo 1 presets", "ButtonMenuNormal.png", {58, 422, 18, 18}, "sources", R, ""},
            {"lfo 2 presets", "ButtonMenuNormal.png", {245, 422, 18, 18}, "sources", R, ""},
            {"eg presets", "ButtonMenuNormal.png", {425, 422, 18, 18}, "sources", R, ""},
            {"source lfo 1", "SourceButtonNormal.png", {7, 421, 20, 18}, "sources", R, ""},
            {"source lfo 2", "SourceButtonNormal.png", {194, 421, 20, 18}, "sources", R, ""},
            {"source eg", "SourceButtonNormal.png", {381, 421, 20, 18}, "sources", R, ""},
            {"source mod wheel", "SourceButtonNormal.png", {93, 421, 20, 18}, "sources", R, ""},
            {"source pitch bend", "SourceButtonNormal.png", {281, 421, 20, 18}, "sources", R, ""},
            {"source velocity", "SourceButtonNormal.png", {232, 396, 20, 18}, "sources", R, ""},
            {"source aftertouch", "SourceButtonNormal.png", {135, 396, 20, 18}, "sources", R, ""},
            {"source key track", "SourceButtonNormal.png", {322, 396, 20, 18}, "sources", R, ""},
            // EG.
            {"eg light", "LightOff.png", {428, 496, 12, 12}, "eg", R, ""},
            {"eg threshold",
             "SmallKnobNormalBack.png",
             {388, 457, 30, 30},
             "eg",
             D,
             "SmallKnobNormalOverlay.png"},
            {"eg attack",
             "SmallKnobNormalBack.png",
             {445, 457, 30, 30},
             "eg",
             D,
             "SmallKnobNormalOverlay.png"},
            {"eg decay",
             "SmallKnobNormalBack.png",
             {495, 457, 30, 30},
             "eg",
             D,
             "SmallKnobNormalOverlay.png"},
            {"eg sustain",
             "SmallKnobNormalBack.png",
             {545, 457, 30, 30},
             "eg",
             D,
             "SmallKnobNormalOverlay.png"},
            {"eg release",
             "SmallKnobNormalBack.png",
             {595, 457, 30, 30},
             "eg",
             D,
             "SmallKnobNormalOverlay.png"},
            {"eg midi triggering",
             "ButtonToggleBackground.png",
             {424, 446, 17, 19},
             "eg",
             R,
             "ButtonToggleMidiOff.png"},
        };
        // The LFO sections, LFO 2 187 pixels right of LFO 1.
        for (int lfo = 0; lfo < 2; ++lfo) {
            // Zero for LFO 1 and 187 for LFO 2, the distance between their containers at 2 and
            // 189. Each x below is LFO 1's window position plus dx, and the y values serve both:
            // the balance knobs lie at x 110 and x 297.
            const int dx = 187 * lfo;
            // The loop counts from 0 but the names from 1. This string is also the container name
            // of the rows below, so it must match "lfo 1" and "lfo 2" in containers() exactly.
            const std::string n = "lfo " + std::to_string(lfo + 1);
            // The plate has the same centre as the frequency knobs: 7 + 27 = 34 and 445 + 28 =
            // 473, against 19 + 15 and 458 + 15. Move them together.
            p.push_back(
                {n + " sync plate", "BackgroundSyncKnob.png", {7 + dx, 445, 54, 56}, n, R, ""});
            p.push_back({n + " light", "LightOff.png", {5 + dx, 496, 12, 12}, n, R, ""});
            p.push_back({n + " frequency",
                         "SmallKnobNormalBack.png",
                         {19 + dx, 458, 30, 30},
                         n,
                         D,
                         "SmallKnobNormalOverlay.png"});
            // Same rectangle and skins as the frequency row before it, so a loop over all rows
            // meets this knob twice under two names.
            p.push_back({n + " sync frequency",
                         "SmallKnobNormalBack.png",
                         {19 + dx, 458, 30, 30},
                         n,
                         D,
                         "SmallKnobNormalOverlay.png"});
            p.push_back({n + " balance",
                         "SmallKnobNormalBack.png",
                         {110 + dx, 458, 30, 30},
                         n,
                         D,
                         "SmallKnobNormalOverlay.png"});
            // This table uses the switch skin in heights of 22, 33, 44 and 55, all multiples of
            // 11. Here the switch ends at 446 + 44 = 490, one pixel above the toggles at 491.
            p.push_back({n + " sync mode", "SwitchVerBack.png", {71 + dx, 446, 12, 44}, n, R, ""});
            p.push_back({n + " wave form", "SwitchVerBack.png", {153 + dx, 446, 12, 55}, n, R, ""});
            p.push_back({n + " polarity",
                         "ButtonToggleBackground.png",
                         {64 + dx, 491, 17, 19},
                         n,
                         R,
                         "ButtonToggleMonoOff.png"});
            // Starts at 81, where the polarity toggle ends (64 + 17). Both toggles end at 491 + 19
            // = 510, the bottom edge of the container (419 + 91), so a lower position would be
            // clipped.
            p.push_back({n + " midi trigger",
                         "ButtonToggleBackground.png",
                         {81 + dx, 491, 17, 19},
                         n,
                         R,
                         "ButtonToggleMidiOff.png"});
        }
        // Delay-offset hotspots: a circle of radius 32 about each delay knob's centre.
        const int hotspots[7][2] = {{153, 122}, {138, 94}, {142, 78}, {170, 63},
                                    {197, 78},  {201, 94}, {187, 122}};
        // The right delay's hotspots are the left ones moved down by 127, as its knob is (71 and
        // 198). The table holds top left corners, so a centre is 5 further each way: hotspot 3 at
        // (170, 63) has its centre at (175, 68), 32 above the knob's centre at (175, 100). The
        // indices run clockwise from the lower left over the top to the lower right.
        for (int line = 0; line < 2; ++line)
            for (int i = 0; i < 7; ++i)
                p.push_back({(line ? "right hotspot " : "left hotspot ") + std::to_string(i),
                             "ButtonHotspotNormal.png",
                             {hotspots[i][0], hotspots[i][1] + 127 * line, 10, 10},
                             "delay",
                             R,
                             ""});
        // The slot strip's eight units.
        for (int u = 0; u < 8; ++u) {
            // The origin of the unit's container, repeated from containers(). The offsets below
            // are thus positions within the unit: for u = 3, x is 240 and the target button lands
            // at (243, 300).
            const int x = 80 * u, y = 294;
            const std::string n = "unit " + std::to_string(u);
            p.push_back({n + " target", "ButtonNormal.png", {x + 3, y + 6, 75, 14}, n, R, ""});
            p.push_back({n + " level",
                         "SmallKnobNormalBack.png",
                         {x + 39, y + 31, 30, 30},
                         n,
                         D,
                         "SmallKnobNormalOverlay.png"});
            p.push_back({n + " invert", "SwitchVerBack.png", {x + 19, y + 36, 12, 22}, n, R, ""});
            p.push_back({n + " source", "ButtonNormal.png", {x + 3, y + 73, 75, 14}, n, R, ""});
            p.push_back({n + " bypass",
                         "ButtonBypassNormal.png",
                         {x + 4, y + 37, 12, 12},
                         n,
                         R,
                         "ButtonBypassOn.png"});
            p.push_back({n + " clear", "ButtonClearNormal.png", {x + 4, y + 51, 12, 12}, n, R, ""});
            // Overlaps the target button, which starts at y + 6: pixels in rows y + 6 to y + 13
            // lie in both rectangles.
            p.push_back({n + " warning", "SlotWarning.png", {x + 47, y + 2, 12, 12}, n, R, ""});
            // The handle fills the six rows above the target button, y to y + 5, and ends one
            // pixel left of the warning.
            p.push_back(
                {n + " order handle", "ButtonSlotDragNormal.png", {x + 30, y, 16, 6}, n, R, ""});
        }
        // Window level: dimmers, the hint window (its file's width, at least 60 high) and the
        // About dialog.
        p.push_back({"feedback dimmer", "FeedbackDimmer.png", {66, 174, 46, 108}, "window", R, ""});
        // Spans the right delay knob with its offset plaque and time label, which ends at 264 + 18
        // = 282. The container is the window, so the delay container does not clip it.
        p.push_back({"delay dimmer", "DelayDimmer.png", {140, 181, 70, 104}, "window", R, ""});
        // The two filter dimmers meet at 305 + 124 = 429 without overlap, and the second ends at
        // 429 + 117 = 546, the right edge of the filters container. Changing the width of this one
        // means moving the other.
        p.push_back({"filter 1 dimmer", "Filter1Dimmer.png", {305, 44, 124, 130}, "window", R, ""});
        p.push_back({"filter 2 dimmer", "Filter2Dimmer.png", {429, 44, 117, 130}, "window", R, ""});
        p.push_back({"dry dimmer", "DryDimmer.png", {569, 43, 64, 66}, "window", R, ""});
        p.push_back({"hint window", "HelpHintBackground.png", {318, 5, 320, 90}, "window", R, ""});
        // Centred in the 640 by 513 window: (640 - 360) / 2 = 140, and (513 - 220) / 2 = 146 after
        // rounding down.
        p.push_back({"about dialog", "DialogGeneric.png", {140, 146, 360, 220}, "window", R, ""});
        return p;
    }();
    return list;
}

} // namespace skin_placement
