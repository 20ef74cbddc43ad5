#pragma once

#include "hostsdk/HostInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// The host's saved state of a process: every chunk it declares. The file holds the tag
// "PHst", a version, the number of chunks, then each chunk's ID, size and bytes (all 32-bit
// little-endian).

struct StateChunk {
    uint32_t id;
    const uint8_t* data;
    uint32_t size;
};

// The chunks of a state file's bytes, each checked to lie within them and the last ending where
// the bytes end; throws HostError.
std::vector<StateChunk> parseStateFile(const uint8_t* data, size_t size);

// The process's state as the bytes of a state file; throws HostError.
std::vector<uint8_t> saveState(hostsdk::HostProcess* process);

// Hands every chunk of the state to the process. Throws HostError when the bytes are no state
// file, when no chunk is one the process declares (nothing would be restored), or naming the
// chunk the process refused.
void restoreState(hostsdk::HostProcess* process, const uint8_t* data, size_t size);

// The state file at `path` through restoreState; throws HostError naming the file.
void restoreStateFile(hostsdk::HostProcess* process, const std::string& path);

// A four-character code as text ("elck"), '?' for bytes that are not printable.
std::string fourChars(uint32_t id);

} // namespace plughost
