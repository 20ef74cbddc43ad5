// The schematic filter curve at the product's display size: its points, segments and rectangles
// per response and slope, and what each property change rebuilds.

#include "editor/FilterCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the geometry of the filter curve as numbers, without drawing. Each test builds a curve,
// sets its properties and reads back points, cubic segments and rectangles. Points and cubics are
// measured from the peak's x, so a frequency change leaves them alone; segment rectangles and the
// peak position are in display pixels. Screen y grows downward.
constexpr int W = 229;
constexpr int H = 107;

FilterCurve* productCurve() {
    // The level is 107 * 0.6 = 64.2, cut to 64, and the shelf 229 * 0.2 = 45.8, cut to 45.
    return new FilterCurve(W, H, 0.6f, 0.2f, 1.0f);
}

// The curve's screen derivative dy/dx of a segment at curve x.
double derivative(const gui::Cubic& c, double x) {
    // The derivative 3 c3 x^2 + 2 c2 x + c1 with x factored out.
    return (3 * c.c3 * x + 2 * c.c2) * x + c.c1;
}

double valueAt(const gui::Cubic& c, double x) {
    return ((c.c3 * x + c.c2) * x + c.c1) * x + c.c0;
}

TEST(FilterCurve, TheProductSizeGivesLevelShelfDepthAndTransitions) {
    std::unique_ptr<FilterCurve> curve(productCurve());
    EXPECT_EQ(64, curve->getLevel());
    EXPECT_EQ(45, curve->getShelf());
    const int transitions[] = {229, 114, 75, 45};
    for (int slope = 0; slope < 4; ++slope) {
        curve->slope = slope;
        EXPECT_EQ(transitions[slope], curve->getTransition()) << "slope " << slope;
        // The foot lies at y 117, below the height of 107, so the curve leaves the display before
        // it ends.
        EXPECT_EQ(gui::Point(transitions[slope], 117), curve->getPoint(3)) << "slope " << slope;
    }
    EXPECT_FLOAT_EQ(0.4f, curve->getEdgeSlope()); // slope 3: k = 0.2
    EXPECT_FLOAT_EQ(10.0f, curve->getPeakSlope());
}

// Response 1 is response 0 mirrored at x 0, with points and segments in reverse order. The empty
// fourth point of response 2 is a filler and isn't compared.
struct ResponseCase {
    int response;
    gui::Point points[4]; // for slope 1 and peak 0.5 (the peak point at y 32)
    float slopes[3][2];   // the upward slopes at each segment's ends, E = 1, Q = 4, p = 0.5
    int segments;
};

class FilterCurveResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(FilterCurveResponseTest, PointsAndSegmentsFollowTheResponse) {
    const ResponseCase& c = GetParam();
    std::unique_ptr<FilterCurve> curve(productCurve());
    curve->slope = 1;
    curve->peak = 0.5f;
    // 229 * 0.5 = 114.5, cut to 114, which is the offset added to the points in the rectangles
    // below.
    curve->frequency = 0.5f;
    curve->response = c.response;
    ASSERT_EQ(c.segments, curve->getSegmentCount());
    for (int i = 0; i < 4; ++i) {
        if (c.segments == 2 && i == 3)
            break; // a band-pass curve keeps the point it had
        EXPECT_EQ(c.points[i], curve->getPoint(i)) << "point " << i;
    }
    for (int i = 0; i < c.segments; ++i) {
        const gui::Cubic& s = curve->getSegment(i);
        const gui::Point a = curve->getPoint(i), b = curve->getPoint(i + 1);
        EXPECT_NEAR(a.y, valueAt(s, a.x), 1e-3) << "segment " << i;
        EXPECT_NEAR(b.y, valueAt(s, b.x), 1e-3) << "segment " << i;
        // The table holds upward slopes while y grows downward, hence the minus. The slopes on
        // both sides of the peak differ, 1.25 against -2 for the low-pass, so the curve has a
        // corner there.
        EXPECT_NEAR(-c.slopes[i][0], derivative(s, a.x), 1e-4) << "segment " << i;
        EXPECT_NEAR(-c.slopes[i][1], derivative(s, b.x), 1e-4) << "segment " << i;
        EXPECT_EQ(gui::Rect(114 + a.x, 0, 114 + b.x, H), curve->getSegmentRect(i)) << i;
    }
    EXPECT_EQ(gui::Point(114, 32), curve->getPeakPosition());
}

