/*
 * Keeps a control the size of the bitmap it owns: a change reported by the bitmap adjusts the
 * bounds and requests a repaint.
 */
#include "gui/Image.h"

#include <memory>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/UserInterface.h"

namespace gui {

Image::Image(UserInterface* userInterface)
    : Control(userInterface), bitmap(userInterface->createBitmap()) {
    bitmap->onChange = makeHandler(this, &Image::bitmapChange);
}

// Unbound first: a bitmap reports its release as a change.
Image::~Image() {
    bitmap->onChange = nullptr;
    delete bitmap;
}

void Image::bitmapChange(void*) {
    std::unique_ptr<Update> bracket(beginUpdate());
    const Rect r(getPosition(), bitmap->getWidth(), bitmap->getHeight());
    if (!r.equals(bounds))
        bounds = r;
    // Requested even when the size is unchanged, since the pixels may differ.
    invalidate();
}

void Image::paint(const Canvas& canvas) {
    canvas.drawBitmap(bitmap, Point(0, 0), 255);
}

} // namespace gui
