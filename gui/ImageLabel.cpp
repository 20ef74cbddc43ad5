/*
 * Sizes and paints a text over a tiled bitmap. Changes to the text, the bitmap or a property all
 * lead to updateSize and a repaint inside one update bracket. The text object may be null, so its
 * uses are guarded; the bitmap is used unconditionally.
 */
#include "gui/ImageLabel.h"

#include <algorithm>
#include <memory>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Text.h"
#include "gui/UserInterface.h"

namespace gui {

ImageLabel::ImageLabel(UserInterface* userInterface)
    : Control(userInterface), text(userInterface->createText()),
      bitmap(userInterface->createBitmap()) {
    if (text) {
        text->widthMode = 2;
        text->onChange = makeHandler(this, &ImageLabel::textChange);
    }
    bitmap->onChange = makeHandler(this, &ImageLabel::bitmapChange);
}

// Unbound first: a bitmap reports its release as a change.
ImageLabel::~ImageLabel() {
    if (text)
        text->onChange = nullptr;
    bitmap->onChange = nullptr;
    delete text;
    delete bitmap;
}

void ImageLabel::updateSize() {
    const Rect& m = margins;
    const bool hasText = text && !text->text.get().empty();
    // Set before the height is read below, because wrapping decides how tall the text is.
    if (text)
        text->maxWidth = bounds.get().getWidth() - m.left - m.right;
    const int width = bitmap->getWidth();
    // Multiplied first, as 2 / 3 alone is 0 in integers. A 60 pixel bitmap gives 40; a 50 pixel
    // text with margins of 5 raises the height to 60.
    const int minimumHeight = bitmap->getHeight() * 2 / 3;
    const int height =
        hasText ? std::max(text->getHeight() + m.top + m.bottom, minimumHeight) : minimumHeight;
    const Rect r(getPosition(), width, height);
    if (!r.equals(bounds))
        bounds = r;
}

void ImageLabel::update() {
    std::unique_ptr<Update> bracket(beginUpdate());
    updateSize();
    invalidate();
}

void ImageLabel::textChange(void*) {
    update();
}

void ImageLabel::bitmapChange(void*) {
    update();
}

void ImageLabel::propertyChange(const AbstractProperty* property) {
    std::unique_ptr<Update> bracket(beginUpdate());
    updateSize();
    invalidate();
    Control::propertyChange(property);
}

void ImageLabel::paint(const Canvas& canvas) {
    // The tiles go first so that the text lands on top.
    canvas.drawTiledBitmap(bitmap, getClientRect(), 255);
    if (text && !text->text.get().empty()) {
        const Rect& m = margins;
        canvas.drawText(text, Point(m.left, m.top), 255);
    }
}

} // namespace gui
