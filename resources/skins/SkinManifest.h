/*
 * Holds a compile-time table with one row per skin image, tying a file name to its pixel size, the
 * way the image is used and a note on where it appears. Nothing here runs; other code walks the
 * table. The contact-sheet tool goes through it from top to bottom, passes over the background,
 * loads the rest by name and prints the size taken from the row under the picture. The drawing
 * code does not read its sizes from here: drawWindows spells out the same names and dimensions as
 * literals, so a rename or a resize has to be made in both places.
 */
#pragma once

#include <array>
#include <string_view>

// Every skin file the editor loads: its name, size, kind and place. The generator writes exactly
// these files and the bundle tests read this table.
namespace skins {

// The kind tells how an image is put on screen, which decides what its pixels may hold. A knob is
// split into KnobBack and KnobOverlay because only the overlay is rotated: the face stays still,
// so its shading keeps the light at the top left while the pointer turns. The overlay is therefore
// drawn pointing straight up, the zero of the rotation. Stretched kinds need pixels that can be
// repeated or lengthened between their ends, so detail belongs near the ends. In the sheet tool
// only Background is tested for; the other kinds all take the same path there.
enum class Kind {
    Background,       // the window, opaque
    KnobBack,         // a knob's static face: opaque disc, transparent corners
    KnobOverlay,      // a knob's pointer, up, on transparent ground
    WheelOverlay,     // the sync wheel's selector on its ring
    SwitchTrack,      // stretched along the switch
    SwitchButton,     // the slider
    ButtonBackground, // drawn three-slice over the button
    ButtonOverlay,    // drawn at x 0, centred vertically
    Light,            // lamp off / on
    Image,            // plates and windows shown as images
    Dimmer,           // a crop of the background
    HintBackground,   // stretched vertically behind wrapped text
    Dialog,           // the About dialog
    Dot,              // dots on the filter display and the drag lines
};

// One row of the table, filled by position, so the order of the fields matters: swapping width and
// height still compiles. The name includes the extension and doubles as the key under which the
// drawing functions store the canvas, so it must match letter for letter. Width and height are the
// pixels of the file, not the size on screen. Both views point at string literals, which live as
// long as the program; a view of a temporary string would dangle. Callers that need a std::string,
// as Sheet::skin does, make a copy.
struct SkinFile {
    std::string_view name;
    int width;
    int height;
    Kind kind;
    std::string_view place;
};

// The count in the type has to follow the rows: one row too many does not compile, while one too
// few leaves an entry with an empty name and zero size at the end. The size of a stretched skin
// differs from its size in use: ButtonPresetsNormal.png is 155 wide here but covers a button 195
// wide, and SwitchVerBack.png is 22 high for switches of up to 55. The knobs' Rotate and Down
// states have an overlay but no back of their own; the sheet tool pairs them with the Active back.
// Row order is also the order on the contact sheet.
inline constexpr std::array<SkinFile, 107> cSkinFiles{{
    {"Background.png", 640, 513, Kind::Background, "the window, with every legend"},
    {"KnobNormalBack.png", 42, 42, Kind::KnobBack, "filter frequency, dry and wet level"},
    {"KnobNormalOverlay.png", 42, 42, Kind::KnobOverlay, "knob pointer"},
    {"KnobActiveBack.png", 42, 42, Kind::KnobBack, "knob while hovered"},
    {"KnobActiveOverlay.png", 42, 42, Kind::KnobOverlay, "knob pointer while hovered"},
    {"KnobRotateOverlay.png", 42, 42, Kind::KnobOverlay, "knob pointer over the grab zone"},
    {"KnobDownOverlay.png", 42, 42, Kind::KnobOverlay, "knob pointer while turned"},
    {"OuterKnobNormalBack.png", 58, 58, Kind::KnobBack, "delay knobs; pan rings"},
    {"OuterKnobNormalOverlay.png", 58, 58, Kind::KnobOverlay, "outer knob pointer"},
    {"OuterKnobActiveBack.png", 58, 58, Kind::KnobBack, "outer knob while hovered"},
    {"OuterKnobActiveOverlay.png", 58, 58, Kind::KnobOverlay, "outer pointer while hovered"},
    {"OuterKnobRotateOverlay.png", 58, 58, Kind::KnobOverlay, "outer pointer over the grab zone"},
    {"OuterKnobDownOverlay.png", 58, 58, Kind::KnobOverlay, "outer pointer while turned"},
    {"SmallKnobNormalBack.png", 30, 30, Kind::KnobBack, "every small knob"},
    {"SmallKnobNormalOverlay.png", 30, 30, Kind::KnobOverlay, "small knob pointer"},
    {"SmallKnobActiveBack.png", 30, 30, Kind::KnobBack, "small knob while hovered"},
    {"SmallKnobActiveOverlay.png", 30, 30, Kind::KnobOverlay, "small pointer while hovered"},
    {"SmallKnobRotateOverlay.png", 30, 30, Kind::KnobOverlay, "small pointer over the grab zone"},
    {"SmallKnobDownOverlay.png", 30, 30, Kind::KnobOverlay, "small pointer while turned"},
    {"SyncKnobNormalOverlay.png", 124, 124, Kind::WheelOverlay,
     "delay sync wheels (113, 38), (113, 165)"},
    {"SyncKnobActiveOverlay.png", 124, 124, Kind::WheelOverlay, "sync selector while pointed at"},
    {"SyncKnobDownOverlay.png", 124, 124, Kind::WheelOverlay, "sync selector while dragged"},
    {"SwitchVerBack.png", 12, 22, Kind::SwitchTrack, "every switch, 22 to 55 high"},
    {"SwitchHorBack.png", 22, 12, Kind::SwitchTrack, "loaded, unused"},
    {"SwitchNormalButton.png", 12, 11, Kind::SwitchButton, "switch slider"},
    {"SwitchActiveButton.png", 12, 11, Kind::SwitchButton, "switch slider while hovered"},
    {"ButtonGenericNormal.png", 48, 20, Kind::ButtonBackground, "Help (583, 10); About dialog"},
    {"ButtonGenericActive.png", 48, 20, Kind::ButtonBackground, "generic button hovered"},
    {"ButtonGenericDown.png", 48, 20, Kind::ButtonBackground, "generic button pressed"},
    {"ButtonNormal.png", 48, 14, Kind::ButtonBackground, "select buttons, 34 to 77 wide"},
    {"ButtonActive.png", 48, 14, Kind::ButtonBackground, "select button hovered"},
    {"ButtonDown.png", 48, 14, Kind::ButtonBackground, "select button pressed"},
    {"ButtonPreviousNormal.png", 21, 20, Kind::ButtonBackground, "Previous (333, 10)"},
    {"ButtonPreviousActive.png", 21, 20, Kind::ButtonBackground, "Previous hovered"},
    {"ButtonPreviousDown.png", 21, 20, Kind::ButtonBackground, "Previous pressed"},
    {"ButtonPresetsNormal.png", 155, 20, Kind::ButtonBackground, "Presets (354, 10), 195 wide"},
    {"ButtonPresetsActive.png", 155, 20, Kind::ButtonBackground, "Presets hovered"},
    {"ButtonPresetsDown.png", 155, 20, Kind::ButtonBackground, "Presets pressed"},
    {"ButtonNextNormal.png", 21, 20, Kind::ButtonBackground, "Next (549, 10)"},
    {"ButtonNextActive.png", 21, 20, Kind::ButtonBackground, "Next hovered"},
    {"ButtonNextDown.png", 21, 20, Kind::ButtonBackground, "Next pressed"},
    {"ButtonMenuNormal.png", 18, 18, Kind::ButtonBackground, "six section-preset buttons"},
    {"ButtonMenuActive.png", 18, 18, Kind::ButtonBackground, "section presets hovered"},
    {"ButtonMenuDown.png", 18, 18, Kind::ButtonBackground, "section presets pressed"},
    {"ButtonSlotBankNormal.png", 18, 15, Kind::ButtonBackground, "banks A, B, C (576, 277)"},
    {"ButtonSlotBankActive.png", 18, 15, Kind::ButtonBackground, "bank hovered"},
    {"ButtonSlotBankDown.png", 18, 15, Kind::ButtonBackground, "bank pressed"},
    {"ButtonSlotBankOff.png", 18, 15, Kind::ButtonOverlay, "hidden banks"},
    {"ButtonSlotBankOn.png", 18, 15, Kind::ButtonOverlay, "shown bank"},
    {"ButtonBypassNormal.png", 12, 12, Kind::ButtonBackground, "slot bypass unit + (4, 37)"},
    {"ButtonBypassActive.png", 12, 12, Kind::ButtonBackground, "slot bypass hovered"},
    {"ButtonBypassDown.png", 12, 12, Kind::ButtonBackground, "slot bypass pressed"},
    {"ButtonBypassOn.png", 12, 12, Kind::ButtonOverlay, "slot working (not bypassed)"},
    {"ButtonBypassOff.png", 12, 12, Kind::ButtonOverlay, "slot bypassed"},
    {"ButtonClearNormal.png", 12, 12, Kind::ButtonBackground, "slot clear unit + (4, 51)"},
    {"ButtonClearActive.png", 12, 12, Kind::ButtonBackground, "slot clear hovered"},
    {"ButtonClearDown.png", 12, 12, Kind::ButtonBackground, "slot clear pressed"},
    {"ButtonSlotDragNormal.png", 16, 6, Kind::ButtonBackground, "slot-order handle unit + (30, 0)"},
    {"ButtonSlotDragActive.png", 16, 6, Kind::ButtonBackground, "handle hovered or held"},
    {"ButtonToggleBackground.png", 17, 19, Kind::ButtonBackground, "every toggle"},
    {"ButtonToggleActive.png", 17, 19, Kind::ButtonBackground, "toggle hovered"},
    {"ButtonToggleDown.png", 17, 19, Kind::ButtonBackground, "toggle pressed"},
    {"ButtonToggleOff.png", 17, 19, Kind::ButtonOverlay, "filter on, dry on, auto mute: off"},
    {"ButtonToggleOn.png", 17, 19, Kind::ButtonOverlay, "filter on, dry on, auto mute: on"},
    {"ButtonToggleMidiOff.png", 17, 19, Kind::ButtonOverlay, "MIDI triggers: off"},
    {"ButtonToggleMidiOn.png", 17, 19, Kind::ButtonOverlay, "MIDI triggers: on"},
    {"ButtonToggleMonoOff.png", 17, 19, Kind::ButtonOverlay, "LFO polarity: bipolar"},
    {"ButtonToggleMonoOn.png", 17, 19, Kind::ButtonOverlay, "LFO polarity: unipolar"},
    {"ButtonToggleLockOff.png", 17, 19, Kind::ButtonOverlay, "delay and feedback link: apart"},
    {"ButtonToggleLockOn.png", 17, 19, Kind::ButtonOverlay, "delay and feedback link: linked"},
    {"ButtonToggleInvertOff.png", 17, 19, Kind::ButtonOverlay, "feedback invert: off"},
    {"ButtonToggleInvertOn.png", 17, 19, Kind::ButtonOverlay, "feedback invert: on"},
    {"ButtonHotspotNormal.png", 10, 10, Kind::ButtonBackground, "14 delay-offset hotspots"},
    {"ButtonHotspotActive.png", 10, 10, Kind::ButtonBackground, "hotspot hovered"},
    {"ButtonHotspotDown.png", 10, 10, Kind::ButtonBackground, "hotspot pressed"},
    {"ButtonLearnNormal.png", 76, 22, Kind::ButtonBackground, "Learn (530, 400)"},
    {"ButtonLearnActive.png", 76, 22, Kind::ButtonBackground, "Learn hovered"},
    {"ButtonLearnDown.png", 76, 22, Kind::ButtonBackground, "Learn pressed"},
    {"ButtonLearnOff.png", 22, 22, Kind::ButtonOverlay, "Learn lamp off"},
    {"ButtonLearnOn.png", 22, 22, Kind::ButtonOverlay, "Learn lamp on, learning"},
    {"ButtonLearnMenuNormal.png", 22, 22, Kind::ButtonBackground, "MIDI learn menu (608, 400)"},
    {"ButtonLearnMenuActive.png", 22, 22, Kind::ButtonBackground, "learn menu hovered"},
    {"ButtonLearnMenuDown.png", 22, 22, Kind::ButtonBackground, "learn menu pressed"},
    {"SourceButtonNormal.png", 20, 18, Kind::ButtonBackground, "eight modulation source icons"},
    {"SourceButtonActive.png", 20, 18, Kind::ButtonBackground, "source icon hovered or pressed"},
    {"SourceButtonOn.png", 20, 18, Kind::ButtonOverlay, "source in use"},
    {"LightOff.png", 12, 12, Kind::Light, "LFO, EG and MIDI lights"},
    {"LightOn.png", 12, 12, Kind::Light, "light lit"},
    {"BackgroundDelayOffset1.png", 64, 13, Kind::Image, "left offset plaque (143, 124)"},
    {"BackgroundDelayOffset2.png", 64, 13, Kind::Image, "right offset plaque (143, 251)"},
    {"BackgroundSyncKnob.png", 54, 56, Kind::Image, "LFO sync-rate plates (7, 445), (194, 445)"},
    {"TapDisplay.png", 52, 18, Kind::Image, "delay-time labels (149, 42), (149, 264)"},
    {"FeedbackDimmer.png", 46, 108, Kind::Dimmer, "(66, 174)"},
    {"DelayDimmer.png", 70, 104, Kind::Dimmer, "(140, 181)"},
    {"Filter1Dimmer.png", 124, 130, Kind::Dimmer, "(305, 44)"},
    {"Filter2Dimmer.png", 117, 130, Kind::Dimmer, "(429, 44)"},
    {"DryDimmer.png", 64, 66, Kind::Dimmer, "(569, 43)"},
    {"HelpHintBackground.png", 320, 90, Kind::HintBackground, "help hint (318, 5)"},
    {"DialogGeneric.png", 360, 220, Kind::Dialog, "About dialog (140, 146)"},
    {"SlotWarning.png", 12, 12, Kind::Image, "loop warning unit + (47, 2)"},
    {"DragDot.png", 9, 9, Kind::Dot, "modulation drag line ends"},
    {"DisplayMid.png", 13, 13, Kind::Dot, "filter display middle dot"},
    {"DisplayMidActive.png", 13, 13, Kind::Dot, "middle dot hovered or dragged"},
    {"DisplayPeak1.png", 13, 13, Kind::Dot, "filter 1 dot"},
    {"DisplayPeak1Active.png", 13, 13, Kind::Dot, "filter 1 dot hovered or dragged"},
    {"DisplayPeak2.png", 13, 13, Kind::Dot, "filter 2 dot"},
    {"DisplayPeak2Active.png", 13, 13, Kind::Dot, "filter 2 dot hovered or dragged"},
}};

} // namespace skins
