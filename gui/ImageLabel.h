#pragma once

#include "foundation/Property.h"
#include "gui/Control.h"

namespace gui {

class Bitmap;
class Text;

// A wrapped text over a bitmap tiled to the label's size: as wide as the bitmap, as tall as the
// text needs but at least two thirds of the bitmap.
class ImageLabel : public Control {
public:
    Property<Rect> margins{this, Rect(5, 5, 5, 5)}; // left, top, right, bottom insets of the text
    Text* const text;                               // owned; wraps at the width minus margins
    Bitmap* const bitmap;                           // owned

    explicit ImageLabel(UserInterface* userInterface);
    ~ImageLabel() override;

    void propertyChange(const AbstractProperty* property) override;
    void paint(const Canvas& canvas) override;
    void updateSize();
    void textChange(void* sender);
    void bitmapChange(void* sender);

private:
    void update();
};

} // namespace gui
