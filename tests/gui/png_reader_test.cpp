/*
 * Tests PNGFiler, which decodes a PNG stream into a bitmap, and the factory that recognises such
 * streams. Helpers build files chunk by chunk, both valid and damaged; decode() turns the outcome
 * into a message and expectPixels() compares the bitmap with the source image. Two messages are
 * told apart: "Unsupported PNG format" for well-formed headers outside the accepted subset, and
 * "Invalid PNG image" for broken structure or data. Gamma, its table and the contrast are static,
 * so they outlive a test and tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "gui/Bitmap.h"
#include "gui/PNGFiler.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/support/png_builder.h"

using namespace pngtest;

namespace {

// Loads data with the reader directly; returns the exception's message, or "" on success.
std::string decode(gui::Bitmap& bitmap, const std::string& data) {
    std::istringstream stream(data);
    gui::PNGFiler filer(&bitmap);
    try {
        filer.load(stream);
    } catch (const gui::EBitmap& e) {
        return e.what();
    }
    return "";
}

// Each pixel as the image holds it (RGB images read as opaque).
void expectPixels(gui::Bitmap& bitmap, const Image& image) {
    // A fatal assertion ends this helper but not the calling test, which goes on with its next
    // statement.
    ASSERT_EQ(bitmap.getWidth(), image.width);
    ASSERT_EQ(bitmap.getHeight(), image.height);
    const int bpp = bytesPerPixel(image);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Rows follow one another without padding or filter bytes. In an RGBA image 3 pixels
            // wide, pixel (1, 1) starts at byte (1 * 3 + 1) * 4 = 16.
            const uint8_t* p = &image.data[(size_t(y) * image.width + x) * bpp];
            const gui::Color expected(p[0], p[1], p[2], image.alpha ? p[3] : 255);
            ASSERT_EQ(bitmap.getPixel(gui::Point(x, y)), expected) << "at " << x << ", " << y;
        }
}

// Resets the contrast on both sides of a test, so that a changed value does not leak into the
// next. sGamma and its table are not reset here. The bitmap is new for each test but shared by the
// decodes within one, so a later load has to replace what an earlier one left.
class PngReader : public ::testing::Test {
protected:
    void SetUp() override { gui::Bitmap::sContrast = 1.0f; }
    void TearDown() override { gui::Bitmap::sContrast = 1.0f; }
    gui::OffscreenBitmap bitmap;
};

// Signature and IHDR chunk, 33 bytes together. The defaults describe an image the reader accepts:
// 8 bits per channel, colour type 2 (RGB), not interlaced. Callers spoil one value at a time.
std::string header(int32_t width, int32_t height, int depth = 8, int colourType = 2,
                   int compression = 0, int filter = 0, int interlace = 0) {
    return signature() + chunk("IHDR", ihdrData(width, height, depth, colourType, compression,
                                                filter, interlace));
}

} // namespace

TEST_F(PngReader, DecodesSmallRgbImageExactlyWithoutAlpha) {
    Image image;
    image.width = image.height = 2;
    image.data = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    // Set beforehand to show that loading clears the flag, rather than merely leaving it alone.
    bitmap.hasAlpha = true;
    ASSERT_EQ(decode(bitmap, build(image)), "");
    expectPixels(bitmap, image);
    EXPECT_FALSE(bitmap.hasAlpha);
}

TEST_F(PngReader, HasAlphaOnlyWhenSomeAlphaByteIsNot255) {
    Image image = pattern(3, 2, true);
    for (size_t i = 3; i < image.data.size(); i += 4)
        image.data[i] = 255;
    ASSERT_EQ(decode(bitmap, build(image)), "");
    EXPECT_FALSE(bitmap.hasAlpha);
    expectPixels(bitmap, image);

    // Byte 19 is the alpha of pixel 4, which is (1, 1) in this image 3 pixels wide. One value of
    // 254 is enough to set the flag.
    image.data[4 * 4 + 3] = 254;
    ASSERT_EQ(decode(bitmap, build(image)), "");
    EXPECT_TRUE(bitmap.hasAlpha);
    expectPixels(bitmap, image);
}

// Every filter type, alone and mixed row by row, over sizes where the left and upper
// neighbours matter (one pixel, one row, odd widths).
TEST_F(PngReader, EveryFilterTypeDecodesExactly) {
    // PNG defines 0 none, 1 left, 2 up, 3 average and 4 Paeth. Sets that begin with 2, 3 or 4 make
    // the first row refer to a row above that does not exist and counts as zeros.
    const std::vector<std::vector<int>> filterSets = {
        {0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}, {2, 4, 1, 3}};
    const int sizes[][2] = {{1, 1}, {7, 1}, {1, 6}, {5, 3}, {17, 9}};
    for (bool alpha : {false, true})
        for (const auto& size : sizes)
            for (const auto& filters : filterSets) {
                SCOPED_TRACE(testing::Message() << "alpha " << alpha << " size " << size[0] << "x"
                                                << size[1] << " first filter " << filters[0]);
                Image image = pattern(size[0], size[1], alpha);
                Options options;
                options.filters = filters;
                ASSERT_EQ(decode(bitmap, build(image, options)), "");
                expectPixels(bitmap, image);
            }
}

TEST_F(PngReader, PaethOnFirstRowTreatsUpperNeighboursAsZero) {
    // Paeth starts from left + up - upper left and takes the neighbour nearest to that. With both
    // upper values 0 the estimate equals the left value, so left wins with distance 0.
    Image image = pattern(4, 1, false);
    // Encoded against a zero previous row, Paeth of the first row predicts from the left only.
    Options options;
    options.filters = {4};
    ASSERT_EQ(decode(bitmap, build(image, options)), "");
    expectPixels(bitmap, image);
}

TEST_F(PngReader, UnknownFilterTypeLeavesRowUnchanged) {
    // One scanline: filter byte 7, outside the defined 0 to 4, followed by the pixel's 1, 2, 3.
    // The explicit length keeps the string at these four bytes.
    const std::string raw = std::string("\x07\x01\x02\x03", 4);
    const std::string file = header(1, 1) + chunk("IDAT", deflate(raw)) + chunk("IEND", "");
    ASSERT_EQ(decode(bitmap, file), "");
    EXPECT_EQ(bitmap.getPixel(gui::Point(0, 0)), gui::Color(1, 2, 3, 255));
}

TEST_F(PngReader, SplitAndEmptyIdatChunksDecodeAsOne) {
    const Image image = pattern(9, 7, true);
    // The contents of consecutive IDAT chunks form one zlib stream, so the reader must carry its
    // decompression state from chunk to chunk and must not take an empty chunk for the end of the
    // data.
    const std::vector<std::vector<size_t>> splits = {{}, {1}, {1, 1, 1}, {5, 0, 3}, {0, 0}, {17}};
    for (const auto& split : splits)
        for (bool emptyFirst : {false, true}) {
            Options options;
            options.filters = {1, 2, 3, 4};
            options.splits = split;
            options.emptyIdatFirst = emptyFirst;
            ASSERT_EQ(decode(bitmap, build(image, options)), "");
            expectPixels(bitmap, image);
        }
}

TEST_F(PngReader, WrongCrcAndUnknownChunksAreAccepted) {
    const Image image = pattern(3, 3, false);
    Options options;
    // The reader does not compare checksums, and it passes over chunk types it does not know.
    options.badCrc = true;
    options.extraChunks = {chunk("tEXt", "Comment\0hello"), chunk("zzZz", std::string(40, 'x'))};
    ASSERT_EQ(decode(bitmap, build(image, options)), "");
    expectPixels(bitmap, image);
}

TEST_F(PngReader, WithoutGammaTheTableIsTheIdentity) {
    // No image yields a negative exponent, so this value never matches and forces the next load to
    // build the table.
    gui::PNGFiler::sGamma = -1.0f;
    ASSERT_EQ(decode(bitmap, build(pattern(1, 1, false))), "");
    EXPECT_EQ(gui::PNGFiler::sGamma, 1.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(gui::PNGFiler::sGammaTable[i], i);
}

TEST_F(PngReader, GammaOfOneOverTwoPointTwoMapsColoursButNotAlpha) {
    Image image;
    image.width = 4;
    image.height = 1;
    image.alpha = true;
    image.data = {64, 128, 192, 64, 255, 0, 64, 128, 128, 192, 255, 192, 0, 0, 0, 255};
    Options options;
    // gAMA holds the gamma times 100000. The exponent is 1 / (0.45455 * 1.8) = 1.22221, the
    // contrast being 1.
    options.gamma = 45455;
    ASSERT_EQ(decode(bitmap, build(image, options)), "");
    EXPECT_NEAR(gui::PNGFiler::sGamma, 1.22221f, 1e-5);
    EXPECT_EQ(gui::PNGFiler::sGammaTable[64], 47);
    // Entries are cut off, not rounded: (128/255)^1.22221 * 255 is about 109.8 and gives 109.
    EXPECT_EQ(gui::PNGFiler::sGammaTable[128], 109);
    EXPECT_EQ(gui::PNGFiler::sGammaTable[192], 180);
    EXPECT_EQ(gui::PNGFiler::sGammaTable[255], 255);
    // The value 64 occurs twice here: as a colour it becomes 47, as alpha it stays 64.
    EXPECT_EQ(bitmap.getPixel(gui::Point(0, 0)), gui::Color(47, 109, 180, 64));
    EXPECT_EQ(bitmap.getPixel(gui::Point(1, 0)), gui::Color(255, 0, 47, 128));
    EXPECT_EQ(bitmap.getPixel(gui::Point(2, 0)), gui::Color(109, 180, 255, 192));
}

TEST_F(PngReader, GammaAfterTheFirstImageDataIsNotSeen) {
    const Image image = pattern(2, 2, false);
    Options options;
    options.gamma = 45455;
    // The gamma is settled before the first image data is decoded, so a chunk that comes later
    // changes neither the exponent nor the pixels.
    options.gammaAfterData = true;
    ASSERT_EQ(decode(bitmap, build(image, options)), "");
    EXPECT_EQ(gui::PNGFiler::sGamma, 1.0f);
    expectPixels(bitmap, image);
}

TEST_F(PngReader, ContrastScalesTheExponent) {
    gui::Bitmap::sContrast = 2.0f;
    Options options;
    options.gamma = 55556; // 1 / (0.55556 * 1.8) = 1.0000
    ASSERT_EQ(decode(bitmap, build(pattern(1, 1, false), options)), "");
    EXPECT_NEAR(gui::PNGFiler::sGamma, 2.0f, 1e-4);
    EXPECT_EQ(gui::PNGFiler::sGammaTable[128], 64); // (128/255)^2 * 255 = 64.25
}

// sGamma also serves as the key of the cached table: a load that arrives at the same exponent
// keeps the table as it is. Code that writes to the table directly therefore has to invalidate
// sGamma as well, or its change stays in force for later images.
TEST_F(PngReader, SameGammaDoesNotRebuildTheTable) {
    Options options;
    options.gamma = 45455;
    ASSERT_EQ(decode(bitmap, build(pattern(1, 1, false), options)), "");
    gui::PNGFiler::sGammaTable[64] = 3; // a rebuild would put 47 back
    ASSERT_EQ(decode(bitmap, build(pattern(2, 1, false), options)), "");
    EXPECT_EQ(gui::PNGFiler::sGammaTable[64], 3);
    // The rebuild also removes the planted 3, which would otherwise remain in the static table for
    // the tests that follow.
    gui::PNGFiler::sGamma = -1.0f; // the next image rebuilds
    ASSERT_EQ(decode(bitmap, build(pattern(2, 1, false), options)), "");
    EXPECT_EQ(gui::PNGFiler::sGammaTable[64], 47);
}

// Exponents far from 1 keep every entry a byte: 255/255 rounds a hair above 1, which a steep
// curve would carry past 255; a contrast of 0 or less would make the exponent 0 or negative.
TEST_F(PngReader, ExtremeExponentsKeepTheTableInsideAByte) {
    struct Case {
        uint32_t gamma;
        float contrast;
    };
    // A gamma of 1 gives an exponent of about 55556, while 0x7FFFFFFF, the largest accepted value,
    // gives about 0.000026. The contrast of 1e30 is huge, but the product still fits a float.
    const Case cases[] = {{1, 1.0f},     {2, 1.0f},      {0x7FFFFFFF, 1.0f},
                          {45455, 0.0f}, {45455, -3.0f}, {45455, 1e30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " contrast " << c.contrast);
        gui::Bitmap::sContrast = c.contrast;
        Image image = pattern(4, 4, false);
        std::string file = build(image);
        // Insert the gAMA chunk by hand: the value may exceed an int.
        const size_t afterHeader = 8 + 25;
        // The header ends after 8 signature bytes and 25 for the IHDR chunk: 4 length, 4 type, 13
        // data and 4 checksum. The gAMA chunk has to stand before the image data to count.
        file.insert(afterHeader, chunk("gAMA", be32(c.gamma)));
        ASSERT_EQ(decode(bitmap, file), "");
        EXPECT_TRUE(std::isfinite(gui::PNGFiler::sGamma));
        EXPECT_GT(gui::PNGFiler::sGamma, 0.0f);
        for (int i = 0; i < 256; ++i) {
            ASSERT_GE(gui::PNGFiler::sGammaTable[i], 0);
            ASSERT_LE(gui::PNGFiler::sGammaTable[i], 255);
        }
    }
    gui::Bitmap::sContrast = 0.0f;
    Options options;
    options.gamma = 45455;
    ASSERT_EQ(decode(bitmap, build(pattern(1, 1, false), options)), "");
    EXPECT_EQ(gui::PNGFiler::sGamma, 1.0f); // no correction rather than a white image
}

TEST_F(PngReader, NotAPngSignature) {
    // A wrong, a cut-off and an empty beginning give the same message: too few bytes count as a
    // bad signature, not as a malformed image.
    EXPECT_EQ(decode(bitmap, "GIF89a\x01\x00\x01\x00"), "Invalid PNG signature");
    EXPECT_EQ(decode(bitmap, "\x89PN"), "Invalid PNG signature");
    EXPECT_EQ(decode(bitmap, ""), "Invalid PNG signature");
}

TEST_F(PngReader, HeadersOutsideTheSubsetAreUnsupported) {
    struct Case {
        const char* what;
        std::string header;
    };
    // Each header is complete and spoils one property, so the message can be traced to it; the
    // filter method case uses colour type 6, which is accepted otherwise. 8192 by 8192 is 67108864
    // pixels, too many in total rather than too long on a side.
    const Case cases[] = {
        {"palette", header(4, 4, 8, 3)},
        {"grey", header(4, 4, 8, 0)},
        {"grey with alpha", header(4, 4, 8, 4)},
        {"16-bit", header(4, 4, 16, 2)},
        {"4-bit", header(4, 4, 4, 2)},
        {"interlaced", header(4, 4, 8, 2, 0, 0, 1)},
        {"compression method", header(4, 4, 8, 2, 1)},
        {"filter method", header(4, 4, 8, 6, 0, 1)},
        {"zero width", header(0, 4)},
        {"zero height", header(4, 0)},
        {"negative width", header(INT32_MIN, 4)},
        {"negative height", header(4, -1)},
        {"wider than the limit", header(gui::PNGFiler::cMaxSide + 1, 1)},
        {"more pixels than the limit", header(8192, 8192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(bitmap, c.header + chunk("IDAT", deflate("")) + chunk("IEND", "")),
                  "Unsupported PNG format");
        // Rejection comes before the bitmap is resized, so it still has its initial width of 0
        // after each case.
        EXPECT_EQ(bitmap.getWidth(), 0); // nothing allocated
    }
}

TEST_F(PngReader, MalformedStructureIsAnInvalidImage) {
    const std::string good = build(pattern(3, 2, false));
    const std::string idat = chunk("IDAT", deflate(scanlines(pattern(3, 2, false), {0})));
    const std::string end = chunk("IEND", "");
    struct Case {
        const char* what;
        std::string file;
    };
    // The offsets cut chunks by hand. A chunk is 4 bytes length, 4 type, the data and 4 checksum,
    // so idat.substr(8, 5) is the first five data bytes, and the rest starts at 13 and is size -
    // 17 long (12 bytes of frame plus those five). A gamma of 0 must be refused because the
    // exponent divides by it.
    const Case cases[] = {
        {"first chunk not IHDR", signature() + chunk("gAMA", be32(45455)) + good.substr(8)},
        {"short IHDR", signature() + chunk("IHDR", ihdrData(3, 2).substr(0, 12)) + idat + end},
        {"file ends inside IHDR", good.substr(0, 8 + 8 + 6)},
        {"file ends after the signature", signature()},
        {"IEND before any IDAT", header(3, 2) + end + idat},
        {"file ends before any IDAT", header(3, 2) + chunk("tEXt", "a")},
        {"short gAMA", header(3, 2) + chunk("gAMA", "\x01\x02") + idat + end},
        {"gAMA of 0", header(3, 2) + chunk("gAMA", be32(0)) + idat + end},
        {"gAMA of 2^31", header(3, 2) + chunk("gAMA", be32(0x80000000u)) + idat + end},
        {"chunk length 2^31", header(3, 2) + chunkWithLength(0x80000000u, "tEXt", "") + idat + end},
        {"chunk length 2^32 - 1", header(3, 2) + chunkWithLength(0xFFFFFFFFu, "IDAT", "") + end},
        {"chunk beyond the end", header(3, 2) + chunkWithLength(100000, "tEXt", "abc")},
        {"corrupt zlib data", header(3, 2) + chunk("IDAT", "\x78\x9c\xff\xff\xff\xff") + end},
        {"not zlib at all", header(3, 2) + chunk("IDAT", std::string(20, '\x55')) + end},
        {"other chunk between IDATs", header(3, 2) + chunk("IDAT", idat.substr(8, 5)) +
                                          chunk("tEXt", "x") +
                                          chunk("IDAT", idat.substr(13, idat.size() - 17)) + end},
        {"data ends inside an IDAT", header(3, 2) + idat.substr(0, idat.size() - 10)},
        {"no IEND and no more data", header(3, 2) + chunk("IDAT", idat.substr(8, 6))},
        {"preset dictionary",
         header(3, 2) + chunk("IDAT", std::string("\x78\xbb\0\0\0\0\x03\0", 8)) + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(bitmap, c.file), "Invalid PNG image");
    }
}

TEST_F(PngReader, StreamEndingEarlyKeepsTheRowsAlreadyWritten) {
    const Image image = pattern(5, 4, false);
    // A complete zlib stream of only the first two rows, under a header that promises four.
    Image firstRows = image;
    firstRows.height = 2;
    // Two rows of five RGB pixels, 30 bytes, to match the reduced height.
    firstRows.data.resize(5 * 3 * 2);
    const std::string file =
        header(5, 4) + chunk("IDAT", deflate(scanlines(firstRows, {1}))) + chunk("IEND", "");
    EXPECT_EQ(decode(bitmap, file), "Invalid PNG image");
    // The bitmap got the size from the header before the data ran out, and the exception does not
    // undo that. Rows 0 and 1 are checked; what rows 2 and 3 hold is left open.
    ASSERT_EQ(bitmap.getHeight(), 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = &image.data[(size_t(y) * 5 + x) * 3];
            EXPECT_EQ(bitmap.getPixel(gui::Point(x, y)), gui::Color(p[0], p[1], p[2], 255));
        }
}

// Hostile headers: a 60-byte file must not size a bitmap it cannot fill, and lengths that do not
// fit in 31 bits must not wrap a position backwards.
TEST_F(PngReader, SmallFileCannotAskForAHugeImage) {
    // 4000 by 4000 is within the header limits, so the refusal comes from the data: RGB rows with
    // their filter bytes need 4000 * 12001 = 48004000 bytes, and the stream holds none.
    const std::string file = header(4000, 4000) + chunk("IDAT", deflate("")) + chunk("IEND", "");
    EXPECT_LT(file.size(), 70u);
    EXPECT_EQ(decode(bitmap, file), "Invalid PNG image");
    // Unlike a stream that ends after some rows, this file is turned down before the bitmap gets
    // its size.
    EXPECT_EQ(bitmap.getWidth(), 0);
}

TEST_F(PngReader, ManyEmptyChunksEndAtTheEndOfTheFile) {
    // Neither file has an IEND chunk or any image data, so reading has to stop because the stream
    // ends. This holds both for empty IDATs and for skipped chunks.
    std::string file = header(2, 2);
    for (int i = 0; i < 2000; ++i)
        file += chunk("IDAT", "");
    EXPECT_EQ(decode(bitmap, file), "Invalid PNG image");
    file = header(2, 2);
    for (int i = 0; i < 2000; ++i)
        file += chunk("tEXt", "");
    EXPECT_EQ(decode(bitmap, file), "Invalid PNG image");
}

TEST_F(PngReader, DeflateBombIsBoundedByTheImageSize) {
    // Far more compressed data than the image needs: the reader stops after the last row.
    const Image image = pattern(2, 2, false);
    // The image takes 2 * (1 + 2 * 3) = 14 bytes, followed by a mebibyte of zeros. The surplus is
    // not an error; the pixels decoded before it count.
    std::string raw = scanlines(image, {0}) + std::string(1 << 20, '\0');
    const std::string file = header(2, 2) + chunk("IDAT", deflate(raw)) + chunk("IEND", "");
    ASSERT_EQ(decode(bitmap, file), "");
    expectPixels(bitmap, image);
}

TEST(PngFactory, RecognisesOnlyTheSignature) {
    gui::OffscreenBitmap bitmap;
    gui::PNGFilerFactory& factory = gui::sPNGFilerFactory;
    std::istringstream png(signature() + "rest");
    // The caller owns the filer that is returned; a stream that does not match gives a null
    // pointer.
    std::unique_ptr<gui::BitmapFiler> filer(factory.createFiler(&bitmap, png));
    EXPECT_NE(filer, nullptr);
    // Differs from the signature in its eighth and last byte alone, so a check that stopped
    // earlier would accept it.
    std::istringstream other("\x89PNG\r\n\x1A\x0B rest");
    EXPECT_EQ(factory.createFiler(&bitmap, other), nullptr);
    std::istringstream shortStream("\x89PN");
    EXPECT_EQ(factory.createFiler(&bitmap, shortStream), nullptr);
}
