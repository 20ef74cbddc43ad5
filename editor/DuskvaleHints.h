/*
 * Holds the help texts as constants, so a control takes one by wrapping it in a std::string for
 * its hint. Being inline constexpr, a text can be included in several sources and still be one
 * object in the program. The compiler joins adjacent literals without adding a space, which is why
 * a line that breaks inside a sentence ends with a blank. Counts, keys and button names are plain
 * words here: the bank text's 24 slots shown eight at a time match three banks (24 / 8 = 3), and a
 * change in the layout has to be carried over by hand.
 */
#pragma once

// The help hints of the product editor's own controls; the parameter controls take theirs from
// their parameters. Paragraphs are separated by an empty line.

inline constexpr const char* cHintBankButton =
    "The bank buttons control which slots you are currently viewing. You have 24 slots at your "
    "disposal, and only eight of them are visible at a time. Use these A, B, C buttons to switch "
    "between banks. If a bank contains active slots, its button will be highlighted.";

// Both delay lines' labels carry this one text, so it speaks of "the current delay time" and names
// neither left nor right.
inline constexpr const char* cHintDelayTimeLabel =
    "Shows the current delay time in milliseconds. You can adjust the time by clicking and "
    "dragging up or down. Hold down the Shift key while dragging for fine adjustments.\n\n"
    "This label also has a tap feature. Click the label once to activate it, and then click "
    "again. The time between the two clicks is measured and used as the delay time.\n\n"
    "The delay time label is disabled when the delay time is synchronized to the host tempo.";

// Keys are named as the user knows them, while the display works with Command and Option; on X11,
// Ctrl arrives as the first and Alt as the second. Moving the filters in opposite directions takes
// both keys, because one links the other filter and the other mirrors it.
inline constexpr const char* cHintFilterDisplay =
    "With the interactive filter display, you can control the cut-off and peak of both filters. "
    "Just grab one of the dots and drag it around.\n\n"
    "Tips:\n\n"
    "Hold down the Ctrl and Alt keys (Windows) or the Command and Alt keys (Mac) and drag the "
    "button for filter 1 or 2 to adjust both filters simultaneously, but in the opposite "
    "direction.\n\n"
    "Shift-click the button for filter 1 or 2 to toggle the filter slope.\n\n"
    "Ctrl-click (Command-click on Mac) the button for filter 1 or 2 to toggle between the "
    "different filter responses.";

inline constexpr const char* cHintMidiLearnButton =
    "The MIDI Learn button enables or disables MIDI Learning. With MIDI learn, you can associate "
    "MIDI controller numbers with any parameter. When the button is activated (when the light is "
    "on), do the following to associate a controller number with a parameter:\n\n"
    "1) Turn the knob or adjust the switch for the desired parameter in the interface.\n\n"
    "2) Adjust the slider or knob on your MIDI keyboard or MIDI controller that you want to "
    "associate with that parameter.\n\n"
    "That is all! The parameter will now be controlled by the MIDI controller. The controller "
    "number appears in the Learn button to show the association while MIDI learn is on. You can "
    "now go back to step 1 to associate a different parameter. If you turn a knob for a "
    "parameter that already has an association, the MIDI learn button shows the corresponding "
    "controller number.";

inline constexpr const char* cHintMidiLearnMenu =
    "The MIDI Learn Menu lets you control the current parameter associations. The menu that pops "
    "up enables you to view all settings, clear specific settings or all settings, save all "
    "settings and revert to previously saved settings.";

// createComPresetButton puts this on each section's preset button, delays, filters, LFOs, EG and
// slots alike, so it has to read correctly whichever section the button belongs to.
inline constexpr const char* cHintComponentPresets =
    "The Section Presets button opens the section preset menu. Using this menu, you can load and "
    "save the settings of a particular section of the plug-in.\n\n"
    "In this way, you can easily re-use certain filter and EG settings, for example. This "
    "especially makes it easy to duplicate settings across LFOs, or to begin with a known "
    "modulation slot setup.";

// The tip about dragging a source button stands word for word in cHintSlotSource as well; change
// both together.
inline constexpr const char* cHintSlotTarget =
    "The Target button lets you select one of the available modulation targets that will be "
    "modulated by the source of this modulation slot.\n\n"
    "Tip: You don't need to use these menus. Just drag the source button for a modulation source "
    "to a target to fill a modulation slot!";

inline constexpr const char* cHintSlotLevel =
    "The Modulation Level knob determines the amount of modulation for the modulation "
    "connection.\n\n"
    "Tip: The level knob is also a modulation target!";

inline constexpr const char* cHintSlotInvert =
    "The Invert switch inverts the modulation signal produced by the selected source, before "
    "using it to modulate the selected target.";

inline constexpr const char* cHintSlotSource =
    "The Source button lets you select one of the available modulation sources that will "
    "modulate the target of this modulation slot.\n\n"
    "Tip: You don't need to use these menus. Just drag the source button for a modulation source "
    "to a target to fill a modulation slot!";

// This text and cHintSlotClear send the reader to each other's button, so renaming either button
// touches both.
inline constexpr const char* cHintSlotByPass =
    "The Bypass button temporarily disables the modulation slot. Use the Clear button to clear "
    "the slot permanently.";

inline constexpr const char* cHintSlotClear =
    "The Clear slot button clears the modulation connection and resets all controls. \n\n"
    "Note: If you want to temporarily disable a modulation slot, use the Bypass button instead.";

// The rule is explained by its cause: a generator that modulates itself would need its output
// before it has computed it. The text also promises that such a slot is ignored in the audio, so
// it has to follow what the engine does.
inline constexpr const char* cHintSlotWarning =
    "Although you can modulate almost any parameter with any source, some connections are not "
    "possible because they would introduce infinite loops.\n\n"
    "The basic rule is that an envelope generator or LFO cannot modulate its own parameters "
    "(because it would need its own output to calculate its output). When you make such a "
    "connection, a warning sign will appear in the slot and the slot will be ignored when "
    "producing audio.";
