#pragma once

// Writes PNG files byte by byte for the reader's tests and the fuzzer's seed corpus: the
// signature, chunks with their CRCs, zlib-compressed scanlines under every filter type.

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

std::string signature();
// A chunk: big-endian length, type, data, CRC over type and data (wrong when goodCrc is false).
std::string chunk(const std::string& type, const std::string& data, bool goodCrc = true);
// A chunk whose length field says length, whatever data follows it.
std::string chunkWithLength(uint32_t length, const std::string& type, const std::string& data);
std::string be32(uint32_t value);
std::string ihdrData(int32_t width, int32_t height, int depth = 8, int colourType = 2,
                     int compression = 0, int filter = 0, int interlace = 0);
std::string deflate(const std::string& raw, int level = 9);

// Filters one scanline (bytes without the filter-type byte) against the unfiltered previous
// line as an encoder does; returns the type byte followed by the filtered bytes.
std::string filterLine(int type, const std::vector<uint8_t>& line,
                       const std::vector<uint8_t>& previous, int bytesPerPixel);

// An image and how to write it.
struct Image {
    int width = 0;
    int height = 0;
    bool alpha = false;        // RGBA (colour type 6) rather than RGB (2)
    std::vector<uint8_t> data; // rows top to bottom, 3 or 4 bytes per pixel
};

struct Options {
    std::vector<int> filters{0};          // per row, repeated when shorter than the image
    int gamma = -1;                       // the gAMA value; none when negative
    bool gammaAfterData = false;          // gAMA after the first IDAT (then it is not seen)
    std::vector<size_t> splits;           // IDAT chunk sizes; the rest goes into a last chunk
    bool emptyIdatFirst = false;          // an IDAT of length 0 before the data
    bool badCrc = false;                  // every chunk's CRC wrong
    std::vector<std::string> extraChunks; // whole chunks placed after IHDR
};

int bytesPerPixel(const Image& image);
std::string scanlines(const Image& image, const std::vector<int>& filters);
std::string build(const Image& image, const Options& options = Options());

// A w x h image whose bytes differ from pixel to pixel and row to row, so every filter
// predicts something.
Image pattern(int width, int height, bool alpha);

} // namespace pngtest
