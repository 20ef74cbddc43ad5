#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skins {

// A colour in 0..1 per channel, straight alpha.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

Colour rgb(int r, int g, int b, float a = 1.0f);
Colour mix(const Colour& from, const Colour& to, float t); // t = 0 from, 1 to
Colour withAlpha(const Colour& c, float a);

// A shape as a signed distance: negative inside, positive outside, in pixels (roughly).
using Shape = std::function<float(float x, float y)>;
// The colour of a fill at a point (gradients); a plain colour is a paint that ignores the point.
using Paint = std::function<Colour(float x, float y)>;

// Pixel coordinates are continuous: pixel (i, j) covers [i, i + 1) x [j, j + 1), its centre at
// (i + 0.5, j + 0.5).
struct Box {
    float left, top, right, bottom;
};

Shape disc(float cx, float cy, float radius);
Shape ring(float cx, float cy, float inner, float outer);
Shape roundedRect(const Box& box, float radius);
// A stroke of width about the segment from (x0, y0) to (x1, y1), round ends.
Shape capsule(float x0, float y0, float x1, float y1, float width);
Shape triangle(float x0, float y0, float x1, float y1, float x2, float y2);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
// The outline of a shape, width wide, centred on its edge.
Shape outline(Shape a, float width);

Paint solid(const Colour& c);
// From `from` at (x0, y0) to `to` at (x1, y1), clamped beyond.
Paint linear(float x0, float y0, const Colour& from, float x1, float y1, const Colour& to);
// From `inner` at the centre to `outer` at the radius, clamped beyond.
Paint radial(float cx, float cy, float radius, const Colour& inner, const Colour& outer);

// The text faces of the skins: DejaVu Sans and DejaVu Sans Bold through fontconfig.
enum class Face { Regular, Bold };
enum class Align { Left, Centre, Right };

// Float RGBA pixels, kept premultiplied, composited "over"; shapes are 4 x 4 supersampled.
class SkinCanvas {
public:
    SkinCanvas(int width, int height);

    int width() const { return w; }
    int height() const { return h; }

    // Paints the shape over what is there, within the box (clipped to the canvas).
    void fill(const Box& area, const Shape& shape, const Paint& paint, float opacity = 1.0f);
    void fill(const Box& area, const Shape& shape, const Colour& colour) {
        fill(area, shape, solid(colour));
    }
    // A soft fill: full colour inside, fading out over `spread` pixels beyond the edge (shadows
    // and glows, drawn only on opaque art).
    void glow(const Box& area, const Shape& shape, const Colour& colour, float spread);
    // Text with its baseline at y; x is the left edge, the centre or the right edge. Returns the
    // width in pixels. Throws std::runtime_error when the face cannot be found.
    float text(float x, float y, const std::string& utf8, Face face, float pixelSize,
               const Colour& colour, Align align = Align::Left);
    static float measure(const std::string& utf8, Face face, float pixelSize);

    // Makes every pixel of the rectangle transparent.
    void clear(const Box& area);
    // A copy of a part of this canvas.
    SkinCanvas crop(int left, int top, int width, int height) const;

    Colour at(int x, int y) const; // straight alpha
    // 8-bit straight RGBA, rows top down, rounded to nearest.
    std::vector<unsigned char> rgba() const;
    std::vector<unsigned char> rgb() const; // colours over black, alpha dropped
    bool opaque() const;                    // every pixel of alpha 255 once rounded

private:
    struct Premultiplied {
        float r = 0, g = 0, b = 0, a = 0;
    };
    void blend(int x, int y, const Colour& c, float coverage);
    // Calls visit(x, y) for every pixel of the area that lies on the canvas.
    template <typename Visit> void forPixels(const Box& area, Visit visit);
    int w, h;
    std::vector<Premultiplied> pixels;
};

} // namespace skins
