/*
 * Does integer rectangle arithmetic in place and builds cubics in power form. Overlap tests go
 * through the copying intersection helper and then isEmpty, so a result with negative size counts
 * as no overlap. The slope-based initializers funnel into calculateCoefficients, while the
 * four-point one derives Bézier control values and expands them into c0 to c3.
 */
#include "gui/Geometry.h"

#include <algorithm>
#include <cstdio>

namespace gui {

void Rect::offset(const Point& by) {
    left += by.x;
    right += by.x;
    top += by.y;
    bottom += by.y;
}

void Rect::intersect(const Rect& other) {
    if (other.isEmpty()) {
        right = left;
        bottom = top;
        return;
    }
    // Disjoint inputs leave the corners crossed: (0, 0, 10, 10) with (20, 0, 30, 10) gives left 20
    // and right 10, a width of -10 that isEmpty reports as empty.
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
}

bool Rect::intersects(const Rect& other) const {
    return !intersection(*this, other).isEmpty();
}

// Empty rectangles never widen a union: dirty-rectangle accumulation relies on it.
void Rect::setUnion(const Rect& other) {
    if (other.isEmpty())
        return;
    // Its own corners must not count while empty: (0, 0, 0, 0) joined with (50, 50, 60, 60) must
    // not stretch back to the origin.
    if (isEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

std::string Rect::toString() const {
    char text[64];
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", left, top, right, bottom);
    return text;
}

void Cubic::initialize(float a, float b, float c, float d) {
    // The arguments run from the highest power down.
    c3 = a;
    c2 = b;
    c1 = c;
    c0 = d;
}

// Screen y grows downward, so the upward slopes are negated.
void Cubic::initialize(float x1, float y1, float s1, float x2, float y2, float s2) {
    calculateCoefficients(x1, y1, -s1, x2, y2, -s2);
}

void Cubic::initialize(const Point& p1, float s1, const Point& p2, float s2) {
    initialize(float(p1.x), float(p1.y), s1, float(p2.x), float(p2.y), s2);
}

void Cubic::calculateCoefficients(float x1f, float y1f, float s1f, float x2f, float y2f,
                                  float s2f) {
    const double x1 = x1f, y1 = y1f, s1 = s1f, x2 = x2f, y2 = y2f, s2 = s2f;
    const double d = x2 - x1;
    const double p = x2 * x2 * x2 - x1 * x1 * x1 - 3 * x1 * x1 * d;
    const double q = x1 * x1 - x2 * x2 + 2 * x1 * d;
    const double r = (y2 - y1) - s1 * d;
    const double s = 3 * x2 * x2 - 3 * x1 * x1;
    // For (0, 0) to (1, 1) with both slopes 0: p = 1, q = -1, r = 1, s = 3, hence c2 = 3 and c3 =
    // -2.
    c2 = ((s2 - s1) * p - r * s) / (s * q + 2 * d * p);
    c3 = (q * c2 + r) / p;
    c1 = s1 - 3 * x1 * x1 * c3 - 2 * x1 * c2;
    c0 = y1 - x1 * x1 * x1 * c3 - x1 * x1 * c2 - x1 * c1;
}

// A Bézier segment in y whose inner control values keep the curve monotone between points and
// flat at local extremes, with t running linearly over x.
void Cubic::initialize(const Point& p0, const Point& p1, const Point& p2, const Point& p3) {
    const int w = p2.x - p1.x;
    const int dyInt = p2.y - p1.y;
    const float dy = float(dyInt);

    float b1 = float(p1.y);
    if (w > 0 && ((p0.y < p1.y && p1.y < p2.y) || (p0.y > p1.y && p1.y > p2.y))) {
        // The previous segment's rise, rescaled to this width. The condition gives d0 and dy the
        // same sign, so their sum cannot be zero and b1 stays between both ends.
        float d0 = float(p1.y - p0.y) * (float(w) / float(std::max(p1.x - p0.x, 1)));
        b1 = float(p1.y) + d0 * dy / (d0 + dy);
    }
    float b2 = float(p2.y);
    if (w > 0 && ((p1.y < p2.y && p2.y < p3.y) || (p1.y > p2.y && p2.y > p3.y))) {
        float d3 = float(p3.y - p2.y) * (float(w) / float(std::max(p3.x - p2.x, 1)));
        b2 = float(p2.y) - dy * d3 / (dy + d3);
    }

    const double y1 = p1.y, y2 = p2.y;
    const double e3 = -y1 + 3.0 * b1 - 3.0 * b2 + y2;
    const double e2 = 3.0 * y1 - 6.0 * b1 + 3.0 * b2;
    const double e1 = 3.0 * b1 - 3.0 * y1;
    const double e0 = y1;
    // t = k * x + m is 0 at p1.x and 1 at p2.x; a width below 1 must not be divided by.
    const double k = w < 1 ? 1.0 : 1.0 / w;
    const double m = -p1.x * k;
    c3 = e3 * k * k * k;
    c2 = 3 * e3 * k * k * m + e2 * k * k;
    c1 = 3 * e3 * k * m * m + 2 * e2 * k * m + e1 * k;
    c0 = e3 * m * m * m + e2 * m * m + e1 * m + e0;
}

} // namespace gui
