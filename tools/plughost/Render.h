#pragma once

#include "tools/plughost/Options.h"

#include <string>

namespace plughost {

// `plughost render`: the input through a new process of the bundle into the output file, the
// summary on standard error. Throws HostError; nothing is written to the output then.
void render(const RenderOptions& options, const std::string& defaultBundle);

// The bundle built beside the program.
std::string defaultBundlePath();

// `plughost info`: the group, its effect types and the controls, on standard output.
void printInfo(const std::string& bundle);

} // namespace plughost
