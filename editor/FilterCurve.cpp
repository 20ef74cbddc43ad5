/*
 * Models a filter's response as a chain of cubic segments and draws it. The points and segments
 * are kept relative to the cut-off, at x 0, and only the rectangles hold display positions. A
 * change of frequency therefore just moves the rectangles, a change of peak refits the segments,
 * and a change of response or slope rebuilds everything. Drawing and the lookup of a height only
 * read these results.
 */
#include "editor/FilterCurve.h"

#include <algorithm>
#include <cmath>

#include "gui/Canvas.h"

namespace {

constexpr float cShoulderSlope = 2.5f; // the curve's rise into the peak, per unit of peak

// A smaller factor gives a narrower transition and so a steeper curve; an unlisted slope gets the
// widest one.
double slopeFactor(int slope) {
    switch (slope) {
    case 1:
        return 0.5;
    case 2:
        return 0.33;
    case 3:
        return 0.2;
    default:
        return 1.0;
    }
}

// A segment of no width has no curve: its rectangle is empty too, so nothing draws it.
gui::Cubic makeSegment(const gui::Point& p1, float s1, const gui::Point& p2, float s2) {
    if (p1.x == p2.x)
        return gui::Cubic();
    return gui::Cubic(p1, s1, p2, s2);
}

// Halves the alpha and keeps the colour, rounding down: 255 becomes 127.
gui::Color halfAlpha(gui::Color c) {
    c.a = static_cast<unsigned char>(c.a >> 1);
    return c;
}

} // namespace

// level and shelf are fixed here in pixels, while transition is computed again by buildCurve,
// which takes the slope into account.
FilterCurve::FilterCurve(int width, int height, float levelFactor, float shelfFactor,
                         float slopeScale)
    : width(width), height(height), level(static_cast<int>(float(height) * levelFactor)),
      shelf(static_cast<int>(shelfFactor * float(width))), slopeScale(slopeScale),
      transition(static_cast<int>(float(width) * slopeScale)) {
    buildCurve();
}

// The cut-off's x; values beyond 0..1 (which the filters never hold) stay on the display.
int FilterCurve::cutOffX() const {
    const float f = std::clamp(frequency.get(), 0.0f, 1.0f);
    return static_cast<int>(float(width) * f);
}

// A tenth below the display's bottom, so the falling end leaves the view instead of stopping at
// its edge: height 100 gives 110.
int FilterCurve::depth() const {
    return static_cast<int>(1.1 * height);
}

int FilterCurve::peakY() const {
    const float p = std::clamp(peak.get(), 0.0f, 1.0f);
    return static_cast<int>(level * (1.0 - double(p)));
}

void FilterCurve::propertyChange(const AbstractProperty* property) {
    if (property == &frequency)
        buildRects();
    else if (property == &response || property == &slope)
        buildCurve();
    else if (property == &peak)
        buildPeak();
}

void FilterCurve::buildCurve() {
    // With width 200, slopeScale 0.5 and slope 1, k is 0.25, which gives a transition of 50, an
    // edgeSlope of 0.5 and a peakSlope of 8.
    const auto k = static_cast<float>(double(slopeScale) * slopeFactor(slope));
    transition = static_cast<int>(float(width) * k);
    edgeSlope = 2 * k;
    peakSlope = 2 / k;
    const int d = depth();
    // The flat end has to reach the display's border at any cut-off, which holds while the width
    // is at most five times the height.
    const int far = 5 * height;
    const int t = transition;
    // Response 0 is flat to the left of the cut-off and falls to the right, 1 is its mirror image,
    // and the others fall on both sides. The point at the cut-off is left to buildPeak.
    switch (response) {
    case 0:
        points[0] = gui::Point(-far, level);
        points[1] = gui::Point(-shelf, level);
        points[3] = gui::Point(t, d);
        segments[0] = makeSegment(points[0], 0, points[1], 0);
        break;
    case 1:
        points[0] = gui::Point(-t, d);
        points[2] = gui::Point(shelf, level);
        points[3] = gui::Point(far, level);
        segments[2] = makeSegment(points[2], 0, points[3], 0);
        break;
    default:
        points[0] = gui::Point(-t, d);
        points[2] = gui::Point(t, d);
        break;
    }
    // buildPeak joins the points set above, and buildRects needs the x of the point it adds, so
    // the order matters.
    buildPeak();
    buildRects();
}

void FilterCurve::buildPeak() {
    const float p = std::clamp(peak.get(), 0.0f, 1.0f);
    const int y = peakY();
    const float rise = cShoulderSlope * p;
    // The slopes at the cut-off scale with the peak. At peak 0 they are all 0 and the segments
    // meet smoothly at level; above that the two sides differ and form a corner.
    switch (response) {
    case 0:
        points[2] = gui::Point(0, y);
        segments[1] = makeSegment(points[1], 0, points[2], rise);
        segments[2] = makeSegment(points[2], -peakSlope * p, points[3], edgeSlope);
        break;
    case 1:
        points[1] = gui::Point(0, y);
        segments[0] = makeSegment(points[0], -edgeSlope, points[1], peakSlope * p);
        segments[1] = makeSegment(points[1], -rise, points[2], 0);
        break;
    default:
        points[1] = gui::Point(0, y);
        segments[0] = makeSegment(points[0], -edgeSlope, points[1], rise);
        segments[1] = makeSegment(points[1], -rise, points[2], edgeSlope);
        break;
    }
}

void FilterCurve::buildRects() {
    // Neighbouring rectangles share an edge. With the cut-off at 100, a segment from -50 to 0
    // covers 50 to 100.
    const int x = cutOffX();
    for (int i = 0; i < 3; ++i)
        rects[i] = gui::Rect(x + points[i].x, 0, x + points[i + 1].x, height);
}

void FilterCurve::draw(const gui::Canvas& canvas, float lineWidth, bool active, gui::Color line,
                       gui::Color fillBelow, gui::Color fillAbove) const {
    // The colours are passed by value, so dimming an inactive curve does not touch the caller's.
    if (!active) {
        line = halfAlpha(line);
        fillBelow = halfAlpha(fillBelow);
        fillAbove = halfAlpha(fillAbove);
    }
    // The point tells the canvas which curve x belongs to the rectangle's left edge, since the
    // segments are relative to the cut-off.
    for (int i = 0; i < getSegmentCount(); ++i)
        canvas.drawSpline(segments[i], rects[i], gui::Point(points[i].x, 0), line, fillAbove,
                          fillBelow, lineWidth, gui::cAlongX);
}

gui::Point FilterCurve::getPeakPosition() const {
    const gui::Point& p = response == 0 ? points[2] : points[1];
    return gui::Point(cutOffX() + p.x, p.y);
}

// Returns false and leaves y unchanged where no segment covers x. The right edge is excluded, so a
// shared edge belongs to the segment on its right and an empty rectangle never matches. The height
// is not clipped to the display.
bool FilterCurve::getCurveY(float x, float& y) const {
    for (int i = 0; i < getSegmentCount(); ++i) {
        if (float(rects[i].left) <= x && x < float(rects[i].right)) {
            // Back to the segment's own coordinates: with the cut-off at 100, x 90 is evaluated at
            // -10.
            const double t = double(x) - cutOffX();
            const gui::Cubic& c = segments[i];
            y = static_cast<float>(((c.c3 * t + c.c2) * t + c.c1) * t + c.c0);
            return true;
        }
    }
    return false;
}
