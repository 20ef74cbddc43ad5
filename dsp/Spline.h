#pragma once

#include "dsp/FunctionTable.h"

// A cubic Bezier curve through four control points, read as y(x), continued beyond its ends by
// the straight lines through its first and last pair of control points.
class Spline : public FunctionTableFunction {
public:
    // The straight line through two points, in both directions (coordinate 0 = x, 1 = y).
    class Extrapolator {
    public:
        Extrapolator() = default;
        Extrapolator(double x1, double y1, double x2, double y2);
        void initialize(double x1, double y1, double x2, double y2);
        double transform(double value, int from) const;

    private:
        bool mValid[2] = {false, false};
        double mSlope[2] = {0.0, 0.0};
        double mIntercept[2] = {0.0, 0.0};
        double mConstant[2] = {0.0, 0.0};
    };

    Spline(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
           double tolerance);
    void initialize(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3, double tolerance);

    double operator()(double x) const override;
    double getInverse(double y) const;
    double getX(double t) const;
    double getY(double t) const;
    double getCoordinate(double t, int coordinate) const;
    double transform(double value, int from, int to) const;

    // Bisection halves the parameter interval each step; past this many steps it is narrower than
    // a double can resolve, so a tolerance of 0 or NaN still ends the search.
    static constexpr int cMaxBisectionSteps = 100;

private:
    struct Pair {
        double c[2];
    };
    Pair mA{}, mB{}, mC{}, mD{};
    Pair mPoints[4]{};
    double mTolerance = 0.0;
    Extrapolator mExtrapolators[2];
};
