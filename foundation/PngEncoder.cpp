/*
 * Builds a PNG image in memory from raw 8-bit pixels. Both public encoders go through encodeRows,
 * which checks the sizes, gathers the rows, compresses them with zlib and wraps the result in
 * chunks through appendPngChunk. A refused size or a failed compression gives an empty string.
 */
#include "foundation/PngEncoder.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

// Most significant byte first, as PNG stores its integers: 258 becomes 00 00 01 02.
void appendUint32(std::string& out, uint32_t v) {
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

// Signature, header, one IDAT with every row unfiltered, end; channels 3 (colour type 2) or 4
// (colour type 6).
std::string encodeRows(int width, int height, const unsigned char* pixels, size_t size,
                       int channels) {
    if (width < 1 || height < 1)
        return std::string();
    const size_t row = size_t(width) * size_t(channels);
    if (size < row * size_t(height))
        return std::string();

    std::vector<unsigned char> raw;
    raw.reserve((row + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Each row starts with its own filter byte, hence row + 1 in the reserve: 2 x 2 RGB pixels
        // make 14 bytes.
        raw.push_back(0);
        raw.insert(raw.end(), pixels + size_t(y) * row, pixels + size_t(y + 1) * row);
    }
    // The worst-case size goes in; compress2 replaces it with the length really used, to which the
    // string is then cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
                  uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::string();
    packed.resize(packedSize);

    std::string header;
    appendUint32(header, uint32_t(width));
    appendUint32(header, uint32_t(height));
    header.push_back(8);                               // bits per channel
    header.push_back(channels == 4 ? '\x06' : '\x02'); // RGBA or RGB
    header += std::string(3, '\0');                    // deflate, no filter, no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(out, "IHDR", header);
    appendPngChunk(out, "IDAT", packed);
    appendPngChunk(out, "IEND", std::string());
    return out;
}

} // namespace

void appendPngChunk(std::string& out, const char* type, const std::string& data) {
    appendUint32(out, uint32_t(data.size()));
    // Kept as an offset, since the appends below may move the string's buffer.
    const size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + typeAt), uInt(4 + data.size()));
    appendUint32(out, uint32_t(crc));
}

std::string encodePng(int width, int height, const unsigned char* rgb, size_t size) {
    return encodeRows(width, height, rgb, size, 3);
}

std::string encodePngRgba(int width, int height, const unsigned char* rgba, size_t size) {
    return encodeRows(width, height, rgba, size, 4);
}
