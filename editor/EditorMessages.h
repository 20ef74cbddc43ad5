#pragma once

// The message boxes the editor's preset actions show.
inline constexpr const char* cPresetLoadFailureMessage =
    "The preset file could not be opened. It could be corrupt, from another Quellmark plug-in, or "
    "it was written by an incompatible version of this plug-in.";
inline constexpr const char* cSaveFailureMessage =
    "The file could not be saved. Check that the folder exists and that you may write to it.";
