#pragma once

// A bundle in a temporary home holding solid PNG skins, registered as the module instance for
// the length of a scope, so that the styles load their bitmaps as resources.

#include <string>

#include "gui/support/png_builder.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

namespace guitest {

class SkinBundle {
public:
    // A w x h opaque PNG of one grey level.
    void add(const std::string& name, int w, int h, uint8_t grey = 128) {
        pngtest::Image image;
        image.width = w;
        image.height = h;
        image.data.assign(size_t(w) * size_t(h) * 3, grey);
        writeTextFile(bundle.resource(name), pngtest::build(image));
    }

private:
    TemporaryBundle bundle;
};

} // namespace guitest
