/*
 * Evaluates a cubic Bezier curve, given by four control points, as a function from x to y or from
 * y to x. initialize turns the points into polynomial coefficients for each coordinate and
 * prepares a straight line for each end. transform serves both directions: inside the end points
 * it searches for the parameter t that yields the given coordinate and returns the other one
 * there, and outside them it follows the line.
 */
#include "dsp/Spline.h"

#include <cmath>

#include "foundation/Helpers.h"

namespace {
constexpr float cEpsilon = 1.1920929e-7f;
constexpr double cDoubleEpsilon = 2.220446049250313e-16;
} // namespace

Spline::Extrapolator::Extrapolator(double x1, double y1, double x2, double y2) {
    initialize(x1, y1, x2, y2);
}

// Prepares both directions of the line at once: index 0 maps x to y, index 1 maps y to x. Points
// (1, 1) and (3, 5) give slope 2 and intercept -1 from x, so 4 maps to 7.
void Spline::Extrapolator::initialize(double x1, double y1, double x2, double y2) {
    const double p1[2] = {x1, y1};
    const double p2[2] = {x2, y2};
    for (int from = 0; from < 2; ++from) {
        int to = 1 - from;
        mValid[from] = std::fabs(float(p1[from]) - float(p2[from])) > cEpsilon;
        // Used when the two points coincide in the input coordinate and no slope exists. It comes
        // from the first point, so callers pass the curve's end point first.
        mConstant[from] = p1[to];
        if (mValid[from]) {
            mSlope[from] = (p2[to] - p1[to]) / (p2[from] - p1[from]);
            mIntercept[from] = p1[to] - mSlope[from] * p1[from];
        } else {
            mSlope[from] = 0.0;
            mIntercept[from] = 0.0;
        }
    }
}

double Spline::Extrapolator::transform(double value, int from) const {
    return mValid[from] ? mSlope[from] * value + mIntercept[from] : mConstant[from];
}

Spline::Spline(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
               double y3, double tolerance) {
    initialize(x0, y0, x1, y1, x2, y2, x3, y3, tolerance);
}

void Spline::initialize(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                        double y3, double tolerance) {
    mPoints[0] = {{x0, y0}};
    mPoints[1] = {{x1, y1}};
    mPoints[2] = {{x2, y2}};
    mPoints[3] = {{x3, y3}};
    mTolerance = tolerance;
    // Coordinates 0, 0, 1, 1 give D = 0, C = 0, B = 3 and A = -2, that is 3t² - 2t³, which is 0.5
    // at t = 0.5.
    for (int k = 0; k < 2; ++k) {
        mD.c[k] = mPoints[0].c[k];
        mC.c[k] = 3.0 * (mPoints[1].c[k] - mPoints[0].c[k]);
        mB.c[k] = 3.0 * (mPoints[2].c[k] - mPoints[1].c[k]) - mC.c[k];
        mA.c[k] = mPoints[3].c[k] - mPoints[0].c[k] - mC.c[k] - mB.c[k];
    }
    mExtrapolators[0].initialize(x0, y0, x1, y1);
    // The end point leads and its inner neighbour follows, the reverse of the order along the
    // curve.
    mExtrapolators[1].initialize(x3, y3, x2, y2);
}

double Spline::operator()(double x) const {
    return transform(x, 0, 1);
}
double Spline::getInverse(double y) const {
    return transform(y, 1, 0);
}
double Spline::getX(double t) const {
    return getCoordinate(t, 0);
}
double Spline::getY(double t) const {
    return getCoordinate(t, 1);
}

double Spline::getCoordinate(double t, int coordinate) const {
    return ((mA.c[coordinate] * t + mB.c[coordinate]) * t + mC.c[coordinate]) * t +
           mD.c[coordinate];
}

double Spline::transform(double value, int from, int to) const {
    const double first = mPoints[0].c[from];
    const double last = mPoints[3].c[from];
    const bool backwards = last < first;
    const double lo = backwards ? last : first;
    const double hi = backwards ? first : last;
    // With first = 5 and last = 1, a value of 0 lies below the range at the last point, so the
    // second extrapolator takes it.
    const Extrapolator& below = mExtrapolators[backwards ? 1 : 0];
    const Extrapolator& above = mExtrapolators[backwards ? 0 : 1];
    if (value < lo)
        return below.transform(value, from);
    if (value > hi)
        return above.transform(value, from);

    // Multiplying each comparison by the direction lets a falling coordinate use the same tests as
    // a rising one.
    const int direction = first < last ? 1 : -1;
    double t;
    if (compareDouble(value, first, cDoubleEpsilon) * direction <= 0) {
        t = 0.0;
    } else if (compareDouble(value, last, cDoubleEpsilon) * direction >= 0) {
        t = 1.0;
    } else {
        double tLo = 0.0, tHi = 1.0;
        t = 0.5;
        for (int step = 0; step < cMaxBisectionSteps; ++step) {
            // The tolerance applies to the result, not to t: the search ends once both ends of the
            // interval give nearly the same output. The step limit bounds it otherwise.
            if (compareDouble(getCoordinate(tLo, to), getCoordinate(tHi, to), mTolerance) == 0)
                break;
            // On a coordinate equal to 3t, a value of 0.75 meets 1.5 at t = 0.5, so tHi becomes
            // 0.5; the next t, 0.25, hits it exactly.
            int c = compareDouble(value, getCoordinate(t, from), 0.0) * direction;
            if (c > 0)
                tLo = t;
            else if (c < 0)
                tHi = t;
            else
                break;
            t = (tLo + tHi) / 2.0;
        }
    }
    return getCoordinate(t, to);
}
