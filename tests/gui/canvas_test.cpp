/*
 * Checks how a canvas turns drawing calls into calls on its target: the clip is applied in canvas
 * coordinates, the origin is added afterwards, and colours and opacities are scaled on the way.
 * Most tests draw into a recording target and compare the arguments that arrive, while a few draw
 * into a real bitmap and compare pixels. The last group covers stretching a bitmap in three
 * slices, using a helper that returns the visible pieces in the order they were drawn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Canvas.h"
#include "gui/Text.h"
#include "gui/offscreen/OffscreenBitmap.h"

using namespace gui;

namespace {

// A drawing target that writes down what reaches it.
class RecordingOwner : public Canvas::Owner {
public:
    // The destination is in the target's coordinates, so clip and origin are already worked in.
    struct Piece {
        Rect destination;
        Point sourcePoint;
        int opacity;
    };
    std::vector<Piece> pieces;
    // Lines, fills and pixels are logged here as text; bitmaps go to pieces, and splines only
    // update the last values.
    std::vector<std::string> calls;
    Color lastColor;
    Rect lastRect;
    Point lastPoint;
    Color lastAbove, lastBelow;

    void drawBitmap(Bitmap*, const Rect& destination, const Point& sourcePoint,
                    int opacity) override {
        pieces.push_back({destination, sourcePoint, opacity});
    }
    // The text starts with the clip, since a line is passed on whole and the target does the
    // clipping.
    void drawLine(const Rect& clip, const Point& p1, const Point& p2, Color color, float) override {
        calls.push_back("line " + clip.toString() + " " + std::to_string(p1.x) + "," +
                        std::to_string(p1.y) + " " + std::to_string(p2.x) + "," +
                        std::to_string(p2.y));
        lastColor = color;
    }
    void drawSpline(const Cubic&, const Rect& area, const Point& curvePoint, Color line,
                    Color above, Color below, float, Orientation) override {
        lastRect = area;
        lastPoint = curvePoint;
        lastColor = line;
        lastAbove = above;
        lastBelow = below;
    }
    void fillRect(const Rect& r, Color color) override {
        lastRect = r;
        lastColor = color;
        calls.push_back("fill " + r.toString());
    }
    Color getPixel(const Point& p) override {
        lastPoint = p;
        // A fixed, recognisable colour, so a test can tell that the target's answer is passed back
        // unchanged.
        return Color(1, 2, 3, 4);
    }
    void setPixel(const Point& p, Color color) override {
        lastPoint = p;
        lastColor = color;
        calls.push_back("pixel");
    }
};

TEST(Canvas, FillRectIsClippedThenMovedByTheOrigin) {
    OffscreenBitmap target;
    target.resize(30, 30);
    Canvas canvas(&target);
    canvas.origin = Point(10, 20);
    canvas.clip = Rect(0, 0, 5, 5);
    // The clip cuts (2, 2, 8, 8) to (2, 2, 5, 5), and the origin then moves it to (12, 22, 15,
    // 25). Adding the origin before clipping would leave nothing to fill.
    canvas.fillRect(Rect(2, 2, 8, 8), Color(255, 0, 0, 255));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = Rect(12, 22, 15, 25).contains(Point(x, y));
            EXPECT_EQ(target.getPixel(Point(x, y)).r, inside ? 255 : 0) << x << "," << y;
        }
}

TEST(Canvas, DrawBitmapMovesTheSourcePointByWhatTheClipCutOff) {
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = Rect(3, 4, 100, 100);
    OffscreenBitmap bitmap;
    // The clip removes 3 columns and 4 rows at the top left, so the source point advances by the
    // same amount; otherwise the image would slide along with the clip edge. The bitmap can stay
    // unsized, as only the rectangles are compared.
    canvas.drawBitmap(&bitmap, Rect(0, 0, 10, 10), Point(0, 0), 255);
    ASSERT_EQ(owner.pieces.size(), 1u);
    EXPECT_EQ(owner.pieces[0].destination, Rect(3, 4, 10, 10));
    EXPECT_EQ(owner.pieces[0].sourcePoint, Point(3, 4));
}

TEST(Canvas, DrawBitmapIntoPixels) {
    OffscreenBitmap source, target;
    source.resize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixel(Point(x, y), Color(static_cast<unsigned char>(x * 10 + y), 0, 0, 255));
    target.resize(10, 10);
    Canvas canvas(&target);
    canvas.clip = Rect(3, 4, 100, 100);
    canvas.origin = Point(1, 1);
    // The 4 by 4 source lands on (2, 2, 6, 6), is clipped to (3, 4, 6, 6) and moves to (4, 5, 7,
    // 7). Each red value is x * 10 + y, so it names its source pixel: 12 is (1, 2) and 33 is (3,
    // 3).
    canvas.drawBitmap(&source, Point(2, 2), 255);
    EXPECT_EQ(target.getPixel(Point(4, 5)), Color(12, 0, 0, 255)); // source (1, 2)
    EXPECT_EQ(target.getPixel(Point(3, 3)), Color());              // clipped away
    EXPECT_EQ(target.getPixel(Point(6, 6)), Color(33, 0, 0, 255));
    EXPECT_EQ(target.getPixel(Point(7, 7)), Color());
}

// The alpha or opacity expected at the target when a value of the given alpha is drawn through a
// canvas of the given opacity, with 255 as full strength.
struct OpacityCase {
    int canvasOpacity;
    int alpha;
    int arrives;
};
class CanvasOpacityTest : public ::testing::TestWithParam<OpacityCase> {};

// Sends the same alpha through each kind of drawing call, so that none of them can miss the
// scaling.
TEST_P(CanvasOpacityTest, ColoursAndOpacitiesAreScaled) {
    const OpacityCase c = GetParam();
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = Rect(0, 0, 10, 10);
    canvas.opacity = c.canvasOpacity;
    const Color color(10, 20, 30, static_cast<unsigned char>(c.alpha));
    canvas.fillRect(Rect(0, 0, 5, 5), color);
    // Compares the whole colour: red, green and blue must pass through unscaled.
    EXPECT_EQ(owner.lastColor, Color(10, 20, 30, static_cast<unsigned char>(c.arrives)));
    canvas.setPixel(Point(1, 1), color);
    EXPECT_EQ(owner.lastColor.a, c.arrives);
    canvas.drawLine(Point(0, 0), Point(5, 5), color, 1.0f);
    EXPECT_EQ(owner.lastColor.a, c.arrives);
    OffscreenBitmap bitmap;
    canvas.drawBitmap(&bitmap, Rect(0, 0, 2, 2), Point(0, 0), c.alpha);
    // A bitmap has no colour argument, so the scaled value arrives as its opacity.
    EXPECT_EQ(owner.pieces.back().opacity, c.arrives);
    canvas.drawSpline(Cubic(), Rect(0, 0, 4, 4), Point(0, 0), color, color, color, 1.0f, cAlongX);
    EXPECT_EQ(owner.lastColor.a, c.arrives);
    EXPECT_EQ(owner.lastAbove.a, c.arrives);
    EXPECT_EQ(owner.lastBelow.a, c.arrives);
}

// A canvas opacity of 128 must keep alpha 255 at 128, which dividing by 256 would turn into 127.
// An opacity of 300 acts like 255; unclamped, it would raise 200 to 235.
INSTANTIATE_TEST_SUITE_P(Opacities, CanvasOpacityTest,
                         ::testing::Values(OpacityCase{128, 255, 128}, OpacityCase{255, 255, 255},
                                           OpacityCase{255, 77, 77}, OpacityCase{0, 255, 0},
                                           OpacityCase{254, 255, 254}, OpacityCase{300, 200, 200},
                                           OpacityCase{128, 0, 0}));

TEST(Canvas, StateSnapshotsRestore) {
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = Rect(1, 2, 3, 4);
    canvas.opacity = 200;
    canvas.origin = Point(5, 6);
    // The snapshot puts clip, opacity and origin back when it is destroyed. The caller owns the
    // one from saveState(), hence the smart pointer.
    std::unique_ptr<Canvas::State> saved(canvas.saveState());
    {
        // Restores at the closing brace, before the outer snapshot does. Nested snapshots have to
        // end in reverse order, or the older values would be overwritten by the newer ones.
        Canvas::State inner(canvas);
        canvas.clip = Rect(0, 0, 1, 1);
        canvas.opacity = 1;
        canvas.origin = Point(-1, -1);
    }
    EXPECT_EQ(canvas.clip.get(), Rect(1, 2, 3, 4));
    EXPECT_EQ(canvas.opacity.get(), 200);
    EXPECT_EQ(canvas.origin.get(), Point(5, 6));
    // The values are spoiled again so that the next checks can only pass through the outer
    // snapshot.
    canvas.clip = Rect(9, 9, 9, 9);
    canvas.opacity = 9;
    canvas.origin = Point(9, 9);
    saved.reset();
    EXPECT_EQ(canvas.clip.get(), Rect(1, 2, 3, 4));
    EXPECT_EQ(canvas.opacity.get(), 200);
    EXPECT_EQ(canvas.origin.get(), Point(5, 6));
}

TEST(Canvas, SetPixelHonoursTheClipGetPixelDoesNot) {
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = Rect(0, 0, 5, 5);
    canvas.origin = Point(100, 200);
    // The right edge of the clip is exclusive, so x = 5 is the first column outside.
    canvas.setPixel(Point(5, 0), Color(1, 1, 1, 255));
    EXPECT_TRUE(owner.calls.empty());
    canvas.setPixel(Point(4, 4), Color(1, 1, 1, 255));
    EXPECT_EQ(owner.lastPoint, Point(104, 204));
    // (50, 60) is far outside the clip, yet the read reaches the target, moved by the origin.
    EXPECT_EQ(canvas.getPixel(Point(50, 60)), Color(1, 2, 3, 4));
    EXPECT_EQ(owner.lastPoint, Point(150, 260));
}

TEST(Canvas, LinesGoToTheTargetWithTheClipInItsCoordinates) {
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = Rect(0, 0, 5, 5);
    canvas.origin = Point(10, 20);
    canvas.drawLine(Point(-3, 1), Point(8, 9), Color(0, 0, 0, 255), 2.0f);
    // Clip and end points are all moved by (10, 20): (-3, 1) becomes (7, 21). The end points are
    // not cut to the clip, since rounding them to its edge could change the slope.
    EXPECT_EQ(owner.calls, std::vector<std::string>({"line 10, 20, 15, 25 7,21 18,29"}));
}

TEST(Canvas, SplineAreaAndCurvePoint) {
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = Rect(2, 3, 50, 60);
    canvas.origin = Point(10, 20);
    canvas.drawSpline(Cubic(), Rect(0, 0, 40, 40), Point(100, 7), Color(0, 0, 0, 255), 1.0f,
                      cAlongX);
    // The area is clipped to (2, 3, 40, 40) and then moved by the origin.
    EXPECT_EQ(owner.lastRect, Rect(12, 23, 50, 60));
    // The curve point advances by the 2 columns and 3 rows cut off, but not by the origin, because
    // it is a place on the curve and not on the target.
    EXPECT_EQ(owner.lastPoint, Point(102, 10));
    // The overload with one colour passes default colours for the regions above and below the
    // curve.
    EXPECT_EQ(owner.lastAbove, Color());
    EXPECT_EQ(owner.lastBelow, Color());

    // Without an area, the range 5 to 30 applies along the axis of the curve and the clip bounds
    // the other one: (5, 3, 30, 60) before the origin is added.
    canvas.drawSpline(Cubic(), 5, 30, Color(0, 0, 0, 255), 1.0f, cAlongX);
    EXPECT_EQ(owner.lastRect, Rect(15, 23, 40, 80));
    EXPECT_EQ(owner.lastPoint, Point(5, 3));
    canvas.drawSpline(Cubic(), 5, 30, Color(0, 0, 0, 255), 1.0f, cAlongY);
    // Along y the roles swap, giving (2, 5, 50, 30) before the origin is added.
    EXPECT_EQ(owner.lastRect, Rect(12, 25, 60, 50));
    EXPECT_EQ(owner.lastPoint, Point(2, 5));
}

// A text whose rendering is a fixed bitmap.
class FixedText : public Text {
public:
    OffscreenBitmap bitmap;
    Bitmap* getBitmap() override { return &bitmap; }
    int getHeight() override { return bitmap.getHeight(); }
    int getWidth() override { return bitmap.getWidth(); }
};

TEST(Canvas, DrawTextDrawsTheTextsBitmap) {
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = Rect(0, 0, 100, 100);
    FixedText text;
    text.bitmap.resize(7, 3);
    canvas.drawText(&text, Point(4, 5), 200);
    ASSERT_EQ(owner.pieces.size(), 1u);
    EXPECT_EQ(owner.pieces[0].destination, Rect(4, 5, 11, 8));
    EXPECT_EQ(owner.pieces[0].opacity, 200);
}

// --- three-slice tiling ---

struct Tiling {
    Rect destination;
    Point sourcePoint;
};
// Stretches a w by h bitmap over r and returns what reaches the target. The default clip is wide
// enough not to cut the tests' smaller rectangles.
std::vector<Tiling> tile(int w, int h, const Rect& r,
                         const Rect& clip = Rect(-10000, -10000, 10000, 10000)) {
    RecordingOwner owner;
    Canvas canvas(&owner);
    canvas.clip = clip;
    OffscreenBitmap bitmap;
    bitmap.resize(w, h);
    canvas.drawTiledBitmap(&bitmap, r, 255);
    std::vector<Tiling> result;
    // Pieces with an empty destination cover no pixels, so they are left out of the counts.
    for (const auto& p : owner.pieces)
        if (!p.destination.isEmpty())
            result.push_back({p.destination, p.sourcePoint});
    return result;
}

TEST(CanvasTiling, HorizontalStretchRepeatsTheMiddle) {
    // The caps are 10 pixels, a third of the width. Both ends are drawn first, then the 80 pixels
    // between them take eight repetitions of the 10 pixel middle.
    const auto pieces = tile(30, 20, Rect(0, 0, 100, 20));
    ASSERT_EQ(pieces.size(), 10u);
    EXPECT_EQ(pieces[0].destination, Rect(0, 0, 10, 20));
    EXPECT_EQ(pieces[0].sourcePoint, Point(0, 0));
    EXPECT_EQ(pieces[1].destination, Rect(90, 0, 100, 20));
    EXPECT_EQ(pieces[1].sourcePoint, Point(20, 0));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(pieces[2 + k].destination, Rect(10 + 10 * k, 0, 20 + 10 * k, 20));
        EXPECT_EQ(pieces[2 + k].sourcePoint, Point(10, 0));
    }
}

TEST(CanvasTiling, VerticalStretchCutsTheLastRepetition) {
    // The cap is min(9, 10) = 9, which leaves a middle of 12 rows. The 82 rows between the caps
    // take six full repetitions and one cut to 10, and with the two ends that makes nine pieces.
    const auto pieces = tile(9, 30, Rect(0, 0, 9, 100));
    ASSERT_EQ(pieces.size(), 9u);
    EXPECT_EQ(pieces[0].destination, Rect(0, 0, 9, 9));
    EXPECT_EQ(pieces[1].destination, Rect(0, 91, 9, 100));
    EXPECT_EQ(pieces[1].sourcePoint, Point(0, 21));
    int covered = 0;
    for (std::size_t k = 2; k < pieces.size(); ++k) {
        EXPECT_EQ(pieces[k].sourcePoint, Point(0, 9));
        EXPECT_EQ(pieces[k].destination.top, 9 + 12 * int(k - 2));
        covered += pieces[k].destination.getHeight();
    }
    EXPECT_EQ(covered, 82);
    EXPECT_EQ(pieces.back().destination, Rect(0, 81, 9, 91));
}

TEST(CanvasTiling, ExactSizeDrawsOnce) {
    const auto pieces = tile(30, 20, Rect(5, 5, 35, 25));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].destination, Rect(5, 5, 35, 25));
}

TEST(CanvasTiling, EmptyBitmapDrawsNothingAndReturns) {
    // A loop that steps by a middle of zero pixels would not advance, so returning at all is part
    // of what is checked here.
    EXPECT_TRUE(tile(0, 0, Rect(0, 0, 100, 0)).empty());
    EXPECT_TRUE(tile(0, 20, Rect(0, 0, 100, 20)).empty());
    EXPECT_TRUE(tile(9, 0, Rect(0, 0, 9, 100)).empty());
    EXPECT_TRUE(tile(0, 0, Rect(0, 0, 100, 100)).empty());
}

TEST(CanvasTiling, HugeRectangleVisitsOnlyTheVisibleRepetitions) {
    // The middle is 1 pixel wide, so visiting each repetition would take almost two billion steps.
    // Both end pieces fall outside the clip, which makes the first visible piece a middle one.
    const auto pieces = tile(3, 20, Rect(0, 0, 2000000000, 20), Rect(1000, 0, 1005, 20));
    ASSERT_EQ(pieces.size(), 5u); // 1-pixel middles, clipped to 5 columns
    EXPECT_EQ(pieces[0].destination, Rect(1000, 0, 1001, 20));
    EXPECT_EQ(pieces[0].sourcePoint, Point(1, 0));
}

TEST(CanvasTiling, PixelsOfAStretchedButton) {
    OffscreenBitmap skin, target;
    skin.resize(6, 1);
    // Red values 1 to 6 identify the skin's columns; 0 is left to mean an untouched target pixel.
    for (int x = 0; x < 6; ++x)
        skin.setPixel(Point(x, 0), Color(static_cast<unsigned char>(x + 1), 0, 0, 255));
    target.resize(12, 1);
    Canvas* canvas = target.getCanvas();
    canvas->drawTiledBitmap(&skin, Rect(1, 0, 11, 1), 255);
    // cap = min(1, 2) = 1: column 1 of the skin at each end, the middle 4 repeated.
    std::vector<int> got;
    for (int x = 0; x < 12; ++x)
        got.push_back(target.getPixel(Point(x, 0)).r);
    // The 10 pixel destination starts at column 1: one cap, eight pixels holding the middle twice,
    // then the other cap. The outermost target pixels keep their 0.
    EXPECT_EQ(got, std::vector<int>({0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6, 0}));
}

} // namespace