INSTANTIATE_TEST_SUITE_P(
    Responses, FilterCurveResponseTest,
    ::testing::Values(
        ResponseCase{
            0, {{-535, 64}, {-45, 64}, {0, 32}, {114, 117}}, {{0, 0}, {0, 1.25f}, {-2, 1}}, 3},
        ResponseCase{
            1, {{-114, 117}, {0, 32}, {45, 64}, {535, 64}}, {{-1, 2}, {-1.25f, 0}, {0, 0}}, 3},
        ResponseCase{2, {{-114, 117}, {0, 32}, {114, 117}, {}}, {{-1, 1.25f}, {-1.25f, 1}}, 2}));

TEST(FilterCurve, APeakChangeMovesThePeakAndItsTwoSegmentsOnly) {
    std::unique_ptr<FilterCurve> curve(productCurve());
    curve->frequency = 0.25f;
    // Copies, not references, so they keep the state from before the peak changes.
    const gui::Cubic flat = curve->getSegment(0);
    const gui::Rect rect = curve->getSegmentRect(2);
    curve->peak = 0.0f;
    EXPECT_EQ(gui::Point(0, 64), curve->getPoint(2));
    EXPECT_EQ(gui::Point(57, 64), curve->getPeakPosition());
    curve->peak = 1.0f;
    EXPECT_EQ(gui::Point(57, 0), curve->getPeakPosition());
    // Compared exactly: a segment the peak doesn't touch must keep its very coefficients.
    EXPECT_EQ(flat.c0, curve->getSegment(0).c0);
    EXPECT_EQ(rect, curve->getSegmentRect(2));
}

TEST(FilterCurve, AFrequencyChangeMovesTheRectanglesOnly) {
    std::unique_ptr<FilterCurve> curve(productCurve());
    curve->peak = 0.5f;
    const gui::Cubic rise = curve->getSegment(1);
    curve->frequency = 1.0f;
    // The rise spans the shelf of 45 pixels and ends at the peak, which frequency 1 puts at x 229.
    EXPECT_EQ(gui::Rect(229 - 45, 0, 229, H), curve->getSegmentRect(1));
    EXPECT_EQ(rise.c1, curve->getSegment(1).c1);
    EXPECT_EQ(gui::Point(229, 32), curve->getPeakPosition());
}

TEST(FilterCurve, BandPassDrawsTwoSegmentsAndLowPassRestoresThree) {
    std::unique_ptr<FilterCurve> curve(productCurve());
    curve->frequency = 0.5f;
    curve->response = 2;
    // Points 2 and 3 are now the band-pass foot and the old low-pass foot, both at 229, so the
    // rectangle has no width.
    EXPECT_EQ(2, curve->getSegmentCount());
    // The third rectangle is built from the low-pass point that stayed.
    EXPECT_EQ(gui::Rect(114 + 229, 0, 114 + 229, H), curve->getSegmentRect(2));
    curve->response = 0;
    EXPECT_EQ(3, curve->getSegmentCount());
    EXPECT_EQ(gui::Rect(114, 0, 114 + 229, H), curve->getSegmentRect(2));
}

TEST(FilterCurve, ASizeTooSmallForACurveGivesNoNaN) {
    // At size 4 the shelf is 4 * 0.2 = 0.8, which cuts to 0, so two points of a segment can share
    // one x and a fit must not divide by their distance.
    for (int size : {0, 1, 4}) {
        std::unique_ptr<FilterCurve> curve(new FilterCurve(size, size, 0.6f, 0.2f, 1.0f));
        for (int response = 0; response < 3; ++response) {
            curve->response = response;
            for (int slope = 0; slope < 4; ++slope) {
                curve->slope = slope;
                // The count is read again for each response, so the band-pass is checked for its
                // two segments alone.
                for (int i = 0; i < curve->getSegmentCount(); ++i) {
                    const gui::Cubic& s = curve->getSegment(i);
                    EXPECT_TRUE(std::isfinite(s.c0) && std::isfinite(s.c1) && std::isfinite(s.c2) &&
                                std::isfinite(s.c3))
                        << size << " " << response << " " << slope << " " << i;
                }
            }
        }
    }
}

} // namespace
