#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// The whole of a regular file of at most `maxBytes`; throws HostError starting with
// "cannot open WHAT PATH" or "WHAT PATH is larger than N MB".
std::vector<uint8_t> readFileBytes(const std::string& path, const std::string& what,
                                   size_t maxBytes);

} // namespace plughost
