// Decoding a skin-sized PNG (the editor's 640 x 513 window) with and without gamma correction.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include <zlib.h>

#include "gui/PNGFiler.h"
#include "gui/offscreen/OffscreenBitmap.h"

namespace {

// PNG stores its integers with the high byte first: 640 becomes 00 00 02 80.
std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The length field counts the data alone, whereas the CRC covers the type and the data but not the
// length.
std::string chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

// A smooth RGBA gradient under the Paeth filter, as an image editor would write a skin.
std::string skin(int width, int height, bool gamma) {
    std::string raw;
    // The row above the first one counts as zeros, so row 0 is stored as it is.
    std::string previous(size_t(width) * 4, '\0');
    for (int y = 0; y < height; ++y) {
        std::string line(size_t(width) * 4, '\0');
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 4; ++k)
                line[size_t(x) * 4 + k] = char(k == 3 ? 255 : (x + y * 2 + k * 40) & 0xFF);
        raw += char(2); // Up
        // Differences wrap modulo 256. In later rows each colour byte differs from the one above
        // by 2 and alpha by 0, so the data packs very well.
        for (size_t i = 0; i < line.size(); ++i)
            raw += char(line[i] - previous[i]);
        previous = line;
    }
    // compressBound gives the worst-case size for the buffer; compress2 then overwrites size with
    // the length really used, and the resize cuts off the rest.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6);
    packed.resize(size);
    std::string header = be32(uint32_t(width)) + be32(uint32_t(height));
    // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing.
    header += std::string{8, 6, 0, 0, 0};
    // gAMA holds the gamma times 100000, so 45455 means 1/2.2. It has to come before IDAT.
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) +
           (gamma ? chunk("gAMA", be32(45455)) : "") + chunk("IDAT", packed) + chunk("IEND", "");
}

void decode(benchmark::State& state, bool gamma) {
    const std::string file = skin(640, 513, gamma);
    gui::OffscreenBitmap bitmap;
    for (auto _ : state) {
        // Reading uses up the stream, so each pass needs a new one; its copy of the file is timed
        // too, while building the PNG is not.
        std::istringstream stream(file);
        bitmap.loadFromStream(stream);
        benchmark::DoNotOptimize(bitmap.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * 640 * 513);
}

void BM_DecodeSkin(benchmark::State& state) {
    decode(state, false);
}
void BM_DecodeSkinWithGamma(benchmark::State& state) {
    decode(state, true);
}

} // namespace

BENCHMARK(BM_DecodeSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSkinWithGamma)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
