#pragma once

#include "tools/plughost/Options.h"

#include <string>

namespace plughost {

// `plughost editor`: the plug-in's editor in a window of its own while an audio thread renders
// the input in real time, or, with --screenshot, headless on script time. Writes --state-out
// and prints "NAME = VALUE" for each control changed while the editor was open. Throws
// HostError (no display, a failing plug-in) or UsageError (a bad script line).
void runEditor(const EditorOptions& options, const std::string& defaultBundle);

} // namespace plughost
