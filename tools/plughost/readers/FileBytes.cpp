/*
 * Loads a whole file into memory for the parsers, turning both failures, too large and unreadable,
 * into a HostError that names the kind of file and its path.
 */
#include "tools/plughost/readers/FileBytes.h"

#include "foundation/ReadableFile.h"
#include "tools/plughost/HostError.h"

namespace plughost {

std::vector<uint8_t> readFileBytes(const std::string& path, const std::string& what,
                                   size_t maxBytes) {
    ReadableFile file(path, maxBytes);
    // The shift turns bytes into whole megabytes: 33554432 shows as 32.
    if (file.getProblem() == ReadableFile::tooLarge)
        throw HostError(what + " " + path + " is larger than " + std::to_string(maxBytes >> 20) +
                        " MB");
    std::string contents;
    if (!file.readAll(contents))
        throw HostError("cannot open " + what + " " + path + ": " + file.describeProblem());
    return std::vector<uint8_t>(contents.begin(), contents.end());
}

} // namespace plughost
