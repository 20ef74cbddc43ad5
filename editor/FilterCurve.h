#pragma once

#include "foundation/Property.h"
#include "gui/Color.h"
#include "gui/Geometry.h"

namespace gui {
class Canvas;
} // namespace gui

// The schematic response of one filter, three cubic segments through four points: a low-pass
// runs flat at the level line, rises to its peak at the cut-off and falls below the bottom; a
// high-pass is its mirror image; a band-pass rises to the peak and falls on both sides. Points
// are relative to the cut-off horizontally and to the display's top vertically.
class FilterCurve : public PropertyOwner {
public:
    Property<float> frequency{this, 0.0f}; // 0 left edge .. 1 right edge
    Property<float> peak{this, 1.0f};      // 0 none .. 1 top
    Property<int> response{this, 0};       // 0 low-pass, 1 high-pass, 2 band-pass
    Property<int> slope{this, 0};          // 0 .. 3, steeper upward

    FilterCurve(int width, int height, float levelFactor, float shelfFactor, float slopeScale);
    virtual ~FilterCurve() = default;
    FilterCurve(const FilterCurve&) = delete;
    FilterCurve& operator=(const FilterCurve&) = delete;

    void propertyChange(const AbstractProperty* property) override;

    // An inactive curve draws every colour at half its alpha.
    void draw(const gui::Canvas& canvas, float lineWidth, bool active, gui::Color line,
              gui::Color fillBelow, gui::Color fillAbove) const;
    // In display coordinates.
    gui::Point getPeakPosition() const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getLevel() const { return level; }
    int getShelf() const { return shelf; }
    int getTransition() const { return transition; }
    float getEdgeSlope() const { return edgeSlope; }
    float getPeakSlope() const { return peakSlope; }
    int getSegmentCount() const { return response == 2 ? 2 : 3; }
    const gui::Point& getPoint(int i) const { return points[i]; }
    const gui::Cubic& getSegment(int i) const { return segments[i]; }
    const gui::Rect& getSegmentRect(int i) const { return rects[i]; }
    // The curve's y at a display x, from the segment whose rectangle holds it; false where no
    // drawn segment does.
    bool getCurveY(float x, float& y) const;

private:
    void buildCurve();
    void buildPeak();
    void buildRects();
    int cutOffX() const;
    int depth() const;
    int peakY() const;

    int width;
    int height;
    int level;
    int shelf;
    float slopeScale;
    int transition;
    float edgeSlope = 0;
    float peakSlope = 0;
    gui::Point points[4];
    gui::Cubic segments[3];
    gui::Rect rects[3];
};
