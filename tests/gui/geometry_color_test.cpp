/*
 * Checks the value types and lookup tables beneath the controls: rectangles, cubic segments,
 * colours and the blend tables, plus the registry of bitmap filers. Much of it pins exact integer
 * results, because blending truncates each product separately. The file-level constants run during
 * static initialisation, and a test later checks what they found there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gui/Bitmap.h"
#include "gui/BitmapFiler.h"
#include "gui/BlendTables.h"
#include "gui/Color.h"
#include "gui/Geometry.h"

using namespace gui;

namespace {

// Read by static initialisers of this file, which may run before those of any other file.
const int sEarlyProduct = cMultiplyTable[128][255];
// Would hold 0 if the table were filled by a later initialiser instead of being ready at load
// time.
const int sEarlyQuotient = cDivideTable[128][255];

class RefusingFactory : public BitmapFilerFactory {
public:
    // Returns null for any stream, so registering this factory adds an entry to look for without
    // supplying a filer.
    BitmapFiler* createFiler(Bitmap*, std::istream&) override { return nullptr; }
};
RefusingFactory sRefusingFactory;
// The comma expression makes the registration run as part of a static initialiser. The factory is
// defined above it in the same file, so it is already constructed.
const bool sRegistered = (Bitmap::registerFilerFactory(&sRefusingFactory), true);

// Evaluates the polynomial at x itself, not at an offset from the start of the segment.
double valueAt(const Cubic& c, double x) {
    return c.c0 + c.c1 * x + c.c2 * x * x + c.c3 * x * x * x;
}
// The first derivative of the polynomial in valueAt.
double slopeAt(const Cubic& c, double x) {
    return c.c1 + 2 * c.c2 * x + 3 * c.c3 * x * x;
}

TEST(Statics, TablesAndRegistryAreReadyBeforeAnyInitialiserRuns) {
    EXPECT_EQ(sEarlyProduct, 128);
    EXPECT_EQ(sEarlyQuotient, 128);
    ASSERT_TRUE(sRegistered);
    const auto& factories = Bitmap::filerFactories();
    EXPECT_NE(std::find(factories.begin(), factories.end(), &sRefusingFactory), factories.end());
}

TEST(Rect, HalfOpenContainment) {
    EXPECT_FALSE(Rect(10, 10, 20, 20).contains(Point(20, 15)));
    EXPECT_TRUE(Rect(10, 10, 20, 20).contains(Point(10, 10)));
    EXPECT_FALSE(Rect(10, 10, 20, 20).contains(Point(15, 20)));
}

TEST(Rect, Constructors) {
    EXPECT_EQ(Rect(Point(3, 4), 5, 6), Rect(3, 4, 8, 10));
    EXPECT_EQ(Rect(Point(3, 4), Point(7, 9)), Rect(3, 4, 7, 9));
    EXPECT_EQ(Rect(5, 6), Rect(0, 0, 5, 6));
    EXPECT_EQ(Rect(7), Rect(0, 0, 7, 7));
    EXPECT_EQ(Point(4), Point(4, 4));
}

TEST(Rect, IntersectionKeepsEmptyCorners) {
    Rect r(0, 0, 10, 10);
    // Takes the larger of the left and top edges and the smaller of the right and bottom ones,
    // with no clean-up: max(0, 20) = 20 and min(10, 30) = 10 give inverted corners, which count as
    // empty.
    r.intersect(Rect(20, 20, 30, 30));
    EXPECT_TRUE(r.equals(Rect(20, 20, 10, 10)));
    EXPECT_TRUE(r.isEmpty());

    Rect s(3, 4, 50, 60);
    // An empty argument is a separate case: the result collapses to the rectangle's own top left
    // corner, (3, 4), and does not take over the argument's 9.
    s.intersect(Rect(9, 9, 9, 20)); // empty
    EXPECT_TRUE(s.equals(Rect(3, 4, 3, 4)));

    EXPECT_TRUE(Rect(0, 0, 10, 10).intersects(Rect(9, 9, 20, 20)));
    // They share only the edge at x = 10, which belongs to the second rectangle but not to the
    // first.
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 20, 20)));
    // Two empty rectangles with different corners are not equal.
    EXPECT_FALSE(Rect(1, 1, 1, 1).equals(Rect(2, 2, 2, 2)));
}

TEST(Rect, UnionIgnoresEmptyRectangles) {
    // Inverted corners make it empty, so the union is simply the other rectangle and 40 and 30 do
    // not stretch it. The zero-width rectangle below is ignored likewise, despite its height of
    // 100.
    Rect empty(40, 40, 30, 30);
    empty.setUnion(Rect(5, 5, 6, 6));
    EXPECT_EQ(empty, Rect(5, 5, 6, 6));
    Rect r(5, 5, 6, 6);
    r.setUnion(Rect(0, 0, 0, 100));
    EXPECT_EQ(r, Rect(5, 5, 6, 6));
    r.setUnion(Rect(1, 7, 2, 9));
    EXPECT_EQ(r, Rect(1, 5, 6, 9));
}

TEST(Rect, OffsetAndText) {
    Rect r(1, 2, 3, 4);
    r.offset(Point(10, -2));
    EXPECT_EQ(r, Rect(11, 0, 13, 2));
    EXPECT_EQ(Rect(-1, 2, 30, 4).toString(), "-1, 2, 30, 4");
}

TEST(Cubic, CoefficientOrder) {
    // The constructor takes the highest power first, the reverse of the numbering of the fields.
    Cubic c(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(c.c3, 1.0);
    EXPECT_EQ(c.c2, 2.0);
    EXPECT_EQ(c.c1, 3.0);
    EXPECT_EQ(c.c0, 4.0);
    Cubic zero;
    EXPECT_EQ(valueAt(zero, 17), 0.0);
}

TEST(Cubic, HermiteMeetsPointsAndSlopes) {
    Cubic c;
    // Arguments are x, y and slope of the start, then the same of the end.
    c.calculateCoefficients(1, 2, 0.5f, 4, -1, 2);
    EXPECT_NEAR(valueAt(c, 1), 2, 1e-9);
    EXPECT_NEAR(slopeAt(c, 1), 0.5, 1e-9);
    EXPECT_NEAR(valueAt(c, 4), -1, 1e-9);
    EXPECT_NEAR(slopeAt(c, 4), 2, 1e-9);
}

TEST(Cubic, ScreenSlopesAreNegated) {
    // Screen y grows downwards, so a slope of 1 given as rising becomes -1 in the stored
    // polynomial.
    Cubic c(Point(0, 0), 1, Point(10, 0), 1);
    EXPECT_NEAR(slopeAt(c, 0), -1, 1e-9); // leaves (0, 0) rising on the screen
    EXPECT_NEAR(slopeAt(c, 10), -1, 1e-9);
    EXPECT_NEAR(valueAt(c, 10), 0, 1e-9);
}

// Collinear points: the inner control values are y1 + d0 dy / (d0 + dy) = 30 and
// y2 - dy d3 / (dy + d3) = 30, so the segment is the Bezier 20, 30, 30, 40 over t = (x - 10) / 10:
// monotone, through both ends and the midpoint of the line, and point-symmetric about it.
TEST(Cubic, FourCollinearPointsGiveAMonotoneSegmentThroughTheMidpoint) {
    Cubic c(Point(0, 0), Point(10, 20), Point(20, 40), Point(30, 60));
    EXPECT_NEAR(valueAt(c, 10), 20, 1e-9);
    EXPECT_NEAR(valueAt(c, 15), 30, 1e-9);
    EXPECT_NEAR(valueAt(c, 20), 40, 1e-9);
    // The Bezier 20, 30, 30, 40 written out as 20 + 30t - 30t² + 20t³ at t = 0.25.
    EXPECT_NEAR(valueAt(c, 12.5), 20 + 30 * 0.25 - 30 * 0.0625 + 20 * 0.015625, 1e-9);
    for (double x = 10; x < 20; x += 0.5) {
        EXPECT_LT(valueAt(c, x), valueAt(c, x + 0.5));
        // 30 - x mirrors x about the midpoint at 15.
        EXPECT_NEAR(valueAt(c, x) - 30, 30 - valueAt(c, 30 - x), 1e-9);
    }
}

TEST(Cubic, FourPointSegmentIsFlatAtAPeakAndMeetsItsEnds) {
    // The segment runs between the two middle points; the outer ones only shape the slopes. At
    // (10, 30) both neighbours are lower, so the slope there must be 0.
    Cubic c(Point(0, 0), Point(10, 30), Point(20, 10), Point(30, 0));
    EXPECT_NEAR(valueAt(c, 10), 30, 1e-9);
    EXPECT_NEAR(valueAt(c, 20), 10, 1e-9);
    EXPECT_NEAR(slopeAt(c, 10), 0, 1e-9);
    // Never overshoots between the two points.
    for (double x = 10; x <= 20; x += 0.5) {
        EXPECT_LE(valueAt(c, x), 30 + 1e-9);
        EXPECT_GE(valueAt(c, x), 10 - 1e-9);
    }
}

TEST(Color, Constructors) {
    EXPECT_EQ(Color(128), Color(128, 128, 128, 255));
    EXPECT_EQ(Color(), Color(0, 0, 0, 0));
}

TEST(Color, BlendAndDiluteUseTheMultiplyTable) {
    const Color a(200, 100, 50, 255);
    const Color b(0, 255, 10, 0);
    EXPECT_EQ(a.blend(b, 0), a);
    EXPECT_EQ(a.blend(b, 255), b);
    // mul[200][127] + mul[0][128], mul[100][127] + mul[255][128], ...
    EXPECT_EQ(a.blend(b, 128), Color(99, 177, 29, 127));
    // Scales alpha alone and leaves the colour channels as they are, so colours are not
    // premultiplied here.
    EXPECT_EQ(a.dilute(128), Color(200, 100, 50, 128));
    EXPECT_EQ(a.dilute(0).a, 0);
}

TEST(BlendTables, Multiply) {
    EXPECT_EQ(cMultiplyTable[255][77], 77);
    EXPECT_EQ(cMultiplyTable[77][0], 0);
    EXPECT_EQ(cMultiplyTable[128][255], 128);
    // The product over 255, rounded down: 20000 / 255 gives 78.
    EXPECT_EQ(cMultiplyTable[100][200], 100 * 200 / 255);
}

TEST(BlendTables, Divide) {
    EXPECT_EQ(cDivideTable[128][255], 128);
    // The quotient a x 255 / b is 510 here and is capped at 255. The next one, 127.5, is rounded
    // down.
    EXPECT_EQ(cDivideTable[200][100], 255);
    EXPECT_EQ(cDivideTable[50][100], 127);
    // Steps of 17 run from 0 to exactly 255, so both ends are covered. Division by zero is defined
    // as 0.
    for (int a = 0; a < 256; a += 17)
        EXPECT_EQ(cDivideTable[a][0], 0);
}

TEST(BlendTables, InterpolateCellsSumTo255) {
    const unsigned char* origin = cInterpolateTable[0];
    EXPECT_EQ(std::vector<int>(origin, origin + 4), std::vector<int>({255, 0, 0, 0}));
    // A cell holds four weights, and its index is 32 times the first fraction plus the second,
    // both in steps of 1/32. Halfway splits 255 into 128 and 127, the odd unit staying with the
    // first weight.
    const unsigned char* half = cInterpolateTable[16 * 32 + 0];
    EXPECT_EQ(std::vector<int>(half, half + 4), std::vector<int>({128, 127, 0, 0}));
    const unsigned char* halfY = cInterpolateTable[0 * 32 + 16];
    EXPECT_EQ(std::vector<int>(halfY, halfY + 4), std::vector<int>({128, 0, 127, 0}));
    for (int cell = 0; cell < 32 * 32; ++cell) {
        const unsigned char* w = cInterpolateTable[cell];
        // A sum other than 255 would make a plain area brighter or darker when interpolated.
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 255) << cell;
    }
}

} // namespace
