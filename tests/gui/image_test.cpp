/*
 * Checks two simple controls by painting them in an offscreen window and reading pixels back. The
 * fixture owns the user interface, and place() parents a new control to its window at a given
 * spot. An image follows the size of its bitmap, whether loaded or painted, while a shape keeps
 * the bounds it is given and fills them with its colour.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "gui/Image.h"
#include "gui/Shape.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/support/png_builder.h"
#include "support/SkinBitmaps.h"

using namespace gui;
using guitest::paintSolid;
using guitest::shownAt;

namespace {

const Color cWindow(192, 192, 192, 255);

class ImageTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 100, 100)};

    template <class T> T* place(T* control, const Point& at) {
        control->parent = ui.getWindow();
        control->setPosition(at);
        return control;
    }
};

} // namespace

TEST_F(ImageTest, ALoadedPictureResizesTheImageInPlace) {
    Image* image = place(new Image(&ui), Point(30, 40));
    EXPECT_TRUE(image->bounds.get().isEmpty());

    pngtest::Image picture;
    picture.width = 7;
    picture.height = 5;
    picture.data.assign(7 * 5 * 3, 0);
    for (size_t i = 0; i < picture.data.size(); i += 3)
        picture.data[i] = 255; // red
    std::istringstream stream(pngtest::build(picture));
    image->bitmap->loadFromStream(stream);
    EXPECT_EQ(image->bounds.get(), Rect(Point(30, 40), 7, 5));
    // The 7 by 5 picture at (30, 40) ends at column 30 + 7 - 1 = 36 and row 40 + 5 - 1 = 44, so
    // one pixel further right is window again.
    EXPECT_EQ(shownAt(ui, Point(36, 44)), Color(255, 0, 0, 255));
    EXPECT_EQ(shownAt(ui, Point(37, 44)), cWindow);

    paintSolid(image->bitmap, 3, 2, Color(0, 0, 255, 255)); // a smaller picture
    EXPECT_EQ(image->bounds.get(), Rect(Point(30, 40), 3, 2));
    EXPECT_EQ(shownAt(ui, Point(36, 44)), cWindow); // the old area is repainted
    EXPECT_EQ(shownAt(ui, Point(32, 41)), Color(0, 0, 255, 255));
}

TEST_F(ImageTest, AShapeFillsItsRectangleWithItsColour) {
    Shape* shape = place(new Shape(&ui, Color(0, 128, 0, 255)), Point(10, 10));
    shape->setBounds(10, 10, 20, 5);
    EXPECT_EQ(shownAt(ui, Point(10, 10)), Color(0, 128, 0, 255));
    EXPECT_EQ(shownAt(ui, Point(29, 14)), Color(0, 128, 0, 255));
    EXPECT_EQ(shownAt(ui, Point(30, 14)), cWindow);
    shape->color = Color(0, 0, 0, 255);
    EXPECT_EQ(shownAt(ui, Point(20, 12)), Color(0, 0, 0, 255));
    shape->color = Color(255, 255, 255, 128); // blended over the window's grey below
    // Alpha 128 of 255 is about a half: 192 + 63 * 128 / 255 = 223.5, against 223 from the integer
    // division, hence the tolerance.
    EXPECT_NEAR(shownAt(ui, Point(20, 12)).r, 192 + (255 - 192) / 2, 1);
}
