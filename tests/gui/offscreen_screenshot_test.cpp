/*
 * Checks that a screenshot of an offscreen window holds the pixels the window shows. The first
 * test draws two overlapping controls, saves the picture through the interface and decodes the
 * saved bytes with PNGFiler, so writer and reader are checked against each other. The second
 * covers refusals: a window without area, a folder that does not exist and pixel data that is too
 * short.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "gui/PNGFiler.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/PngWriter.h"
#include "support/FileContents.h"
#include "support/ProbeControl.h"
#include "support/TemporaryHome.h"

using namespace gui;
using guitest::Log;
using guitest::ProbeControl;

namespace {

// Each pixel a different colour, so a mixed-up row or channel shows.
class Gradient : public Control {
public:
    explicit Gradient(UserInterface* ui) : Control(ui) {}
    void paint(const Canvas& canvas) override {
        for (int y = 0; y < getClientRect().bottom; ++y)
            for (int x = 0; x < getClientRect().right; ++x)
                canvas.setPixel(Point(x, y), Color(x * 7 % 256, y * 13 % 256, (x * y) % 256, 255));
    }
};

TEST(OffscreenScreenshot, TheSavedPngReadsBackAsTheWindowsPixels) {
    TemporaryHome scratch;
    OffscreenInterface ui{Rect(0, 0, 61, 37)};
    Log log;
    Gradient* gradient = new Gradient(&ui);
    gradient->parent = ui.getWindow();
    // setBounds takes a position and a size, so the gradient covers x 3 to 52 and y 2 to 31. The
    // veil's Rect holds edges and reaches down to y 34, where it blends with the window's
    // background instead.
    gradient->setBounds(3, 2, 50, 30);
    // Translucent over the gradient: the window shows the blend, without alpha.
    new ProbeControl(&ui, log, "veil", ui.getWindow(), Rect(20, 10, 40, 35), Color(255, 0, 0, 128));
    const std::string path = scratch.path("shot.png");
    ASSERT_TRUE(ui.saveScreenshot(path));

    const std::string file = readTextFile(path);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)), 0);
    OffscreenBitmap loaded;
    std::istringstream stream(file);
    PNGFiler(&loaded).load(stream);
    Bitmap* window = ui.render();
    ASSERT_EQ(loaded.getWidth(), 61);
    ASSERT_EQ(loaded.getHeight(), 37);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 61; ++x) {
            // The loaded picture reads as opaque, so the window's alpha is set to 255 before the
            // two colours are compared.
            Color expected = window->getPixel(Point(x, y));
            expected.a = 255;
            ASSERT_EQ(loaded.getPixel(Point(x, y)), expected) << x << "," << y;
        }
}

TEST(OffscreenScreenshot, NothingIsWrittenForAnEmptyWindowOrAnUnwritablePlace) {
    TemporaryHome scratch;
    OffscreenInterface empty{Rect(0, 0, 0, 0)};
    EXPECT_FALSE(empty.saveScreenshot(scratch.path("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(scratch.path("empty.png")));
    OffscreenInterface ui{Rect(0, 0, 4, 4)};
    // Nothing creates the folder "missing" inside the scratch directory, so the file cannot be
    // opened.
    EXPECT_FALSE(ui.saveScreenshot(scratch.path("missing/shot.png")));
    EXPECT_TRUE(encodePng(2, 2, nullptr, 0).empty()); // too little data
}

} // namespace
