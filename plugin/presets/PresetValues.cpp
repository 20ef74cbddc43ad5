#include "plugin/presets/PresetValues.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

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
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    auto size = int64_t(std::filesystem::file_size(path, error));
    if (error || size < cHeaderBytes)
        return false;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    char header[cHeaderBytes];
    if (!file.read(header, cHeaderBytes))
        return false;
    int32_t stored = int32_t(littleEndianWord(header + 8));
    if (stored > 0 && cHeaderBytes + cValueBytes * stored > size)
        return false;
    int64_t kept = std::clamp<int64_t>(stored, 0, cMaxValues);
    std::vector<char> bytes(size_t(kept * cValueBytes));
    if (!bytes.empty() && !file.read(bytes.data(), std::streamsize(bytes.size())))
        return false;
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
