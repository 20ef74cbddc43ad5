#pragma once

#include "tools/plughost/Options.h"

#include <string>

namespace plughost {

// `plughost editor`: the plug-in's editor in a window of its own while an audio thread renders
// the input in real time, or, with --screenshot, headless on script time. Writes --state-out
// and prints "NAME = VALUE" for each control whose value differs from when the editor opened;
// whatever else ends a window session (the display lost, a window destroyed or a connection
// killed by another client, the input failing, a signal) ends it the same way, then throws
// HostError saying what.
// Throws HostError (no display, a failing plug-in, an output not written) or UsageError (a
// bad script line).
void runEditor(const EditorOptions& options, const std::string& defaultBundle);

} // namespace plughost
