/*
 * Decodes a preset file from little-endian bytes, independent of the host's byte order. read()
 * fetches the header first, so the count in it can be checked against the file's size before any
 * buffer is sized from it.
 */
#include "plugin/presets/PresetValues.h"

#include "foundation/ReadableFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr int64_t cHeaderBytes = 12; // tag, version, count
constexpr int64_t cValueBytes = 4;

uint32_t littleEndianWord(const char* bytes) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= uint32_t(uint8_t(bytes[i])) << (8 * i);
    return word;
}
} // namespace

bool PresetValues::read(const std::string& path) {
    *this = PresetValues();
    ReadableFile file(path, cMaxFileBytes);
    const auto size = int64_t(file.getSize());
    char header[cHeaderBytes];
    if (size < cHeaderBytes || !file.readAt(0, header, cHeaderBytes))
        return false;
    int32_t stored = int32_t(littleEndianWord(header + 8));
    // The constants are 64-bit, so a huge count can't overflow the product. A count of 3 needs 12
    // + 4 * 3 = 24 bytes.
    if (stored > 0 && cHeaderBytes + cValueBytes * stored > size)
        return false;
    int64_t kept = std::clamp<int64_t>(stored, 0, cMaxValues);
    std::vector<char> bytes(size_t(kept * cValueBytes));
    if (!file.readAt(cHeaderBytes, bytes.data(), bytes.size()))
        return false;
    // Fields are filled only after both reads succeed, so a failure leaves the defaults set at the
    // top.
    std::memcpy(tag, header, sizeof tag);
    version = int32_t(littleEndianWord(header + 4));
    count = stored;
    values.resize(size_t(kept));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::bit_cast<float>(littleEndianWord(bytes.data() + cValueBytes * i));
    return true;
}

bool PresetValues::hasTag(const std::string& expected) const {
    return std::strncmp(tag, expected.c_str(), sizeof tag) == 0;
}
