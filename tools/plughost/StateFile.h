#pragma once

#include "hostsdk/HostInterface.h"

#include <string>

namespace plughost {

// The host's saved state of a process: every chunk it declares. The file holds the tag
// "PHst", a version, the number of chunks, then each chunk's ID, size and bytes (all 32-bit
// little-endian). Both throw HostError.
void saveState(hostsdk::HostProcess* process, const std::string& path);
void restoreState(hostsdk::HostProcess* process, const std::string& path);

} // namespace plughost
