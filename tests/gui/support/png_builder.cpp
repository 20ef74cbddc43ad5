/*
 * Builds a PNG file in memory from raw pixels. Each row is filtered against the unfiltered row
 * above it, the filtered rows are joined and compressed as one zlib stream, and that stream is cut
 * into IDAT chunks between the header and end chunks. The options can make the file unusual or
 * wrong, with bad checksums, odd chunk sizes or extra chunks.
 */
#include "gui/support/png_builder.h"

#include <cstdlib>
#include <stdexcept>

#include <zlib.h>

namespace pngtest {

// Most significant byte first: 300 becomes 00 00 01 2C.
std::string be32(uint32_t value) {
    std::string s(4, '\0');
    s[0] = static_cast<char>(value >> 24);
    s[1] = static_cast<char>(value >> 16);
    s[2] = static_cast<char>(value >> 8);
    s[3] = static_cast<char>(value);
    return s;
}

std::string signature() {
    return std::string("\x89PNG\r\n\x1A\n", 8);
}

std::string chunkWithLength(uint32_t length, const std::string& type, const std::string& data) {
    // The CRC covers the type and data but not the length, so a false length still comes with a
    // matching CRC.
    const std::string body = type + data;
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(length) + body + be32(static_cast<uint32_t>(crc));
}

std::string chunk(const std::string& type, const std::string& data, bool goodCrc) {
    std::string c = chunkWithLength(static_cast<uint32_t>(data.size()), type, data);
    // XOR with a nonzero value always changes the byte, so the CRC is sure to be wrong.
    if (!goodCrc)
        c[c.size() - 1] = static_cast<char>(c[c.size() - 1] ^ 0x5A);
    return c;
}

std::string ihdrData(int32_t width, int32_t height, int depth, int colourType, int compression,
                     int filter, int interlace) {
    std::string d = be32(static_cast<uint32_t>(width)) + be32(static_cast<uint32_t>(height));
    d += static_cast<char>(depth);
    d += static_cast<char>(colourType);
    d += static_cast<char>(compression);
    d += static_cast<char>(filter);
    d += static_cast<char>(interlace);
    return d;
}

std::string deflate(const std::string& raw, int level) {
    // Room for the worst case; compress2 then sets size to the bytes really written, and the
    // string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

namespace {
// Picks the neighbour closest to a + b - c, with ties going to a, then b. For 10, 20 and 12 the
// estimate is 18, at distances 8, 2 and 6, so 20 is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}
} // namespace

std::string filterLine(int type, const std::vector<uint8_t>& line,
                       const std::vector<uint8_t>& previous, int bpp) {
    std::string out(1, static_cast<char>(type));
    for (size_t i = 0; i < line.size(); ++i) {
        // The first pixel of a line has no left neighbour, so zero stands in.
        const int left = i >= size_t(bpp) ? line[i - bpp] : 0;
        const int up = previous[i];
        const int upperLeft = i >= size_t(bpp) ? previous[i - bpp] : 0;
        int predictor = 0;
        switch (type) {
        case 1:
            predictor = left;
            break;
        case 2:
            predictor = up;
            break;
        case 3:
            predictor = (left + up) / 2;
            break;
        case 4:
            predictor = paeth(left, up, upperLeft);
            break;
        default:
            break;
        }
        // Differences wrap modulo 256: 10 less a predictor of 20 is stored as 246.
        out += static_cast<char>((line[i] - predictor) & 0xFF);
    }
    return out;
}

int bytesPerPixel(const Image& image) {
    return image.alpha ? 4 : 3;
}

std::string scanlines(const Image& image, const std::vector<int>& filters) {
    const int bpp = bytesPerPixel(image);
    const size_t rowBytes = size_t(image.width) * bpp;
    // The first row is predicted from a row of zeros.
    std::vector<uint8_t> previous(rowBytes, 0);
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        std::vector<uint8_t> line(image.data.begin() + y * rowBytes,
                                  image.data.begin() + (y + 1) * rowBytes);
        // With filters 0, 1 and 4, row 4 takes entry 4 % 3 = 1, which is filter 1.
        const int type = filters.empty() ? 0 : filters[size_t(y) % filters.size()];
        raw += filterLine(type, line, previous, bpp);
        previous = line;
    }
    return raw;
}

std::string build(const Image& image, const Options& options) {
    const bool crc = !options.badCrc;
    std::string file = signature();
    file += chunk("IHDR", ihdrData(image.width, image.height, 8, image.alpha ? 6 : 2), crc);
    for (const std::string& extra : options.extraChunks)
        file += extra;
    const std::string gama =
        options.gamma >= 0 ? chunk("gAMA", be32(static_cast<uint32_t>(options.gamma)), crc) : "";
    if (!options.gammaAfterData)
        file += gama;
    if (options.emptyIdatFirst)
        file += chunk("IDAT", "", crc);
    const std::string data = deflate(scanlines(image, options.filters));
    size_t at = 0;
    for (size_t piece : options.splits) {
        // Limited to what is left, so sizes beyond the data give shorter or empty chunks.
        const size_t n = std::min(piece, data.size() - at);
        file += chunk("IDAT", data.substr(at, n), crc);
        at += n;
    }
    // Written even when the splits used up all the data, then as an empty chunk.
    file += chunk("IDAT", data.substr(at), crc);
    if (options.gammaAfterData)
        file += gama;
    file += chunk("IEND", "", crc);
    return file;
}

Image pattern(int width, int height, bool alpha) {
    Image image;
    image.width = width;
    image.height = height;
    image.alpha = alpha;
    const int bpp = bytesPerPixel(image);
    image.data.resize(size_t(width) * height * bpp);
    // Wraps at 256; the first byte of pixel (1, 1) is 37 + 91 + 7 = 135.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < bpp; ++k)
                image.data[(size_t(y) * width + x) * bpp + k] =
                    static_cast<uint8_t>((x * 37 + y * 91 + k * 53 + x * y * 7) & 0xFF);
    return image;
}

} // namespace pngtest
