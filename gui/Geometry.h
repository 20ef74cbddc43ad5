#pragma once

#include <string>

namespace gui {

// Integer pixels; x grows to the right, y downward.
struct Point {
    int x = 0;
    int y = 0;

    Point() = default;
    Point(int x, int y) : x(x), y(y) {}
    explicit Point(int v) : x(v), y(v) {}

    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    Point operator+(const Point& other) const { return Point(x + other.x, y + other.y); }
    Point operator-(const Point& other) const { return Point(x - other.x, y - other.y); }
    Point operator-() const { return Point(-x, -y); }
    Point& operator+=(const Point& other) {
        x += other.x;
        y += other.y;
        return *this;
    }
};

// Half-open: contains (x, y) when left <= x < right and top <= y < bottom. Empty rectangles may
// keep any corners; intersections produce such rectangles.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Rect() = default;
    Rect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    Rect(const Point& topLeft, int width, int height)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + width), bottom(topLeft.y + height) {}
    Rect(const Point& topLeft, const Point& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}
    Rect(int width, int height) : right(width), bottom(height) {}
    explicit Rect(int size) : right(size), bottom(size) {}

    bool equals(const Rect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator==(const Rect& other) const { return equals(other); }

    int getWidth() const { return right - left; }
    int getHeight() const { return bottom - top; }
    Point getTopLeft() const { return Point(left, top); }

    void offset(const Point& by);
    bool isEmpty() const { return getWidth() < 1 || getHeight() < 1; }
    bool contains(const Point& p) const {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    void intersect(const Rect& other);
    bool intersects(const Rect& other) const;
    void setUnion(const Rect& other);
    std::string toString() const;
};

// Copies that the drawing code composes in one expression.
inline Rect offsetRect(Rect r, const Point& by) {
    r.offset(by);
    return r;
}
inline Rect intersection(Rect a, const Rect& b) {
    a.intersect(b);
    return a;
}

// y(x) = c0 + c1 x + c2 x^2 + c3 x^3, in a coordinate system of the curve's own.
class Cubic {
public:
    double c0 = 0;
    double c1 = 0;
    double c2 = 0;
    double c3 = 0;

    Cubic() = default;
    Cubic(float a, float b, float c, float d) { initialize(a, b, c, d); }
    Cubic(float x1, float y1, float s1, float x2, float y2, float s2) {
        initialize(x1, y1, s1, x2, y2, s2);
    }
    Cubic(const Point& p1, float s1, const Point& p2, float s2) { initialize(p1, s1, p2, s2); }
    Cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3) {
        initialize(p0, p1, p2, p3);
    }

    void initialize(float a, float b, float c, float d);
    // Slopes in the upward sense of a graph: a positive slope rises on the screen.
    void initialize(float x1, float y1, float s1, float x2, float y2, float s2);
    void initialize(const Point& p1, float s1, const Point& p2, float s2);
    // The segment p1..p2 of a smooth curve through a point sequence, shaped by p0 and p3.
    void initialize(const Point& p0, const Point& p1, const Point& p2, const Point& p3);

    // The Hermite cubic through (x1, y1) with slope s1 and (x2, y2) with slope s2; x1 != x2.
    void calculateCoefficients(float x1, float y1, float s1, float x2, float y2, float s2);
};

// Modifier bits delivered with every mouse event.
using ShiftState = int;
constexpr ShiftState cShiftKey = 1;
constexpr ShiftState cOptionKey = 2;
constexpr ShiftState cCommandKey = 4;
constexpr ShiftState cDoubleClick = 64;
constexpr ShiftState cControlKey = 128;

// The primary button is the only one the platform root delivers; it takes the mouse capture.
enum MouseButton : int { cPrimaryButton = 0, cSecondaryButton = 1 };

// How a curve is laid on the screen: along x (y as a function of x), or with the axes swapped.
enum Orientation : int { cAlongX = 0, cAlongY = 1 };

} // namespace gui
