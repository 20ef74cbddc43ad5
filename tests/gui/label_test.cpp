/*
 * Checks how labels take their size from their content and where they paint it. A plain label with
 * automatic sizing follows its text and adds room for a frame; an image label follows its bitmap
 * and grows when wrapped text needs more height. The tests change a property and read the bounds
 * straight afterwards, without rendering in between. Painting is checked by reading pixels from a
 * rendered window, in one test against a picture drawn by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/Text.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "support/SkinBitmaps.h"

using namespace gui;
using guitest::paintSolid;
using guitest::shownAt;

namespace {

const Point cAt(10, 10);
const Color cWhite(255, 255, 255, 255);
const Color cRed(200, 0, 0, 255);
const Color cTile(30, 60, 90, 255);

class LabelTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 300, 200)};

    template <class T> T* place(T* control) {
        control->parent = ui.getWindow();
        control->setPosition(cAt);
        return control;
    }
};

} // namespace

TEST_F(LabelTest, AutoSizeIsTheTextsSizePlusRoomForAFrame) {
    Label* label = place(new Label(&ui));
    label->text->text = "Feedback";
    const int w = label->text->getWidth();
    const int h = label->text->getHeight();
    ASSERT_GT(w, 0);
    EXPECT_EQ(label->bounds.get(), Rect(cAt, w, h));

    label->backgroundColor = cWhite; // a background shows
    EXPECT_EQ(label->bounds.get(), Rect(cAt, w + 6, h + 2));
    // With alpha 0 the background counts as absent and the room for the frame goes away again.
    // That room is 6 pixels in width and 2 in height, and a background or a border alone is enough
    // to ask for it.
    label->backgroundColor = Color(255, 255, 255, 0);
    EXPECT_EQ(label->bounds.get(), Rect(cAt, w, h));
    label->borderColor = cRed; // so does a border
    EXPECT_EQ(label->bounds.get(), Rect(cAt, w + 6, h + 2));
}

TEST_F(LabelTest, ALongerTextGrowsTheLabelAtItsTopLeft) {
    Label* label = place(new Label(&ui));
    label->text->text = "Dry";
    const Rect before = label->bounds;
    label->text->text = "Dry and wet";
    EXPECT_EQ(label->bounds.get().getTopLeft(), cAt);
    EXPECT_GT(label->bounds.get().getWidth(), before.getWidth());
    EXPECT_EQ(label->bounds.get().getWidth(), label->text->getWidth());
}

TEST_F(LabelTest, WithoutAutoSizeTheOwnerKeepsTheSize) {
    Label* label = place(new Label(&ui));
    label->autoSize = false;
    label->setBounds(10, 10, 80, 30);
    label->text->text = "A text wider than eighty pixels, surely";
    EXPECT_EQ(label->bounds.get(), Rect(cAt, 80, 30));
    // Switching automatic sizing back on resizes at once, without waiting for the next change of
    // the text.
    label->autoSize = true;
    EXPECT_EQ(label->bounds.get(), Rect(cAt, label->text->getWidth(), label->text->getHeight()));
}

TEST_F(LabelTest, PaintsTheBorderAndTheInsetBackground) {
    Label* label = place(new Label(&ui));
    label->autoSize = false;
    label->setBounds(10, 10, 30, 20);
    label->borderColor = cRed;
    label->backgroundColor = cWhite;
    // The label covers 30 by 20 pixels, so a border of 2 leaves columns 2 to 27 and rows 2 to 17
    // for the background. Column 28 is the first of the right border.
    label->borderWidth = 2;
    EXPECT_EQ(shownAt(ui, cAt), cRed);
    EXPECT_EQ(shownAt(ui, cAt + Point(1, 1)), cRed);
    EXPECT_EQ(shownAt(ui, cAt + Point(2, 2)), cWhite);
    EXPECT_EQ(shownAt(ui, cAt + Point(27, 17)), cWhite);
    EXPECT_EQ(shownAt(ui, cAt + Point(28, 17)), cRed);
    // A width of 0 hides the border even though its colour is still set, and the background then
    // reaches the edge.
    label->borderWidth = 0;
    EXPECT_EQ(shownAt(ui, cAt), cWhite);
}

// The label as shown against the same picture drawn by hand with the text at the place its
// alignment gives.
TEST_F(LabelTest, AlignsTheTextBothWays) {
    Label* label = place(new Label(&ui));
    label->autoSize = false;
    label->setBounds(10, 10, 121, 41);
    label->backgroundColor = cWhite;
    label->borderColor = cRed;
    label->text->text = "Mix";
    label->text->size = 10;
    const int w = label->text->getWidth();
    const int h = label->text->getHeight();
    // The index is the alignment value: start, centre, end. The centre rounds differently in the
    // two directions: a text 21 wide starts at 60 - 10 = 50, one 13 high at 20 - 7 = 13. The outer
    // values touch the label's edge, so the border does not push the text inward.
    const int xs[] = {0, 60 - w / 2, 121 - w};
    const int ys[] = {0, 20 - (h + 1) / 2, 41 - h};

    for (int horizontal = 0; horizontal < 3; ++horizontal) {
        for (int vertical = 0; vertical < 3; ++vertical) {
            label->horizontalAlignment = horizontal;
            label->verticalAlignment = vertical;
            Bitmap* shown = ui.render();

            OffscreenBitmap expected;
            expected.resize(121, 41);
            expected.fillRect(Rect(121, 41), cRed);
            expected.fillRect(Rect(1, 1, 120, 40), cWhite);
            expected.getCanvas()->drawText(label->text, Point(xs[horizontal], ys[vertical]), 255);
            // Counts the differences over the 4961 pixels, so that a misplaced text gives one
            // failure per alignment and not one per pixel.
            int differences = 0;
            for (int y = 0; y < 41; ++y)
                for (int x = 0; x < 121; ++x)
                    if (!(shown->getPixel(cAt + Point(x, y)) == expected.getPixel(Point(x, y))))
                        ++differences;
            EXPECT_EQ(differences, 0) << horizontal << " " << vertical;
        }
    }
}

// The height is cut to whole pixels: 61 * 2 / 3 = 40.67 gives 40. The margins are a rectangle used
// as four distances, one for each side, so (5, 5, 5, 5) is not empty here.
TEST_F(LabelTest, AnImageLabelIsTwoThirdsOfItsBitmapWithoutText) {
    ImageLabel* label = place(new ImageLabel(&ui));
    EXPECT_EQ(label->text->widthMode, 2);
    EXPECT_EQ(label->margins.get(), Rect(5, 5, 5, 5));
    paintSolid(label->bitmap, 100, 61, cTile);
    EXPECT_EQ(label->bounds.get(), Rect(cAt, 100, 40));
    EXPECT_EQ(shownAt(ui, cAt + Point(50, 20)), cTile);
}

TEST_F(LabelTest, ALongTextWrapsInsideTheMarginsAndMakesTheImageLabelTaller) {
    ImageLabel* label = place(new ImageLabel(&ui));
    paintSolid(label->bitmap, 100, 60, cTile);
    label->text->text = "Hold the mouse over a control to read what it does.";
    // The bitmap sets the width, and the text gets what the margins leave: 100 - 5 - 5 = 90.
    EXPECT_EQ(label->text->maxWidth, 90);
    EXPECT_LE(label->text->getWidth(), 90);
    const int textHeight = label->text->getHeight();
    // Makes sure that the text and not the two thirds rule decides the height; otherwise the next
    // check would test the wrong branch.
    EXPECT_GT(textHeight + 10, 40); // several lines
    EXPECT_EQ(label->bounds.get(), Rect(cAt, 100, textHeight + 10));

    // The order is left, top, right, bottom: the width for text becomes 100 - 20 = 80, which wraps
    // it again, and the height gains 5 + 20 = 25.
    label->margins = Rect(10, 5, 10, 20);
    EXPECT_EQ(label->text->maxWidth, 80);
    EXPECT_EQ(label->bounds.get(), Rect(cAt, 100, label->text->getHeight() + 25));

    // The text lies inside the margins; the bitmap fills the rest.
    Bitmap* shown = ui.render();
    const Rect textArea(cAt + Point(10, 5), 80, label->text->getHeight());
    int inked = 0;
    for (int y = 0; y < label->bounds.get().getHeight(); ++y)
        for (int x = 0; x < 100; ++x) {
            const Point p = cAt + Point(x, y);
            // The bitmap has a single colour, so a pixel that differs must come from the text. The
            // count checked after the loop keeps the test from passing when no text was drawn.
            if (!(shown->getPixel(p) == cTile)) {
                ++inked;
                EXPECT_TRUE(textArea.contains(p)) << x << "," << y;
            }
        }
    EXPECT_GT(inked, 0);

    label->text->text = "";
    // Back to 60 * 2 / 3 = 40: the label shrinks again once the text no longer needs the height.
    EXPECT_EQ(label->bounds.get(), Rect(cAt, 100, 40));
}
