#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include "gui/BitmapFiler.h"

struct z_stream_s;

namespace gui {

// The 8 bytes every PNG file starts with.
extern const unsigned char* const cPNGSignature;

// Reads 8-bit truecolour PNG images, with or without alpha, not interlaced, applying the
// optional gAMA chunk through a lookup table. Input is read in pieces of at most 1024 bytes and
// inflated straight into a scanline, so memory stays at two scanlines and one row of colours.
// A file from anywhere fails with an EBitmap, never by reading, looping or allocating without
// bound: every read is checked, every chunk length bounded, and the image size limited.
class PNGFiler : public BitmapFiler {
public:
    // Images beyond these are refused ("Unsupported PNG format") before anything is allocated.
    static constexpr int cMaxSide = 16384;
    static constexpr int64_t cMaxPixels = int64_t(1) << 24;

    // The exponent of the current gamma table; -1 at start-up, so the first image builds it.
    static float sGamma;
    // The colour-channel mapping in use, shared by all images.
    static int sGammaTable[256];

    explicit PNGFiler(Bitmap* target);
    ~PNGFiler() override; // ends a decompression an exception left open

    void load(std::istream& stream) override;

private:
    void readSignature();
    void readChunk();
    void readHeader();
    void readGamma();
    void readImage();
    void readBuffer();
    void readLine(unsigned char* line);
    void unfilter(unsigned char* line, const unsigned char* previous);
    static unsigned char paethPredictor(unsigned char a, unsigned char b, unsigned char c);
    void startDecompress();
    void endDecompress();
    static void checkTrue(bool condition); // "Invalid PNG image" when false
    void read(void* data, std::streamsize count);
    static void buildGammaTable(float exponent);

    unsigned char inputBuffer[1024];
    struct {
        uint32_t length = 0;
        char type[4] = {};
    } chunkHeader;
    int64_t chunkRemaining = 0;
    int height = 0;
    std::streamoff nextChunk = 0;
    int bytesPerPixel = 0;
    std::istream* stream = nullptr;
    int width = 0;
    std::unique_ptr<z_stream_s> inflateState;
    bool inflating = false; // inflateState was initialised and not yet ended
};

// Recognises PNG data by its signature. Its one static instance registers it at start-up.
class PNGFilerFactory : public BitmapFilerFactory {
public:
    PNGFilerFactory();
    BitmapFiler* createFiler(Bitmap* target, std::istream& stream) override;
};

extern PNGFilerFactory sPNGFilerFactory;

} // namespace gui
