#pragma once

// The look of the editor in one place: every skin and the background draw with these values.
//
// Character: a dark olive-graphite panel with raised section plates, cream keys and selects
// carrying the dark olive captions, graphite knobs with a cream pointer and a sage-lime accent,
// near-black display windows for the white value texts, a pale sage screen for the filter
// curves, light paper for the hint and About texts.
//
// Light comes from the top left (slightly left of straight above): highlights on top and left
// edges, shades and drop shadows towards the bottom right. Drop shadows go on the background only,
// never into a skin whose alpha the toolkit reads for hit testing.

#include "resources/skins/SkinCanvas.h"

namespace skins::style {

// Light direction (unit vector pointing from the light into the panel).
inline constexpr float cLightX = 0.35f;
inline constexpr float cLightY = 0.94f;

// Panel.
inline const Colour cPanel = rgb(40, 45, 37);       // the window ground between the sections
inline const Colour cPlateTop = rgb(66, 73, 59);    // section plates, lit top
inline const Colour cPlateBottom = rgb(56, 62, 50); // section plates, bottom
inline const Colour cPlateEdgeLight = rgb(104, 114, 92, 0.8f);
inline const Colour cPlateEdgeDark = rgb(20, 23, 18, 0.9f);
inline const Colour cShadow = rgb(0, 0, 0, 0.45f);
inline const Colour cTopBarTop = rgb(30, 34, 28);
inline const Colour cTopBarBottom = rgb(22, 25, 20);
inline const Colour cStripBackdrop = rgb(30, 34, 28); // slot strip: darker than the slot mask
inline const Colour cStripUnit = rgb(44, 50, 40);
inline const Colour cStripUnitBottom = rgb(38, 43, 34);
inline const Colour cWheelRing = rgb(50, 57, 44); // the sync wheel's ring in its window

// Legends on the panel.
inline const Colour cLegend = rgb(214, 222, 198);      // captions and legends
inline const Colour cLegendMinor = rgb(180, 190, 164); // scale ends, units
inline const Colour cTitle = rgb(184, 214, 112);       // section titles, sage lime
inline const Colour cAccent = rgb(168, 206, 84);       // lit lamps, selectors, active rims
inline const Colour cAccentDeep = rgb(112, 150, 44);
inline const Colour cLampOff = rgb(58, 66, 48);   // unlit lamps and LEDs
inline const Colour cWarning = rgb(236, 176, 48); // the slot loop warning
inline const Colour cFilter1 = rgb(112, 158, 40); // filter 1's dot
inline const Colour cFilter2 = rgb(46, 128, 124); // filter 2's dot

// Keys and selects: light faces for the dark olive captions (42, 52, 26).
inline const Colour cCaption = rgb(42, 52, 26);
inline const Colour cKeyTop = rgb(238, 241, 228);
inline const Colour cKeyBottom = rgb(210, 216, 196);
inline const Colour cKeyActiveTop = rgb(250, 252, 242);
inline const Colour cKeyActiveBottom = rgb(226, 233, 210);
inline const Colour cKeyDownTop = rgb(190, 198, 176);
inline const Colour cKeyDownBottom = rgb(212, 218, 198);
inline const Colour cKeyBorder = rgb(24, 28, 21);
inline const Colour cKeyHighlight = rgb(255, 255, 255, 0.7f);
inline const Colour cKeyActiveRing = rgb(150, 192, 64);

// Knobs.
inline const Colour cKnobRim = rgb(16, 18, 14);
inline const Colour cKnobBodyTop = rgb(106, 112, 98);
inline const Colour cKnobBodyBottom = rgb(36, 40, 33);
inline const Colour cKnobCapCentre = rgb(74, 80, 68);
inline const Colour cKnobCapEdge = rgb(52, 57, 48);
inline const Colour cKnobPointer = rgb(242, 244, 232);
inline const Colour cKnobPointerActive = rgb(255, 255, 255);
inline const Colour cKnobScale = rgb(150, 160, 134);

// Display windows for white text (delay-time labels, TAP, slot numbers).
inline const Colour cWindowTop = rgb(14, 17, 12);
inline const Colour cWindowBottom = rgb(26, 31, 22);
inline const Colour cWindowEdge = rgb(88, 98, 76, 0.9f);

// The filter screen, pale for the curve line (102, 112, 88, 200).
// Nothing on the screen where curves run is darker than (232, 238, 220), where the line
// still reaches 3:1.
inline const Colour cScreenTop = rgb(247, 249, 240);
inline const Colour cScreenBottom = rgb(242, 246, 234);
inline const Colour cScreenGrid = rgb(233, 239, 222);
inline const Colour cScreenLevel = rgb(232, 238, 220);
inline const Colour cScreenLegend = rgb(78, 88, 64);

// Paper for black text: the hint window and the About dialog.
inline const Colour cPaperTop = rgb(250, 251, 244);
inline const Colour cPaperBottom = rgb(236, 240, 226);
inline const Colour cPaperEdge = rgb(96, 108, 78);

// Radii, one family: 2 small keys and lamps' bezels, 3 keys and windows, 5 plates, 8 dialogs.
inline constexpr float cRadiusSmall = 2.0f;
inline constexpr float cRadiusKey = 3.0f;
inline constexpr float cRadiusPlate = 5.0f;
inline constexpr float cRadiusDialog = 8.0f;

// Strokes.
inline constexpr float cBorder = 1.0f;       // key and window outlines
inline constexpr float cPointerWidth = 2.2f; // knob pointers
inline constexpr float cGlyphStroke = 1.4f;  // pictograms on keys

// Font roles (pixel sizes; DejaVu Sans and DejaVu Sans Bold).
inline constexpr float cTitleSize = 10.0f;   // section titles, bold
inline constexpr float cLegendSize = 9.0f;   // knob captions, names
inline constexpr float cSmallSize = 8.0f;    // switch position legends, scale legends
inline constexpr float cProductSize = 15.0f; // the product's name, bold

} // namespace skins::style
