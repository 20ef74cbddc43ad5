#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"
#include "foundation/UpdatedObject.h"
#include "gui/Canvas.h"
#include "gui/Color.h"
#include "gui/Geometry.h"

namespace gui {

class BitmapFilerFactory;

// The toolkit's pixel store: an RGBA image with its own drawing primitives. The platform fixes
// how a colour is stored in a pixel (colorToPixel, pixelToColor); the drawing code treats byte 3
// as the alpha and bytes 0 to 2 as three channels blended alike.
class Bitmap : public UpdatedObject, public Canvas::Owner {
public:
    struct Pixel {
        unsigned char bytes[4];
    };

    // True when the image carries transparency of its own; such a bitmap is drawn into with
    // opaque colours only.
    Property<bool> hasAlpha{nullptr, false};
    NotifyEvent onChange;

    Bitmap();
    ~Bitmap() override;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const Rect& getRect() const { return rect; }
    const Pixel* getPixels() const { return pixels; }

    // Frees the pixels and allocates zero-filled ones of the new size; nothing when the size is
    // unchanged. Throws std::bad_alloc (the bitmap is then empty) when the size cannot be held.
    void resize(int newWidth, int newHeight);

    // The bitmap's own canvas, prepared for the whole bitmap (clip = rect, origin (0, 0)).
    Canvas* getCanvas();

    void drawBitmap(Bitmap* source, const Rect& destination, const Point& sourcePoint,
                    int opacity) override;
    void drawLine(const Rect& clip, const Point& p1, const Point& p2, Color color,
                  float width) override;
    void drawSpline(const Cubic& curve, const Rect& area, const Point& curvePoint, Color line,
                    Color above, Color below, float width, Orientation orientation) override;
    void fillRect(const Rect& r, Color color) override;
    Color getPixel(const Point& p) override;
    void setPixel(const Point& p, Color color) override;

    virtual Pixel colorToPixel(Color color) = 0;
    virtual Color pixelToColor(Pixel pixel) = 0;
    // Stores row[0 .. width - 1] converted, without blending or change notification.
    virtual void writeLine(int y, Color* row);

    // Turns a grey image (dark drawing on white) into a mask of the colour.
    void convertGrayscaleToTransparency(Color color);
    // Fills this bitmap, at its present size, with source rotated by angle radians about the
    // centres (bilinear, 10-bit fixed point). Neighbours outside the source count as transparent.
    void copyRotated(Bitmap* source, float angle);

    // The write rule on already converted pixels, without bounds checks: the caller clips.
    void internalSetPixel(int x, int y, Pixel pixel);
    void internalFillRow(int x0, int y, int x1, Pixel pixel);
    void internalFillColumn(int x, int y0, int y1, Pixel pixel);

    // Image readers, in registration order; filled by static initialisers, so kept in a
    // function-local static that exists before the first registration.
    static std::vector<BitmapFilerFactory*>& filerFactories();
    static void registerFilerFactory(BitmapFilerFactory* factory);

    // The contrast the PNG reader folds into its gamma correction; the editor sets it before it
    // loads its skins.
    static float sContrast;
    // Loads through the first registered reader that recognises the data; throws EBitmap
    // "Unknown file format" when none does, leaving the stream where it was.
    void loadFromStream(std::istream& stream);
    void loadFromResource(const std::string& name); // a missing one throws EResource
    void loadFromFile(const std::string& path);

protected:
    void change() override { onChange(this); }
    virtual void deleteBitmapData(Pixel* data);
    virtual Pixel* newBitmapData(); // width * height pixels, zero-filled
    Pixel* getPixelData() { return pixels; }

private:
    Pixel* pixelAt(int x, int y) { return pixels + (std::ptrdiff_t(y) * width + x); }
    void writePixel(Pixel& d, const Pixel& s);

    Rect rect;
    Canvas* canvas;
    Pixel* pixels = nullptr;
    int height = 0;
    int width = 0;
};

} // namespace gui
