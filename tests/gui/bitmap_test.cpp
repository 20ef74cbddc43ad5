/*
 * Tests the bitmap's pixel arithmetic exactly, on small images held in memory. The first part
 * covers resizing, the blend rule behind setPixel and fillRect, the raw row store of writeLine,
 * and drawBitmap with its clipping. The second part checks copyRotated against a plain model:
 * sampleAt finds the source position of a result pixel, expectedRotated mixes the four pixels
 * around it, and expectRotation compares a whole image. Since each product truncates on its own, a
 * change in the order of multiplications can shift a result by one and fail here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "gui/BlendTables.h"
#include "gui/offscreen/OffscreenBitmap.h"

using namespace gui;

namespace {

// The blend arithmetic, written out: a x b / 255, truncating.
int mul(int a, int b) {
    // Each product is truncated before any sum, so a blend of two equal colours can come out one
    // lower: mul(128, 100) + mul(127, 100) is 50 + 49 = 99.
    return a * b / 255;
}

struct ChangeCounter {
    int changes = 0;
    void changed(void*) { ++changes; }
};

// Goes through setPixel, so its blend rule applies. The callers pass alpha 255, which replaces the
// old pixel, alpha included.
void fill(Bitmap& b, Color c) {
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            b.setPixel(Point(x, y), c);
}

TEST(Bitmap, ResizeGivesZeroFilledPixelsAndNotifiesOnChangeOnly) {
    OffscreenBitmap b;
    ChangeCounter counter;
    b.onChange = makeHandler(&counter, &ChangeCounter::changed);
    b.resize(3, 2);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(b.getRect(), Rect(0, 0, 3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.getPixel(Point(x, y)), Color());
    // The same size again sends no report.
    b.resize(3, 2);
    EXPECT_EQ(counter.changes, 1);
    // One zero dimension is enough to drop the pixels, yet the other is kept as given.
    b.resize(0, 5);
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(b.getPixels(), nullptr);
    EXPECT_EQ(b.getHeight(), 5);
}

TEST(Bitmap, ResizeBeyondAddressableMemoryThrowsAndLeavesTheBitmapEmpty) {
    OffscreenBitmap b;
    b.resize(4, 4);
    // At four bytes a pixel this asks for just under 2^64 bytes, more than any allocation can
    // give. The earlier 4 x 4 image is gone afterwards: the size must not describe pixels that no
    // longer exist.
    EXPECT_THROW(b.resize(INT_MAX, INT_MAX), std::bad_alloc);
    EXPECT_EQ(b.getWidth(), 0);
    EXPECT_EQ(b.getHeight(), 0);
    EXPECT_EQ(b.getPixels(), nullptr);
    b.fillRect(Rect(0, 0, 10, 10), Color(1, 2, 3, 255)); // draws nothing, touches nothing
    EXPECT_EQ(b.getPixel(Point(0, 0)), Color());
}

TEST(Bitmap, GetPixelOutsideIsTransparentBlack) {
    OffscreenBitmap b;
    b.resize(2, 2);
    fill(b, Color(9, 9, 9, 255));
    // Column 2 is the first one past the right edge of a bitmap two wide.
    EXPECT_EQ(b.getPixel(Point(2, 0)), Color());
    EXPECT_EQ(b.getPixel(Point(-1, 1)), Color());
    b.setPixel(Point(5, 5), Color(1, 1, 1, 255)); // ignored
}

TEST(Bitmap, WriteRule) {
    OffscreenBitmap b;
    b.resize(2, 1);
    fill(b, Color(10, 20, 30, 255));

    // Alpha 0 leaves the pixel as it was, alpha included.
    b.fillRect(b.getRect(), Color(200, 100, 50, 0));
    EXPECT_EQ(b.getPixel(Point(0, 0)), Color(10, 20, 30, 255));

    // Red is mul(128, 200) + mul(127, 10) = 100 + 4 = 104, green 50 + 9 = 59 and blue 25 + 14 =
    // 39. The destination's alpha of 255 stays.
    b.setPixel(Point(0, 0), Color(200, 100, 50, 128));
    EXPECT_EQ(b.getPixel(Point(0, 0)),
              Color(mul(128, 200) + mul(127, 10), mul(128, 100) + mul(127, 20),
                    mul(128, 50) + mul(127, 30), 255));
    b.fillRect(Rect(1, 0, 2, 1), Color(200, 100, 50, 128));
    EXPECT_EQ(b.getPixel(Point(1, 0)), b.getPixel(Point(0, 0)));

    // From here the bitmap itself has alpha, and only writes with alpha 255 take effect. Even 254
    // is dropped, so red is still 104 below.
    b.hasAlpha = true;
    b.setPixel(Point(0, 0), Color(1, 2, 3, 128)); // translucent into transparency: dropped
    b.fillRect(b.getRect(), Color(1, 2, 3, 254));
    EXPECT_EQ(b.getPixel(Point(1, 0)).r, mul(128, 200) + mul(127, 10));
    b.fillRect(b.getRect(), Color(1, 2, 3, 255)); // opaque writes still land
    EXPECT_EQ(b.getPixel(Point(1, 0)), Color(1, 2, 3, 255));
}

TEST(Bitmap, TranslucentWriteKeepsTheDestinationAlpha) {
    OffscreenBitmap b;
    b.resize(1, 1);
    b.setPixel(Point(0, 0), Color(0, 0, 0, 255));
    // Stores the row without blending, which is how the pixel gets an alpha of 40 in a bitmap
    // whose hasAlpha is off.
    b.writeLine(0, std::vector<Color>{Color(100, 100, 100, 40)}.data());
    b.setPixel(Point(0, 0), Color(200, 200, 200, 100));
    // 78 + 60 = 138. The weight is the written colour's alpha, 100; the stored 40 takes no part in
    // the mix and survives it.
    const int mixed = mul(100, 200) + mul(155, 100);
    EXPECT_EQ(b.getPixel(Point(0, 0)), Color(mixed, mixed, mixed, 40));
}

TEST(Bitmap, WriteLineStoresExactlyOneRow) {
    OffscreenBitmap b;
    b.resize(2, 2);
    std::vector<Color> row{Color(1, 2, 3, 4), Color(5, 6, 7, 8)};
    b.writeLine(1, row.data());
    // Row 2 is one past the end. The last check also shows that neither outside call reached row
    // 0.
    b.writeLine(2, row.data()); // outside: ignored
    b.writeLine(-1, row.data());
    EXPECT_EQ(b.getPixel(Point(0, 1)), Color(1, 2, 3, 4));
    EXPECT_EQ(b.getPixel(Point(1, 1)), Color(5, 6, 7, 8));
    EXPECT_EQ(b.getPixel(Point(0, 0)), Color());
}

// Gives each test a fresh 2 x 2 source and an opaque grey 4 x 4 target. The source's alpha bytes
// are 7, 100, 255 and 0, but its hasAlpha is off, so they count as weights only in a test that
// turns it on.
class DrawBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        source.resize(2, 2);
        std::vector<Color> row0{Color(200, 0, 0, 7), Color(0, 200, 0, 100)};
        std::vector<Color> row1{Color(0, 0, 200, 255), Color(50, 60, 70, 0)};
        source.writeLine(0, row0.data());
        source.writeLine(1, row1.data());
        target.resize(4, 4);
        fill(target, Color(100, 100, 100, 255));
    }
    OffscreenBitmap source;
    OffscreenBitmap target;
};

TEST_F(DrawBitmapTest, OpaqueSourceAtFullOpacityCopiesAlphaBytesToo) {
    // Right and bottom are exclusive: the rectangle covers (1, 1) to (2, 2), and (3, 3) keeps its
    // grey. Even the source pixel with alpha 0 is copied.
    target.drawBitmap(&source, Rect(1, 1, 3, 3), Point(0, 0), 255);
    EXPECT_EQ(target.getPixel(Point(1, 1)), Color(200, 0, 0, 7));
    EXPECT_EQ(target.getPixel(Point(2, 2)), Color(50, 60, 70, 0));
    EXPECT_EQ(target.getPixel(Point(0, 0)), Color(100, 100, 100, 255));
    EXPECT_EQ(target.getPixel(Point(3, 3)), Color(100, 100, 100, 255));
}

TEST_F(DrawBitmapTest, OpaqueSourceBelowFullOpacityBlendsAndKeepsTheDestinationAlpha) {
    // One step below 255 the copy becomes a blend. Red is mul(254, 200) + mul(1, 100) = 199 + 0,
    // green and blue are 0, and the target's alpha stays 255 where a copy would store 7.
    target.drawBitmap(&source, Rect(1, 1, 3, 3), Point(0, 0), 254);
    EXPECT_EQ(target.getPixel(Point(1, 1)),
              Color(mul(254, 200) + mul(1, 100), mul(1, 100), mul(1, 100), 255));
}

TEST_F(DrawBitmapTest, SourceWithAlphaWeighsEachPixelByItsAlphaAndTheOpacity) {
    source.hasAlpha = true;
    target.drawBitmap(&source, Rect(0, 0, 2, 2), Point(0, 0), 255);
    // The weight is 100, so green is 78 + 60 = 138 and red and blue are 60. Alpha 255 replaces the
    // colour and alpha 0 leaves it.
    const int a = mul(100, 255); // no shortcut at 255
    EXPECT_EQ(target.getPixel(Point(1, 0)),
              Color(mul(255 - a, 100), mul(a, 200) + mul(255 - a, 100), mul(255 - a, 100), 255));
    EXPECT_EQ(target.getPixel(Point(0, 1)), Color(0, 0, 200, 255));
    EXPECT_EQ(target.getPixel(Point(1, 1)), Color(100, 100, 100, 255));

    fill(target, Color(100, 100, 100, 255));
    target.drawBitmap(&source, Rect(0, 0, 2, 2), Point(0, 0), 128);
    // The weight is 128, which leaves 127 for the target: red and green are 49 and blue is 100 +
    // 49 = 149.
    const int b = mul(255, 128);
    EXPECT_EQ(target.getPixel(Point(0, 1)),
              Color(mul(255 - b, 100), mul(255 - b, 100), mul(b, 200) + mul(255 - b, 100), 255));
}

TEST_F(DrawBitmapTest, DestinationWithAlphaReceivesNothing) {
    // Unlike setPixel and fillRect, which still land opaque colours on a bitmap with alpha,
    // drawBitmap writes nothing here, even at full opacity.
    target.hasAlpha = true;
    target.drawBitmap(&source, Rect(0, 0, 2, 2), Point(0, 0), 255);
    EXPECT_EQ(target.getPixel(Point(0, 0)), Color(100, 100, 100, 255));
}

TEST_F(DrawBitmapTest, ClipsToTargetDestinationAndSource) {
    // Source point (1, 1) leaves one source pixel; the destination lies half outside.
    target.drawBitmap(&source, Rect(3, 3, 10, 10), Point(1, 1), 255);
    EXPECT_EQ(target.getPixel(Point(3, 3)), Color(50, 60, 70, 0));
    // Clipping column -1 away must move the source start along with it: target column 0 shows
    // source column 1, not column 0.
    target.drawBitmap(&source, Rect(-1, 0, 1, 2), Point(0, 0), 255);
    EXPECT_EQ(target.getPixel(Point(0, 0)), Color(0, 200, 0, 100));
    EXPECT_EQ(target.getPixel(Point(0, 1)), Color(50, 60, 70, 0));
    EXPECT_EQ(target.getPixel(Point(1, 0)), Color(100, 100, 100, 255));
    // A null source and one without pixels both draw nothing.
    target.drawBitmap(nullptr, Rect(0, 0, 4, 4), Point(0, 0), 255);
    OffscreenBitmap empty;
    target.drawBitmap(&empty, Rect(0, 0, 4, 4), Point(0, 0), 255);
    EXPECT_EQ(target.getPixel(Point(2, 2)), Color(100, 100, 100, 255));
}

TEST(Bitmap, GrayscaleToTransparency) {
    OffscreenBitmap b;
    b.resize(3, 1);
    std::vector<Color> row{Color(0), Color(255), Color(128)};
    b.writeLine(0, row.data());
    // The new alpha is 255 minus the grey, so 0, 255 and 128 become 255, 0 and 127. The colour
    // comes from the argument.
    b.convertGrayscaleToTransparency(Color(255, 0, 0, 255));
    EXPECT_TRUE(b.hasAlpha);
    EXPECT_EQ(b.getPixel(Point(0, 0)), Color(255, 0, 0, 255));
    EXPECT_EQ(b.getPixel(Point(1, 0)), Color(255, 0, 0, 0));
    EXPECT_EQ(b.getPixel(Point(2, 0)), Color(255, 0, 0, 127));
    // The first call left red at 255 in every pixel, and that is read as the grey now: 255 - 255 =
    // 0. The argument's own alpha, 128, is not used.
    b.convertGrayscaleToTransparency(Color(0, 0, 255, 128)); // byte 0 is now 255: transparent
    EXPECT_EQ(b.getPixel(Point(0, 0)), Color(0, 0, 255, 0));
}

// --- rotation ---

// A 5 x 3 image whose every pixel differs.
void makeAsymmetric(Bitmap& b) {
    // Red grows with the column and green with the row, so a wrong pixel shows where it came from.
    // The largest values, 170, 200 and 210, fit a byte.
    b.resize(5, 3);
    for (int y = 0; y < 3; ++y) {
        std::vector<Color> row;
        for (int x = 0; x < 5; ++x)
            row.push_back(Color(static_cast<unsigned char>(40 * x + 10),
                                static_cast<unsigned char>(90 * y + 20),
                                static_cast<unsigned char>(15 * (x + 5 * y)), 255));
        b.writeLine(y, row.data());
    }
}

// The fixed-point walk of the rotation, written out plainly for one destination pixel: the
// source position and the interpolation cell.
struct Sample {
    // Source coordinates in 1/1024 of a pixel.
    int64_t sx, sy;
};
// Turns the result pixel back into the source, about both centres. Only the row's start is
// computed in floating point; each x then adds a whole-number step, so the truncation of the step
// builds up along the row. Computing every pixel on its own would give other low bits. At angle 0
// with 5 x 3 images, the start is (2 - 2, 1 + y - 1) and the step (1024, 0), which gives pixel (x,
// y) itself.
Sample sampleAt(int x, int y, int dw, int dh, int sw, int sh, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const int64_t dsx = int64_t(c * 1024.0f), dsy = int64_t(-s * 1024.0f);
    const float dx0 = float((-dw) / 2), dy = float(y - dh / 2);
    const int64_t sx = int64_t((float(sw / 2) + c * dx0 + s * dy) * 1024.0f);
    const int64_t sy = int64_t((float(sh / 2) + dy * c - dx0 * s) * 1024.0f);
    return {sx + x * dsx, sy + x * dsy};
}

Color expectedRotated(Bitmap& source, Sample at) {
    // The shift rounds down for negative positions too, so -0.5 belongs to cell -1 and its right
    // neighbour is pixel 0.
    const int64_t ix = at.sx >> 10, iy = at.sy >> 10;
    // The top five bits of the fraction pick one of 32 steps between two pixels.
    const int i = int((at.sx >> 5) & 31), j = int((at.sy >> 5) & 31);
    const int X = i * 255 / 32, Y = j * 255 / 32, XY = X * Y / 255;
    // The four weights add up to 255 whatever X and Y are. With i = 16 and j = 0, X is 127 and the
    // weights are 128, 127, 0 and 0.
    const int weights[4] = {255 - X - Y + XY, X - XY, Y - XY, XY};
    int r = 0, g = 0, b = 0, a = 0;
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k steps right and bit 1 steps down, in the order of the weights.
        const Point n(int(ix + (k & 1)), int(iy + (k >> 1)));
        // A neighbour outside adds neither colour nor alpha, which is what makes the edges fade.
        if (!source.getRect().contains(n))
            continue;
        const Color c = source.getPixel(n);
        const int w = source.hasAlpha ? mul(weights[k], c.a) : weights[k];
        r += mul(c.r, w);
        g += mul(c.g, w);
        b += mul(c.b, w);
        a += w;
    }
    // The sums are already weighted by alpha, so they are divided by the total to get the plain
    // colour back. A total of 0 gives transparent black.
    auto divide = [](int v, int d) { return d == 0 ? 0 : std::min(255, v * 255 / d); };
    return Color(divide(r, a), divide(g, a), divide(b, a), a);
}

void expectRotation(Bitmap& source, Bitmap& result, float angle) {
    for (int y = 0; y < result.getHeight(); ++y)
        for (int x = 0; x < result.getWidth(); ++x)
            EXPECT_EQ(
                result.getPixel(Point(x, y)),
                expectedRotated(source, sampleAt(x, y, result.getWidth(), result.getHeight(),
                                                 source.getWidth(), source.getHeight(), angle)))
                << x << "," << y;
}

TEST(BitmapRotation, ZeroDegreesReproducesTheSourceOpaque) {
    OffscreenBitmap source, result;
    makeAsymmetric(source);
    result.resize(5, 3);
    // Each sample falls on a whole pixel with weight 255, so nothing is lost to truncation. The
    // result is marked as having alpha although the source is not.
    result.copyRotated(&source, 0.0f);
    EXPECT_TRUE(result.hasAlpha);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(result.getPixel(Point(x, y)), source.getPixel(Point(x, y)));
}

TEST(BitmapRotation, NinetyDegreesIntoTheTurnedSize) {
    OffscreenBitmap source, result;
    makeAsymmetric(source);
    result.resize(3, 5);
    // The cosine is not quite 0 in single precision, but its step truncates to 0, so the walk
    // along a row is 0 in x and -1024 in y.
    const float angle = float(M_PI / 2);
    result.copyRotated(&source, angle);
    expectRotation(source, result, angle);
    // At 90 degrees every sample lands on whole pixels: row y of the result walks up column
    // y of the source, from its bottom row.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(result.getPixel(Point(x, y)), source.getPixel(Point(y, 2 - x)))
                << x << "," << y;
}

TEST(BitmapRotation, HalfTurnMirrorsThroughTheCentre) {
    OffscreenBitmap source, result;
    makeAsymmetric(source);
    result.resize(5, 3);
    const float angle = float(M_PI);
    result.copyRotated(&source, angle);
    expectRotation(source, result, angle);
    // sin(pi) in single precision is not 0, so samples sit a fraction of a 32nd off the pixel
    // grid: each result pixel is its mirrored source pixel with at most 8/255 of a neighbour.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // A position of 2047 in place of 2048 falls in step 31 of the pixel before. The weight
            // is 31 x 255 / 32 = 247 for the wanted pixel, which leaves 8 for its neighbour.
            const Color got = result.getPixel(Point(x, y));
            const Color want = source.getPixel(Point(4 - x, 2 - y));
            EXPECT_NEAR(got.r, want.r, 8);
            EXPECT_NEAR(got.g, want.g, 8);
            EXPECT_NEAR(got.b, want.b, 8);
        }
}

TEST(BitmapRotation, EdgesFadeAndTransparentSourcesWeigh) {
    OffscreenBitmap source, result;
    source.resize(2, 2);
    std::vector<Color> row0{Color(100, 150, 200, 255), Color(30, 60, 90, 128)};
    // The red of 250 has alpha 0, so its weight is 0. The largest red that may appear is the 100
    // of the first pixel.
    std::vector<Color> row1{Color(250, 0, 0, 0), Color(0, 0, 0, 255)};
    source.writeLine(0, row0.data());
    source.writeLine(1, row1.data());
    source.hasAlpha = true;
    result.resize(4, 4);
    const float angle = 0.3f;
    result.copyRotated(&source, angle);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Sample at = sampleAt(x, y, 4, 4, 2, 2, angle);
            EXPECT_EQ(result.getPixel(Point(x, y)), expectedRotated(source, at)) << x << "," << y;
        }
    // The sample's x is about -1.5, so columns -2 and -1 are read and both lie outside.
    EXPECT_EQ(result.getPixel(Point(0, 0)).a, 0); // outside the source
    // The transparent red pixel lends no colour to its neighbours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_LE(result.getPixel(Point(x, y)).r, 100) << x << "," << y;
}

TEST(BitmapRotation, EmptyTargetOrSourceIsSafe) {
    OffscreenBitmap source, result;
    // Both bitmaps have no size here, yet the result is still marked as having alpha.
    result.copyRotated(&source, 1.0f);
    EXPECT_TRUE(result.hasAlpha);
    result.resize(3, 3);
    // With an empty source every sample lies outside, so the whole result is transparent black.
    result.copyRotated(&source, 1.0f);
    EXPECT_EQ(result.getPixel(Point(1, 1)), Color());
    result.copyRotated(&result, 0.0f); // onto itself
    EXPECT_EQ(result.getPixel(Point(1, 1)), Color());
}

} // namespace
