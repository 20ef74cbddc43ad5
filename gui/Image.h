#pragma once

#include "gui/Control.h"

namespace gui {

class Bitmap;

// Shows its bitmap and takes the bitmap's size whenever the picture changes.
class Image : public Control {
public:
    Bitmap* const bitmap; // owned; its owner loads the picture into it

    explicit Image(UserInterface* userInterface);
    ~Image() override;

    void paint(const Canvas& canvas) override;
    void bitmapChange(void* sender);
};

} // namespace gui
