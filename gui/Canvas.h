#pragma once

#include "foundation/Property.h"
#include "gui/Color.h"
#include "gui/Geometry.h"

namespace gui {

class Bitmap;
class Text;

// The drawing context through which every control paints: it carries a clip rectangle, an
// opacity and an origin, translates each call from the caller's coordinates into the target's,
// clips it, folds its opacity in, and forwards it to the target.
class Canvas {
public:
    // The drawing target. All coordinates it receives are target coordinates.
    class Owner {
    public:
        virtual void drawBitmap(Bitmap* source, const Rect& destination, const Point& sourcePoint,
                                int opacity) = 0;
        virtual void drawLine(const Rect& clip, const Point& p1, const Point& p2, Color color,
                              float width) = 0;
        virtual void drawSpline(const Cubic& curve, const Rect& area, const Point& curvePoint,
                                Color line, Color above, Color below, float width,
                                Orientation orientation) = 0;
        virtual void fillRect(const Rect& r, Color color) = 0;
        virtual Color getPixel(const Point& p) = 0;
        virtual void setPixel(const Point& p, Color color) = 0;

    protected:
        virtual ~Owner() = default;
    };

    // A snapshot of clip, opacity and origin; destroying it restores them.
    class State {
    public:
        explicit State(Canvas* canvas);
        explicit State(Canvas& canvas) : State(&canvas) {}
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State() { restore(); }
        void restore();

    private:
        Canvas* canvas;
        Rect clip;
        int opacity;
        Point origin;
    };

    // Assigning these notifies nobody.
    Property<Rect> clip; // in the caller's coordinates
    Property<int> opacity{nullptr, 255};
    Property<Point> origin; // where the caller's (0, 0) lies on the target

    explicit Canvas(Owner* owner) : owner(owner) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Owner* getOwner() const { return owner; }
    State* saveState() { return new State(this); } // owned by the caller

    void setPixel(const Point& p, Color color) const;
    Color getPixel(const Point& p) const; // reads regardless of the clip
    void fillRect(const Rect& r, Color color) const;
    void drawLine(const Point& p1, const Point& p2, Color color, float width) const;
    void drawBitmap(Bitmap* bitmap, const Rect& destination, const Point& sourcePoint,
                    int opacity) const;
    void drawBitmap(Bitmap* bitmap, const Point& topLeft, int opacity) const;
    // Three-slice tiling: fixed end caps, the middle of the bitmap repeated along the stretched
    // axis.
    void drawTiledBitmap(Bitmap* bitmap, const Rect& r, int opacity) const;
    void drawText(Text* text, const Point& topLeft, int opacity) const;
    // curvePoint is the point of the curve's own coordinates that lies at area's top-left.
    void drawSpline(const Cubic& curve, const Rect& area, const Point& curvePoint, Color line,
                    Color above, Color below, float width, Orientation orientation) const;
    void drawSpline(const Cubic& curve, const Rect& area, const Point& curvePoint, Color line,
                    float width, Orientation orientation) const;
    // The curve's coordinates equal the caller's; from and to bound it along its own x.
    void drawSpline(const Cubic& curve, int from, int to, Color line, float width,
                    Orientation orientation) const;

private:
    Color scaled(Color color) const;
    int scaled(int alpha) const;
    Owner* owner;
};

} // namespace gui
