/*
 * Decodes a PNG stream into a bitmap row by row. A load checks the signature and header, sizes the
 * bitmap, settles the gamma table and then inflates the image data, refilling its input from
 * consecutive IDAT chunks as zlib runs dry. Each finished scanline is unfiltered against the one
 * before it, mapped through the table and written out. The steps depend on their order: each
 * leaves the chunk position and sizes that the next one uses. A failed check throws and so ends
 * the load.
 */
#include "gui/PNGFiler.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "foundation/System.h"
#include "gui/Bitmap.h"

namespace gui {

namespace {

const unsigned char cSignatureBytes[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

const char* const cInvalidImage = "Invalid PNG image";
const char* const cInvalidSignature = "Invalid PNG signature";
const char* const cUnsupportedFormat = "Unsupported PNG format";

// PNG keeps its four-byte integers, chunk lengths included, below 2^31.
constexpr uint32_t cMaxPngInteger = 0x7FFFFFFF;
// Deflate turns one byte into at most 1032 (a 258-byte match coded in two bits).
constexpr int64_t cMaxInflateRatio = 1032;

// The casts come before the shifts because a first byte of 128 or more, shifted by 24 as an int,
// would not fit. The bytes 0, 0, 1, 2 give 258.
uint32_t bigEndian(const unsigned char* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool isType(const char* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

} // namespace

const unsigned char* const cPNGSignature = cSignatureBytes;

float PNGFiler::sGamma = -1.0f;
int PNGFiler::sGammaTable[256];

PNGFiler::PNGFiler(Bitmap* target) : BitmapFiler(target) {}

PNGFiler::~PNGFiler() {
    endDecompress();
}

void PNGFiler::checkTrue(bool condition) {
    if (!condition)
        throw EBitmap(cInvalidImage);
}

// A short read counts as a damaged image, so callers may use the whole buffer without checking the
// stream themselves.
void PNGFiler::read(void* data, std::streamsize count) {
    stream->read(static_cast<char*>(data), count);
    checkTrue(stream->gcount() == count);
}

void PNGFiler::load(std::istream& source) {
    stream = &source;
    readSignature();
    readHeader();
    readGamma();
    readImage();
}

void PNGFiler::readSignature() {
    unsigned char bytes[8] = {};
    stream->read(reinterpret_cast<char*>(bytes), 8);
    if (stream->gcount() != 8 || std::memcmp(bytes, cSignatureBytes, 8) != 0)
        throw EBitmap(cInvalidSignature);
    // Taken from the stream instead of assumed to be 8, so the image may start anywhere in it.
    // tellg gives -1 when the position cannot be told.
    nextChunk = stream->tellg();
    checkTrue(nextChunk >= 0);
}

void PNGFiler::readChunk() {
    // Seeking to nextChunk skips whatever was left unread of the chunk before. The flags are
    // cleared first, since seekg does nothing on a stream that has failed.
    stream->clear();
    stream->seekg(nextChunk);
    checkTrue(!stream->fail());
    unsigned char header[8];
    read(header, 8);
    chunkHeader.length = bigEndian(header);
    std::memcpy(chunkHeader.type, header + 4, 4);
    // A longer chunk is malformed; counting it in 64 bits keeps every position moving forward.
    checkTrue(chunkHeader.length <= cMaxPngInteger);
    chunkRemaining = chunkHeader.length;
    // Steps over length and type (8 bytes), the data and the checksum (4 bytes): a header chunk at
    // 8 with 13 bytes of data puts the next one at 33.
    nextChunk += 8 + std::streamoff(chunkHeader.length) + 4;
}

void PNGFiler::readHeader() {
    readChunk();
    checkTrue(isType(chunkHeader.type, "IHDR") && chunkHeader.length >= 13);
    unsigned char data[13];
    read(data, 13);
    // A size of 2^31 or more turns negative here and is refused by the test for less than 1.
    const int32_t w = static_cast<int32_t>(bigEndian(data));
    const int32_t h = static_cast<int32_t>(bigEndian(data + 4));
    const int depth = data[8], colourType = data[9];
    if (w < 1 || h < 1 || depth != 8 || (colourType != 2 && colourType != 6) || data[10] != 0 ||
        data[11] != 0 || data[12] != 0)
        throw EBitmap(cUnsupportedFormat);
    // Both limits apply: 16384 by 1024 is exactly the largest pixel count and passes, 16384 by
    // 1025 does not.
    if (w > cMaxSide || h > cMaxSide || int64_t(w) * h > cMaxPixels)
        throw EBitmap(cUnsupportedFormat);
    const int bpp = colourType == 2 ? 3 : 4;

    // Before the image is sized: the rest of the file must be able to inflate to all its rows,
    // so a small file cannot make the reader allocate much.
    const std::streamoff here = stream->tellg();
    stream->seekg(0, std::ios::end);
    const std::streamoff end = stream->tellg();
    checkTrue(here >= 0 && end >= here);
    // Each row carries one extra byte for its filter type. An image of 100 by 50 with 3 bytes per
    // pixel needs 301 * 50 = 15050 bytes, so at least 14 must follow in the file.
    const int64_t rawSize = (int64_t(w) * bpp + 1) * h;
    checkTrue(rawSize / cMaxInflateRatio <= end - here);

    target->resize(w, h);
    width = w;
    height = h;
    bytesPerPixel = bpp;
}

// Looks through the chunks up to the first gAMA, IDAT or IEND and then sets nextChunk back, so
// that readImage meets that chunk again. Without a gAMA before the image data the exponent stays
// 1.
void PNGFiler::readGamma() {
    float exponent = 1.0f;
    for (;;) {
        const std::streamoff position = nextChunk;
        readChunk();
        if (isType(chunkHeader.type, "gAMA")) {
            checkTrue(chunkHeader.length >= 4);
            unsigned char data[4];
            read(data, 4);
            // 0 would give an infinite exponent, and 2^31 or more is no PNG integer.
            const uint32_t value = bigEndian(data);
            checkTrue(value >= 1 && value <= cMaxPngInteger);
            // The chunk holds the gamma times 100000. A value of 45455 means 0.45455; with a
            // correction of 2.2 and a contrast of 1 the exponent is then about 1.
            exponent = Bitmap::sContrast / (float(value) * 0.00001f * getDefaultGammaCorrection());
            nextChunk = position;
            break;
        }
        if (isType(chunkHeader.type, "IDAT") || isType(chunkHeader.type, "IEND")) {
            nextChunk = position;
            break;
        }
    }
    // A contrast of 0 or less (or none that is a number) leaves the colours as they are.
    if (!std::isfinite(exponent) || !(exponent > 0))
        exponent = 1.0f;
    if (std::fabs(exponent - sGamma) > 1.1920929e-7f) {
        sGamma = exponent;
        buildGammaTable(exponent);
    }
}

void PNGFiler::buildGammaTable(float exponent) {
    for (int i = 0; i < 256; ++i) {
        // i / 255 rounds a hair above 1 at the top, so a steep curve can pass 255 there.
        const float value = std::pow(i * 0.003921569f, exponent) * 255;
        sGammaTable[i] = value >= 255 ? 255 : (value > 0 ? static_cast<int>(value) : 0);
    }
}

void PNGFiler::readImage() {
    // Other chunks before the image data are passed over; meeting IEND first means there is no
    // image.
    do {
        readChunk();
        checkTrue(!isType(chunkHeader.type, "IEND"));
    } while (!isType(chunkHeader.type, "IDAT"));
    startDecompress();

    const size_t lineSize = size_t(width) * bytesPerPixel + 1;
    // Both start as zeros because the first row is unfiltered against a previous row of zeros.
    // After that the two swap roles on every row.
    std::vector<unsigned char> buffers[2] = {std::vector<unsigned char>(lineSize, 0),
                                             std::vector<unsigned char>(lineSize, 0)};
    std::vector<Color> row(width);
    bool translucent = false;
    for (int y = 0; y < height; ++y) {
        unsigned char* current = buffers[y % 2].data();
        const unsigned char* previous = buffers[(y + 1) % 2].data();
        readLine(current);
        unfilter(current, previous);
        const unsigned char* pixel = current + 1;
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel) {
            const unsigned char alpha = bytesPerPixel == 4 ? pixel[3] : 255;
            translucent |= alpha != 255;
            row[x] = Color(static_cast<unsigned char>(sGammaTable[pixel[0]]),
                           static_cast<unsigned char>(sGammaTable[pixel[1]]),
                           static_cast<unsigned char>(sGammaTable[pixel[2]]), alpha);
        }
        writeLineToBitmap(y, row.data());
    }
    // Four channels alone do not make the bitmap translucent: at least one pixel must have an
    // alpha below 255.
    target->hasAlpha = translucent;
    endDecompress();
}

void PNGFiler::readBuffer() {
    // A loop, since an IDAT chunk may be empty and the data then goes on in the next one.
    while (chunkRemaining < 1) {
        readChunk();
        // Compressed data must continue in consecutive IDAT chunks.
        checkTrue(isType(chunkHeader.type, "IDAT"));
    }
    // A chunk larger than the buffer is taken in pieces: 2500 bytes come as 1024, 1024 and 452.
    const int64_t count =
        chunkRemaining < int64_t(sizeof inputBuffer) ? chunkRemaining : int64_t(sizeof inputBuffer);
    read(inputBuffer, count);
    chunkRemaining -= count;
    inflateState->next_in = inputBuffer;
    inflateState->avail_in = static_cast<uInt>(count);
}

void PNGFiler::readLine(unsigned char* line) {
    z_stream& z = *inflateState;
    z.next_out = line;
    z.avail_out = static_cast<uInt>(size_t(width) * bytesPerPixel + 1);
    // Each pass consumes input or produces output, and input runs out at the end of the file,
    // so the loop ends.
    while (z.avail_out > 0) {
        // Input left over from the previous row is used up first, as rows do not line up with
        // chunks or buffers.
        if (z.avail_in == 0)
            readBuffer();
        const int result = inflate(&z, Z_SYNC_FLUSH);
        // The compressed data may end together with this row; ending before the row is full means
        // that pixels are missing.
        if (result == Z_STREAM_END) {
            checkTrue(z.avail_out == 0);
            break;
        }
        checkTrue(result == Z_OK);
    }
}

// Restores the row in place from left to right, because each byte may build on the restored byte
// one pixel to its left. The first pixel has no left neighbour and uses 0: with 3 bytes per pixel,
// index 4 is the first to look back, at index 1.
void PNGFiler::unfilter(unsigned char* line, const unsigned char* previous) {
    const int count = width * bytesPerPixel;
    const int bpp = bytesPerPixel;
    const int type = line[0];
    for (int i = 1; i <= count; ++i) {
        const int left = i > bpp ? line[i - bpp] : 0;
        const int upperLeft = i > bpp ? previous[i - bpp] : 0;
        const int up = previous[i];
        int add;
        switch (type) {
        case 1:
            add = left;
            break;
        case 2:
            add = up;
            break;
        case 3:
            add = (left + up) >> 1;
            break;
        case 4:
            add = paethPredictor(static_cast<unsigned char>(left), static_cast<unsigned char>(up),
                                 static_cast<unsigned char>(upperLeft));
            break;
        // Type 0, like any number outside 1 to 4, leaves the row as it is.
        default:
            return;
        }
        // The sum wraps at 256, as the filters require: 200 + 100 gives 44.
        line[i] = static_cast<unsigned char>(line[i] + add);
    }
}

// Picks the neighbour closest to a + b - c. For 50, 60 and 52 that is 58, so b wins with a
// distance of 2. Ties go to a, then b; another order would decode differently from how the image
// was encoded.
unsigned char PNGFiler::paethPredictor(unsigned char a, unsigned char b, unsigned char c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

void PNGFiler::startDecompress() {
    inflateState = std::make_unique<z_stream>();
    // Comes before inflateInit, which expects next_in and avail_in to be set already.
    readBuffer();
    // The library's default allocation.
    inflateState->zalloc = Z_NULL;
    inflateState->zfree = Z_NULL;
    inflateState->opaque = Z_NULL;
    checkTrue(inflateInit(inflateState.get()) == Z_OK);
    inflating = true;
}

void PNGFiler::endDecompress() {
    // Called after the last row and again by the destructor; the flag, set only once inflateInit
    // succeeded, lets inflateEnd run a single time.
    if (inflating)
        inflateEnd(inflateState.get());
    inflating = false;
    inflateState.reset();
}

PNGFilerFactory::PNGFilerFactory() {
    Bitmap::registerFilerFactory(this);
}

// Null means the data is not PNG. The check consumes the 8 bytes and load reads them again, so the
// stream must be back at the start of the image before loading.
BitmapFiler* PNGFilerFactory::createFiler(Bitmap* target, std::istream& stream) {
    unsigned char bytes[8] = {};
    stream.read(reinterpret_cast<char*>(bytes), 8);
    if (stream.gcount() != 8 || std::memcmp(bytes, cSignatureBytes, 8) != 0)
        return nullptr;
    return new PNGFiler(target);
}

PNGFilerFactory sPNGFilerFactory;

} // namespace gui
