#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole content of a preset file, read at once: the tag, the version, the count and the
// values. A file is taken only when its header is whole and it holds every value its count
// promises; a negative count holds none.
struct PresetValues {
    // More values than any parameter set has are never used: a larger count is kept, its values
    // beyond this are not.
    static constexpr int cMaxValues = 65536;
    // Far beyond any preset file, a count past cMaxValues with its values included; a larger
    // file is not read at all.
    static constexpr uint64_t cMaxFileBytes = 16 * 1024 * 1024;

    char tag[4] = {};
    int32_t version = 0;
    int32_t count = 0;
    std::vector<float> values; // min(count, cMaxValues) of them, not yet checked for being finite

    // False, with nothing kept, for anything but a regular file (a pipe or a device could block
    // or never end), a file larger than cMaxFileBytes or one shorter than its header and its
    // count say.
    bool read(const std::string& path);
    // The tag compared as text: a short tag matches the file's padded with zero bytes.
    bool hasTag(const std::string& expected) const;
};
