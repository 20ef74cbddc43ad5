/*
 * Checks a cubic Spline of four control points as a function y(x): inside the curve, along its end
 * lines outside it, through its inverse and sampled into a FunctionTable. Expected values are
 * worked by hand from the control points, found by a dense scan of the curve parameter, or taken
 * from a curve with a much tighter tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/FunctionTable.h"
#include "dsp/Spline.h"

namespace {

// The envelope-style curve: flat start, steep middle, flat end.
Spline envelopeCurve(double tolerance = 0.0001) {
    return Spline(0, 0, 0.2, 0, 0.4, 0.75, 1, 1, tolerance);
}

// y at x by dense search over the curve parameter, independent of the bisection.
double denseY(const Spline& s, double x) {
    double bestT = 0, bestError = 1e300;
    for (int i = 0; i <= 200000; ++i) {
        double t = i / 200000.0;
        double e = std::fabs(s.getX(t) - x);
        // Steps of 5e-6 in t keep the scan's own error well under the 2e-4 its callers allow.
        if (e < bestError) {
            bestError = e;
            bestT = t;
        }
    }
    return s.getY(bestT);
}

TEST(Spline, PolynomialFormMatchesTheControlPoints) {
    Spline s = envelopeCurve();
    EXPECT_DOUBLE_EQ(0.0, s.getX(0));
    EXPECT_DOUBLE_EQ(1.0, s.getX(1));
    EXPECT_DOUBLE_EQ(1.0, s.getY(1));
    // At t = 0.5 the cubic weights are 1, 3, 3 and 1 over 8: x = 2.8 / 8 = 0.35 and y = 3.25 / 8 =
    // 0.40625.
    EXPECT_DOUBLE_EQ((0 + 3 * 0.2 + 3 * 0.4 + 1) / 8, s.getX(0.5));
    EXPECT_DOUBLE_EQ((0 + 3 * 0 + 3 * 0.75 + 1) / 8, s.getCoordinate(0.5, 1));
}

TEST(Spline, ValuesInsideAndBeyondTheEnds) {
    Spline s = envelopeCurve();
    EXPECT_EQ(0.0, s(0.0));
    EXPECT_EQ(1.0, s(1.0));
    // Past P3 the line from P2 goes on with slope 0.25 / 0.6, giving about 1.417.
    EXPECT_NEAR(1 + (2 - 1) * (1 - 0.75) / (1 - 0.4), s(2.0), 1e-12);
    EXPECT_NEAR(0.0, s(-1.0), 1e-12) << "the line through P0 and P1 is flat";
    for (double x = 0.05; x < 1.0; x += 0.1)
        EXPECT_NEAR(denseY(s, x), s(x), 2e-4) << x;
}

TEST(Spline, VerticalStartReturnsTheFirstYBelowIt) {
    Spline s(0, 0.3, 0, 0.8, 0.5, 1, 1, 1, 0.0001);
    EXPECT_EQ(0.3, s(-0.5));
    EXPECT_EQ(0.3, s(-100.0));
}

TEST(Spline, InverseUndoesTheCurveWithinTheTolerance) {
    Spline s = envelopeCurve();
    // Rounding leaves the tenth x just under 1.0, so it is checked too.
    for (double x = 0.1; x < 1.0; x += 0.1)
        EXPECT_NEAR(x, s.getInverse(s(x)), 1e-3) << x;
    EXPECT_EQ(0.0, s.getInverse(0.0));
    EXPECT_EQ(1.0, s.getInverse(1.0));
}

TEST(Spline, BackwardsCurveUsesItsEndLinesOnTheRightSides) {
    Spline s(1, 0, 0.8, 0.1, 0.2, 0.9, 0, 1, 0.0001); // x runs from 1 down to 0
    EXPECT_EQ(1.0, s(0.0));
    EXPECT_EQ(0.0, s(1.0));
    // Below x = 0 the line through P3 and P2; above x = 1 the line through P0 and P1.
    EXPECT_NEAR(1 + (-1 - 0) * (0.9 - 1) / (0.2 - 0), s(-1.0), 1e-12);
    EXPECT_NEAR(0 + (2 - 1) * (0.1 - 0) / (0.8 - 1), s(2.0), 1e-12);
    EXPECT_NEAR(denseY(s, 0.5), s(0.5), 2e-4);
}

TEST(Spline, SearchEndsEvenWithoutAUsableTolerance) {
    Spline reference = envelopeCurve(1e-12);
    // No error can fall below a negative or NaN bound, so the search must also end without meeting
    // its tolerance.
    for (double tolerance : {0.0, std::numeric_limits<double>::quiet_NaN(), -1.0}) {
        Spline s = envelopeCurve(tolerance);
        for (double x : {0.13, 0.5, 0.77})
            EXPECT_NEAR(reference(x), s(x), 1e-9) << tolerance << " " << x;
    }
}

TEST(Spline, ExtrapolatorBothDirections) {
    Spline::Extrapolator line(1, 2, 3, 6); // y = 2x
    // The second argument names the known axis: 0 takes x and gives y, 1 takes y and gives x.
    EXPECT_DOUBLE_EQ(10.0, line.transform(5, 0));
    EXPECT_DOUBLE_EQ(5.0, line.transform(10, 1));
    Spline::Extrapolator vertical(1, 0, 1, 5);
    EXPECT_EQ(0.0, vertical.transform(7, 0)) << "no slope in x: the first point's y";
    EXPECT_EQ(1.0, vertical.transform(7, 1));
    Spline::Extrapolator nearlyVertical(1, 0, 1 + 1e-9, 5); // equal once rounded to float
    EXPECT_EQ(0.0, nearlyVertical.transform(7, 0));
}

TEST(Spline, SampledIntoATableItReadsBackTheCurve) {
    Spline s = envelopeCurve();
    FunctionTable<float> t;
    t.initialize(4096, s, 0.0f, 1.0f);
    // 0.0625 is exact in binary, so the loop reaches 1.0 itself.
    for (double x = 0.0; x <= 1.0; x += 0.0625)
        EXPECT_NEAR(s(x), t.lookup(float(x)), 1e-4) << x;
}

} // namespace
