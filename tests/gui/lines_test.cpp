/*
 * Checks anti-aliased lines and cubic curves at two levels: the coverage arithmetic for one pixel
 * column, and the pixels that drawLine and drawSpline leave on a bitmap. The coverage tests set up
 * a band for a column and then add up or bound its row shares. The drawing tests paint on a fresh
 * Canvas and turn darkness back into coverage, so both levels can be held to the same formula,
 * width * sqrt(1 + slope^2) per column. Integer coordinates name pixels whose centres lie half a
 * pixel further on: row 5 is centred at 5.5.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/Bitmap.h"
#include "gui/LineCoverage.h"
#include "gui/offscreen/OffscreenBitmap.h"

using gui::Color;
using gui::Point;
using gui::Rect;

namespace {

const Color cWhite(255);
const Color cBlack(0);
const Color cRed(255, 0, 0, 255);

// A white opaque bitmap; drawing black on it leaves 255 - alpha in every channel.
class Canvas : public gui::OffscreenBitmap {
public:
    Canvas(int width, int height, Color fill = cWhite) {
        resize(width, height);
        fillRect(getRect(), fill);
    }
    // The red channel alone stands for coverage, which works for black on white: full coverage
    // gives 255 and an undrawn pixel 0. Red ink would leave this channel at 255 and measure as 0,
    // so tests that draw in red compare whole pixels instead.
    int ink(int x, int y) { return 255 - getPixel(Point(x, y)).r; }
    double columnInk(int x) {
        double sum = 0;
        for (int y = 0; y < getHeight(); ++y)
            sum += ink(x, y) / 255.0;
        return sum;
    }
    // Walks this canvas's own size, so the other one must be at least as large.
    bool samePixels(Canvas& other) {
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                if (!(getPixel(Point(x, y)) == other.getPixel(Point(x, y))))
                    return false;
        return true;
    }
    // Compares with white, so the answer has a meaning only for a canvas created with the default
    // fill.
    bool untouched() {
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                if (!(getPixel(Point(x, y)) == cWhite))
                    return false;
        return true;
    }
};

// Adds up the shares of one column. The clip runs from top up to but not including bottom, while
// getFirst() and getLast() are both included; a band outside the clip has getLast() below
// getFirst() and sums to 0.
double coverageSum(float vc, float m, float h, int top, int bottom) {
    gui::ColumnCoverage column;
    EXPECT_TRUE(column.setUp(vc, m, h, top, bottom));
    double sum = 0;
    for (int r = column.getFirst(); r <= column.getLast(); ++r)
        sum += column.covered(r);
    return sum;
}

// Half the height a band takes up inside a column one pixel wide: half its vertical thickness,
// plus m / 2 because the centre line climbs by m across the column. Slope 0.1 and width 1 give
// 0.05 + 0.5025 = 0.5525. The slope must not be negative, or the climb would be subtracted.
float halfExtent(float m, float width) {
    return static_cast<float>(m * 0.5 + std::sqrt(double(m) * m + 1) * (width * 0.5));
}

} // namespace

// A band of thickness w crossing a column with slope m covers w * sqrt(1 + m^2) of it, wherever
// its centre lies within a pixel.
TEST(LineCoverage, ColumnSumsToTheBandsAreaForEverySlopeAndWidth) {
    const float slopes[] = {0.0f, 0.05f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f};
    const float widths[] = {1.0f, 1.5f, 2.0f, 3.5f, 6.0f};
    const float centres[] = {0.0f, 0.13f, 0.25f, 0.5f, 0.77f, 0.99f};
    for (float m : slopes)
        for (float w : widths)
            for (float fraction : centres) {
                const float vc = 20.0f + fraction;
                const double expected = w * std::sqrt(1.0 + double(m) * m);
                // The clip must hold the whole band, or the sum would fall short. The largest half
                // extent here is 0.5 + 1.414 * 3 = 4.74 around a centre near 20, well inside rows
                // 0 to 63. The tolerance is relative: slope 1 and width 2 expect 2.83, give or
                // take 0.057.
                EXPECT_NEAR(coverageSum(vc, m, halfExtent(m, w), 0, 64), expected, 0.02 * expected)
                    << "slope " << m << " width " << w << " centre " << vc;
            }
}

// The line of width 1 from (0, 5) to (10, 6): each column's coverage sums to one pixel within
// 0.01, and column 5 splits it evenly between rows 5 and 6.
TEST(LineCoverage, ShallowLineColumnsSumToOnePixel) {
    const float h = halfExtent(0.1f, 1.0f);
    // Row 5's centre, taken at column 0. The centre gains 0.1 per column, so at x = 5 it is 6.0,
    // exactly the border between rows 5 and 6, and both must get the same share. The 1e-4 leaves
    // room for the rounding of the repeated float addition.
    float vc = 5.5f;
    for (int x = 0; x < 10; ++x, vc += 0.1f) {
        EXPECT_NEAR(coverageSum(vc, 0.1f, h, 0, 12), 1.0, 0.01) << x;
        if (x == 5) {
            gui::ColumnCoverage column;
            column.setUp(vc, 0.1f, h, 0, 12);
            EXPECT_NEAR(column.covered(5), column.covered(6), 1e-4);
        }
    }
}

// The steps are sums of powers of two and so exact in float: the slope loop really reaches 1 and
// the width loop 4. Widths start at 0.25, so bands thinner than a pixel are included. The ASSERT
// forms stop at the first bad share instead of reporting thousands.
TEST(LineCoverage, EveryShareIsInsideAPixel) {
    for (float m = 0.0f; m <= 1.0f; m += 0.0625f)
        for (float w = 0.25f; w <= 4.0f; w += 0.25f)
            for (float f = 0.0f; f < 1.0f; f += 0.0625f) {
                gui::ColumnCoverage column;
                ASSERT_TRUE(column.setUp(10.0f + f, m, halfExtent(m, w), 0, 32));
                for (int r = column.getFirst(); r <= column.getLast(); ++r) {
                    ASSERT_GE(column.covered(r), 0.0f);
                    ASSERT_LE(column.covered(r), 1.0f);
                    ASSERT_GE(column.beyond(r), 0.0f);
                    ASSERT_LE(column.beyond(r), 1.0f);
                }
            }
}

TEST(LineCoverage, FarAwayOrNonFiniteBandsStayBounded) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One object is set up again and again, so a setUp must not depend on what an earlier one,
    // even a refused one, left behind.
    gui::ColumnCoverage column;
    EXPECT_FALSE(column.setUp(nan, 0, 0.5f, 0, 10));
    EXPECT_FALSE(column.setUp(inf, 0, 0.5f, 0, 10));
    EXPECT_FALSE(column.setUp(5, inf, 0.5f, 0, 10));
    EXPECT_FALSE(column.setUp(5, 0, nan, 0, 10));
    // A band a thousand million rows tall covers the whole clip, in at most clip-many rows.
    ASSERT_TRUE(column.setUp(5, 1e9f, 2e9f, 0, 10));
    EXPECT_EQ(column.getFirst(), 0);
    EXPECT_EQ(column.getLast(), 9);
    for (int r = 0; r < 10; ++r)
        EXPECT_NEAR(column.covered(r), 1.0f, 1e-6);
    // Finite but outside the clip is not a failure: setUp returns true with an empty row range.
    // 3e9 also exceeds the largest 32-bit int, 2147483647, so a row number taken straight from it
    // would not fit.
    ASSERT_TRUE(column.setUp(-3e9f, 0.5f, 1.0f, 0, 10));
    EXPECT_LT(column.getLast(), column.getFirst());
    ASSERT_TRUE(column.setUp(3e9f, 0.5f, 1.0f, 0, 10));
    EXPECT_LT(column.getLast(), column.getFirst());
}

TEST(DrawLine, HorizontalLineCoversItsRowExactly) {
    for (bool reversed : {false, true}) {
        Canvas bitmap(12, 12);
        // The second endpoint's column is left out: from 0 to 10 the line fills columns 0 to 9.
        // With the points swapped the same columns must be filled, not 1 to 10.
        Point a(0, 5), b(10, 5);
        bitmap.drawLine(bitmap.getRect(), reversed ? b : a, reversed ? a : b, cBlack, 1.0f);
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(bitmap.ink(x, 5), x < 10 ? 255 : 0) << x;
            EXPECT_EQ(bitmap.ink(x, 4), 0);
            EXPECT_EQ(bitmap.ink(x, 6), 0);
        }
        EXPECT_EQ(bitmap.getPixel(Point(3, 5)), Color(0, 0, 0, 255));
    }
}

TEST(DrawLine, EndpointsInEitherOrderDrawTheSamePixels) {
    struct Case {
        Point a, b;
        float width;
        Color color;
    };
    // Between them the cases cover shallow, steep and exactly diagonal lines, rising and falling
    // ones, a translucent colour, lines that run past the clip at both ends, and one a single
    // pixel long. That last one lies in column 1, the first column inside the clip.
    const Case cases[] = {
        {{0, 5}, {10, 6}, 1.0f, cBlack},
        {{2, 3}, {30, 17}, 2.5f, cBlack},
        {{3, 28}, {29, 1}, 1.0f, cRed},
        {{0, 0}, {20, 20}, 1.5f, cBlack},
        {{20, 0}, {0, 20}, 1.0f, cBlack},
        {{5, 1}, {9, 30}, 1.0f, cBlack},
        {{9, 30}, {4, 2}, 3.0f, Color(0, 0, 255, 128)},
        {{-10, 4}, {40, 9}, 0.5f, cBlack},
        {{15, -20}, {16, 50}, 2.0f, cBlack},
        {{1, 5}, {2, 5}, 1.0f, cBlack},
    };
    for (const Case& c : cases) {
        Canvas forward(32, 32), backward(32, 32);
        forward.drawLine(Rect(1, 2, 31, 30), c.a, c.b, c.color, c.width);
        backward.drawLine(Rect(1, 2, 31, 30), c.b, c.a, c.color, c.width);
        EXPECT_TRUE(forward.samePixels(backward))
            << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
        // Two blank canvases would also be equal, so each case must leave some ink.
        EXPECT_FALSE(forward.untouched());
    }
}

TEST(DrawLine, ShallowLineSplitsItsInkBetweenRowsAndSumsToOnePixel) {
    Canvas bitmap(12, 12);
    bitmap.drawLine(bitmap.getRect(), Point(0, 5), Point(10, 6), cBlack, 1.0f);
    for (int x = 0; x < 10; ++x)
        EXPECT_NEAR(bitmap.columnInk(x), 1.0, 0.025) << x; // 0.01 plus a floor per row
    EXPECT_GT(bitmap.ink(0, 5), 240);
    EXPECT_LT(bitmap.ink(0, 6), 10);
    // At column 5 the centre is 5.5 + 5 * 0.1 = 6.0, the border of the two rows, so each gets
    // about half. At column 9 it is 6.4 and the band spans roughly 5.9 to 6.9, which gives row 6
    // about nine tenths, or 229 of 255.
    EXPECT_NEAR(bitmap.ink(5, 5), bitmap.ink(5, 6), 1);
    EXPECT_GT(bitmap.ink(9, 6), 200);
    EXPECT_EQ(bitmap.columnInk(10), 0.0);
}

TEST(DrawLine, FortyFiveDegreesIsNotSteep) {
    Canvas diagonal(12, 12);
    diagonal.drawLine(diagonal.getRect(), Point(0, 0), Point(10, 10), cBlack, 1.0f);
    // Drawn along x: columns 0 to 9, so column 10 stays empty while row 10 gets some ink.
    EXPECT_EQ(diagonal.columnInk(10), 0.0);
    EXPECT_GT(diagonal.ink(9, 10), 0);

    Canvas steep(12, 12);
    steep.drawLine(steep.getRect(), Point(0, 0), Point(9, 10), cBlack, 1.0f);
    // Drawn along y: rows 0 to 9, so row 10 stays empty.
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(steep.ink(x, 10), 0);
    // For a steep line the roles of x and y swap, so coverage is summed along a row. The slope is
    // then 9 / 10, and a width of 1 covers sqrt(1 + 0.9^2) = 1.345 pixels of each row.
    double rowSum = 0;
    for (int x = 0; x < 12; ++x)
        rowSum += steep.ink(x, 4) / 255.0;
    EXPECT_NEAR(rowSum, std::sqrt(1 + 0.81), 0.03);
}

TEST(DrawLine, ClippedAwayOrDegenerateDrawsNothing) {
    Canvas bitmap(20, 20);
    // Four reasons to draw nothing share one bitmap and one check: a line that ends left of the
    // clip, two equal points despite a width of 5, a fully transparent colour, and an empty clip.
    // The first reaches only to about x = 9.4, with its thickness counted, while the clip starts
    // at 10.
    bitmap.drawLine(Rect(10, 0, 20, 20), Point(0, 0), Point(8, 15), cBlack, 2.0f);
    bitmap.drawLine(bitmap.getRect(), Point(4, 4), Point(4, 4), cBlack, 5.0f);
    bitmap.drawLine(bitmap.getRect(), Point(0, 3), Point(15, 7), Color(0, 0, 0, 0), 2.0f);
    bitmap.drawLine(Rect(), Point(0, 3), Point(15, 7), cBlack, 2.0f);
    EXPECT_TRUE(bitmap.untouched());
    // Far-apart points, whose differences do not fit an int, stay inside the clip.
    bitmap.drawLine(bitmap.getRect(), Point(INT32_MIN, 10), Point(INT32_MAX, 10), cBlack, 1.0f);
    EXPECT_EQ(bitmap.ink(7, 10), 255);
}

TEST(DrawLine, OnABitmapWithAlphaOnlyFullyCoveredPixelsAreWritten) {
    Canvas bitmap(16, 16, Color(0, 255, 0, 255));
    bitmap.hasAlpha = true;
    bitmap.drawLine(bitmap.getRect(), Point(0, 5), Point(15, 9), cRed, 3.0f);
    int written = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Color c = bitmap.getPixel(Point(x, y));
            // With hasAlpha set nothing is blended: a pixel either becomes the line's colour or
            // keeps the green background, and partly covered edge pixels keep it.
            EXPECT_TRUE(c == cRed || c == Color(0, 255, 0, 255)) << x << "," << y;
            written += c == cRed;
        }
    // Guards against passing with a bitmap on which nothing was drawn.
    EXPECT_GT(written, 10);
}

TEST(DrawLine, TranslucentColourScalesTheCoverage) {
    Canvas bitmap(12, 12);
    bitmap.drawLine(bitmap.getRect(), Point(0, 5), Point(10, 5), Color(0, 0, 0, 128), 1.0f);
    EXPECT_EQ(bitmap.getPixel(Point(2, 5)), Color(127, 127, 127, 255)); // mul[127][255] = 127
}

TEST(DrawSpline, ConstantCurveWithFillsAlongX) {
    Canvas bitmap(4, 8);
    gui::Cubic curve;
    // The other coefficients stay zero, so the curve is y = 3 in every column. At width 1 its band
    // fills row 3 exactly, with no blended edge; the first fill takes the rows before the curve
    // and the second those after it.
    curve.c0 = 3;
    bitmap.drawSpline(curve, Rect(0, 0, 4, 8), Point(0, 0), cBlack, cWhite, cRed, 1.0f,
                      gui::cAlongX);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 8; ++y) {
            const Color expected = y < 3 ? cWhite : (y == 3 ? cBlack : cRed);
            EXPECT_EQ(bitmap.getPixel(Point(x, y)), expected) << x << "," << y;
        }
}

TEST(DrawSpline, ConstantCurveWithFillsAlongY) {
    // A blue background differs from both fills and the line, so the white on the low side must
    // really have been drawn. Along y the curve gives an x for each row.
    Canvas bitmap(8, 4, Color(0, 0, 255, 255));
    gui::Cubic curve;
    curve.c0 = 3;
    bitmap.drawSpline(curve, Rect(0, 0, 8, 4), Point(0, 0), cBlack, cWhite, cRed, 1.0f,
                      gui::cAlongY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const Color expected = x < 3 ? cWhite : (x == 3 ? cBlack : cRed);
            EXPECT_EQ(bitmap.getPixel(Point(x, y)), expected) << x << "," << y;
        }
}

TEST(DrawSpline, CurvePointShiftsTheCurve) {
    Canvas bitmap(10, 10);
    gui::Cubic curve;
    curve.c0 = 3;
    // The curve's (0, 1) lies at the area's top-left (2, 2): its y = 3 lands on row 4.
    bitmap.drawSpline(curve, Rect(2, 2, 8, 9), Point(0, 1), cBlack, gui::Color(), gui::Color(),
                      1.0f, gui::cAlongX);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(bitmap.ink(x, y), (x >= 2 && x < 8 && y == 4) ? 255 : 0) << x << "," << y;
}

// Without fills only the line's share is drawn; its coverage sums over each column like a
// line's, at sub-pixel centres and slopes.
TEST(DrawSpline, LineShareAloneAtSubPixelCentres) {
    const double slopes[] = {0.0, 0.2, -0.45, 0.9};
    const double offsets[] = {10.0, 10.25, 10.5, 10.8};
    for (double slope : slopes)
        for (double offset : offsets) {
            Canvas bitmap(16, 40);
            gui::Cubic curve;
            curve.c0 = offset;
            curve.c1 = slope;
            bitmap.drawSpline(curve, bitmap.getRect(), Point(0, 0), cBlack, gui::Color(),
                              gui::Color(), 2.0f, gui::cAlongX);
            const double expected = 2.0 * std::sqrt(1 + slope * slope);
            for (int x = 0; x < 16; ++x) {
                // The band has to stay inside the 40 rows for its full sum to appear. The extremes
                // are near row 3 (10 - 0.45 * 15 = 3.25) and row 24 (10.8 + 0.9 * 15 = 24.3).
                EXPECT_NEAR(bitmap.columnInk(x), expected, 0.02 * expected + 0.02)
                    << "slope " << slope << " offset " << offset << " column " << x;
                const double centre = offset + slope * x + 0.5;
                for (int y = 0; y < 40; ++y) {
                    // The largest half extent, at slope 0.9, is 0.45 + 1.345 = 1.8, and a pixel
                    // reaches half a pixel from its centre. Beyond 2.3 nothing can be touched, so
                    // 3 leaves a margin.
                    if (std::fabs(y + 0.5 - centre) > 3) {
                        EXPECT_EQ(bitmap.ink(x, y), 0) << x << "," << y;
                    }
                }
            }
        }
}

// With the line and both fills in one colour every pixel of the area gets that colour in full:
// the three weights of a band pixel sum to one.
TEST(DrawSpline, FillsAndLineShareEachPixelCompletely) {
    for (double offset : {6.0, 6.3, 6.5, 6.9})
        for (double slope : {0.0, 0.3, -0.7, 1.6}) {
            Canvas bitmap(12, 16);
            gui::Cubic curve;
            curve.c0 = offset;
            curve.c1 = slope;
            curve.c2 = 0.02;
            bitmap.drawSpline(curve, bitmap.getRect(), Point(0, 0), cRed, cRed, cRed, 1.5f,
                              gui::cAlongX);
            for (int x = 0; x < 12; ++x)
                for (int y = 0; y < 16; ++y) {
                    const Color c = bitmap.getPixel(Point(x, y));
                    // The canvas starts white, so red is 255 from the outset and the green channel
                    // is the real test: a pixel that missed 5 percent of its weight would keep
                    // about 13 there. Three levels are allowed for rounding.
                    ASSERT_GE(c.r, 252) << x << "," << y;
                    ASSERT_LE(c.g, 3) << x << "," << y;
                }
        }
}

TEST(DrawSpline, DegenerateCurvesDrawNothingAndEndQuickly) {
    Canvas bitmap(16, 16);
    // Two points with the same x make non-finite coefficients.
    gui::Cubic degenerate(Point(5, 0), 1.0f, Point(5, 10), 1.0f);
    bitmap.drawSpline(degenerate, bitmap.getRect(), Point(0, 0), cBlack, cRed, cRed, 1.0f,
                      gui::cAlongX);
    EXPECT_TRUE(bitmap.untouched());
    gui::Cubic nan;
    nan.c0 = std::numeric_limits<double>::quiet_NaN();
    bitmap.drawSpline(nan, bitmap.getRect(), Point(0, 0), cBlack, cRed, cRed, 1.0f, gui::cAlongY);
    EXPECT_TRUE(bitmap.untouched());

    // Huge but finite values: the band lies far outside, so only the fill on its side is drawn.
    gui::Cubic far;
    far.c0 = 1e30;
    bitmap.drawSpline(far, bitmap.getRect(), Point(0, 0), cBlack, cRed, cBlack, 1.0f, gui::cAlongX);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(bitmap.getPixel(Point(3, y)), cRed);
    // A nearly vertical curve covers whole columns without visiting a row per pixel of its slope.
    gui::Cubic steep;
    steep.c1 = 1e12;
    Canvas other(16, 16);
    // Curve point -8 at the left edge means that column x evaluates the curve at x - 8, so the
    // curve passes through 0 at column 8 and its band must leave ink there.
    other.drawSpline(steep, other.getRect(), Point(-8, 0), cBlack, gui::Color(), gui::Color(), 1.0f,
                     gui::cAlongX);
    EXPECT_FALSE(other.untouched());
}
