#include "foundation/BinaryData.h"
#include "foundation/ReadableFile.h"

#include <sstream>

namespace {

// Far beyond any data file; a larger one is not read at all.
constexpr uint64_t kMaxDataFileBytes = 16 * 1024 * 1024;

// The whole file in memory (data files are small), or a failed stream that delivers nothing.
std::istream* openDataFile(const std::string& path) {
    std::string contents;
    if (readWholeFile(path, contents, kMaxDataFileBytes))
        return new std::istringstream(std::move(contents));
    auto* failed = new std::istringstream;
    failed->setstate(std::ios::failbit);
    return failed;
}

} // namespace

BinaryFileReader::BinaryFileReader(const std::string& path)
    : BinaryDataReader(openDataFile(path)) {}
