#pragma once

// Writing files so that no reader ever finds half of one: everything goes to a hidden temporary
// file in the target's folder first and reaches its real name in one rename.

#include "foundation/Files.h"

#include <cstdint>
#include <string>

// Copies the regular file `source` (or the one a link there leads to) of at most `maxBytes` to
// `destination`, which must not exist; a link at the destination's name is never followed.
// An existing destination is never replaced, and a copy that fails half-way leaves nothing under
// the destination's name.
bool copyFileWithoutReplacing(const std::string& source, const std::string& destination,
                              uint64_t maxBytes);
