#pragma once

// Writing files so that no reader ever finds half of one: everything goes to a hidden temporary
// file in the target's folder first and reaches its real name in one rename.

#include "foundation/Files.h"

#include <string>

// Creates a new hidden file beside `path`, open for writing; -1 on failure.
int createTemporaryFileBeside(const std::string& path, std::string& temporaryPath);

// Writes every byte and retries short writes; false on any error.
bool writeAllBytes(int fd, const char* data, size_t size);

// Copies the regular file `source` (not a symbolic link) to `destination`, which must not exist.
// An existing destination is never replaced, and a copy that fails half-way leaves nothing under
// the destination's name.
bool copyFileWithoutReplacing(const std::string& source, const std::string& destination);
