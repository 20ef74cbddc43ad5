// The delay-time label on the product engine's delay-time parameter: what it shows, the drag
// steps, tap tempo on the manual clock, and the start and end calls around every gesture.

#include "editor/FloatValueLabel.h"
#include "editor/support/EditorFixture.h"

#include "engine/DuskvalePlugin.h"
#include "foundation/BinaryData.h"
#include "gui/Bitmap.h"
#include "gui/BitmapFiler.h"
#include "gui/Text.h"
#include "gui/Timer.h"
#include "gui/offscreen/PngWriter.h"
#include "support/FileContents.h"
#include "support/NeutralCharacteristics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editor_test {
namespace {

const gui::Point cAt(100, 100); // the label's top-left in the window
// The middle of the label: cAt plus half of 52 by 18, that is (100 + 26, 100 + 9).
const gui::Point cInside(126, 109);
const gui::Color cTapColor(200, 40, 40, 255);
constexpr int cTapWidth = 52;
constexpr int cTapHeight = 18;

// Builds the pixels as four bytes each, in r, g, b, a order, so a 52 by 18 picture hands 3744
// bytes to the encoder.
std::string solidPng(int width, int height, gui::Color c) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return gui::encodePngRgba(width, height, rgba.data(), rgba.size());
}

// Reads row by row with the right and bottom edges excluded, so two results for the same area can
// be compared pixel by pixel.
std::vector<gui::Color> pixelsIn(gui::Bitmap& bitmap, const gui::Rect& area) {
    std::vector<gui::Color> out;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            out.push_back(bitmap.getPixel(gui::Point(x, y)));
    return out;
}

// One engine for the whole suite (making one takes a tenth of a second); each test starts from
// the default delay time.
class FloatValueLabelTest : public ::testing::Test {
protected:
    // The member order matters: the bundle's path comes from home, and destruction runs in
    // reverse, so the engine goes first and the directory last. The engine is made in the
    // constructor's body, after the characteristics and the tap picture have been written.
    struct Shared {
        TemporaryHome home;
        TemporaryBundle bundle{home.path("Duskvale.bundle")};
        std::unique_ptr<DuskvalePlugin> engine;
        Shared() {
            writeNeutralCharacteristics(bundle.resources());
            writeTapPicture();
            engine = std::make_unique<DuskvalePlugin>();
        }
        void writeTapPicture() const {
            writeTextFile(bundle.resource("TapDisplay.png"),
                          solidPng(cTapWidth, cTapHeight, cTapColor));
        }
    };
    // GoogleTest also runs this for the drag and tap suites derived from this fixture, so each of
    // them gets its own Shared. Resetting the pointer at tear-down leaves it ready for the next
    // suite.
    static void SetUpTestSuite() { shared = new Shared; }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    // The engine outlives the single test, so the delay time an earlier test left behind must be
    // reset here. With host.apply set, the values the label sends also land in the parameter,
    // where the tests read them back.
    FloatValueLabelTest() : engine(shared->engine.get()), bundle(shared->bundle) {
        time().setValue(time().getDefault(), 0);
        host.plugin = engine;
        host.apply = true;
        ui = std::make_unique<gui::OffscreenInterface>(gui::Rect(0, 0, 320, 240));
    }
    // Restores the picture after every test, even one that stopped at a failed assertion, because
    // the bundle is shared and one test removes and overwrites it.
    ~FloatValueLabelTest() override { shared->writeTapPicture(); }

    FloatPluginParameter& time() { return engine->delayLeft.delayTime; }
    FloatPluginParameterTransform& transform() { return engine->delayLeft.delayTime.transform; }
    std::string index() const { return std::to_string(engine->delayLeft.delayTime.getIndex()); }

    // Placed and styled as the product editor does it.
    FloatValueLabel* makeLabel() {
        auto* label = new FloatValueLabel(ui.get(), &time(), &transform(), &host);
        label->parent = ui->getWindow();
        label->autoSize = false;
        label->horizontalAlignment = 1;
        label->verticalAlignment = 1;
        label->text->bold = true;
        label->text->color = gui::Color(255, 255, 255, 255);
        label->setPosition(cAt);
        return label;
    }

    // Converts milliseconds to the parameter's own value and sets it directly, past the host, so
    // host.calls stays as it was. Tests that then look at the label call invalidate themselves.
    void setDisplay(float ms) { time().setValue(transform().invertDisplayValue(ms), 0); }

    gui::Rect redrawn() { return ui->getRootControl()->getRedrawRect(); }

    // Renders before reading, so that the text is the one the latest paint shows.
    std::string shown(FloatValueLabel* label) {
        ui->render();
        return label->text->text;
    }

    static Shared* shared;
    DuskvalePlugin* engine;
    const TemporaryBundle& bundle;
    RecordingHost host{nullptr};
    // Declared last and so destroyed first, while the host given to the label still exists.
    std::unique_ptr<gui::OffscreenInterface> ui;
};

FloatValueLabelTest::Shared* FloatValueLabelTest::shared = nullptr;

TEST_F(FloatValueLabelTest, TakesTheTapPicturesSizeAndShowsTheValueWithOneDecimal) {
    FloatValueLabel* label = makeLabel();
    EXPECT_EQ(gui::Rect(cAt, cTapWidth, cTapHeight), label->bounds.get());
    EXPECT_EQ("350.0", shown(label)); // the parameter's default
    setDisplay(1234.56f);
    label->invalidate();
    EXPECT_EQ("1234.6", shown(label));
    EXPECT_TRUE(host.calls.empty());
    // The transparent background leaves the window as it was: no tap picture in free display.
    EXPECT_NE(cTapColor, ui->render()->getPixel(cAt + gui::Point(1, 1)));
}

// A paint over the whole label draws the new text completely; one over a part of it asks for the
// rest.
TEST_F(FloatValueLabelTest, ANewValueIsPaintedOnceAndAPartialPaintAsksForTheRest) {
    FloatValueLabel* label = makeLabel();
    ui->render();
    EXPECT_TRUE(redrawn().isEmpty());
    setDisplay(400.0f);
    label->invalidate();
    const gui::Rect area(cAt, cTapWidth, cTapHeight);
    // Keeps the pixels of the first paint of the new value. Painting the same value again must
    // give the same pixels, which fails if the first paint was incomplete or the second draws over
    // it.
    const std::vector<gui::Color> once = pixelsIn(*ui->render(), area);
    EXPECT_EQ("400.0", label->text->text.get());
    EXPECT_TRUE(redrawn().isEmpty());
    label->invalidate();
    EXPECT_EQ(once, pixelsIn(*ui->render(), area));

    setDisplay(500.0f);
    // The rectangle counts from the label's own corner; in window coordinates it would miss a
    // label placed at (100, 100).
    label->invalidate(gui::Rect(0, 0, 4, 4));
    ui->render();
    EXPECT_EQ(area, redrawn());
}

TEST_F(FloatValueLabelTest, ADisabledLabelShowsADashAndTakesNoPress) {
    FloatValueLabel* label = makeLabel();
    EXPECT_EQ("350.0", shown(label));
    label->enabled = false;
    EXPECT_EQ(label->bounds.get(), redrawn()); // the switch alone repaints it
    EXPECT_EQ("-", shown(label));
    // On an enabled label this gesture would send a start, a change of ten steps and an end.
    ui->injectMouseDown(cInside);
    ui->injectMouseDrag(cInside - gui::Point(0, 20));
    ui->injectMouseUp(cInside - gui::Point(0, 20));
    EXPECT_TRUE(host.calls.empty());
    label->enabled = true;
    EXPECT_EQ("350.0", shown(label));
}

struct DragCase {
    // Negative offsets are upwards and raise the value. Each counts from the press, not from the
    // move before it.
    std::vector<int> moves; // pointer y offsets from the press, in order
    gui::ShiftState shift;
    // Empty when no move passes two pixels; the host then hears only the start and the end.
    std::vector<float> displays; // the display value after each set, from 350.0
};

class FloatValueLabelDragTest : public FloatValueLabelTest,
                                public ::testing::WithParamInterface<DragCase> {};

// A step is 1 ms, or 0.1 ms with Shift, for each full two pixels, once the pointer is more than
// two away. So 2 pixels do nothing, 3 give one step, and 4 or 5 give two.
TEST_P(FloatValueLabelDragTest, StepsPerTwoPixelsBeyondTwo) {
    const DragCase& c = GetParam();
    makeLabel();
    ui->injectMouseDown(cInside);
    std::vector<std::string> expected = {"start " + index()};
    for (int dy : c.moves)
        ui->injectMouseDrag(cInside + gui::Point(0, dy), c.shift);
    // Releases at the last offset, so the release itself adds no movement.
    ui->injectMouseUp(cInside + gui::Point(0, c.moves.back()), c.shift);
    ASSERT_EQ(c.displays.size(), host.values.size());
    for (size_t k = 0; k < c.displays.size(); ++k) {
        EXPECT_NEAR(c.displays[k], transform().transform(host.values[k]), 0.001f) << "set " << k;
        // The set text is copied from the host's own record, so the final comparison checks the
        // number and order of the calls, while the line above checks the values.
        expected.push_back(host.calls[k + 1]);
    }
    expected.push_back("end " + index());
    EXPECT_EQ(expected, host.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloatValueLabelDragTest,
    ::testing::Values(
        DragCase{{-1}, 0, {}}, DragCase{{-2}, 0, {}}, DragCase{{2}, 0, {}},
        DragCase{{-3}, 0, {351.0f}}, DragCase{{-4}, 0, {352.0f}}, DragCase{{-5}, 0, {352.0f}},
        DragCase{{3}, 0, {349.0f}}, DragCase{{4}, 0, {348.0f}}, DragCase{{5}, 0, {348.0f}},
        DragCase{{-3}, gui::cShiftKey, {350.1f}}, DragCase{{-4}, gui::cShiftKey, {350.2f}},
        DragCase{{-5}, gui::cShiftKey, {350.2f}}, DragCase{{5}, gui::cShiftKey, {349.8f}},
        // Slow moves add up until they pass two pixels.
        DragCase{{-1, -2, -3}, 0, {351.0f}},
        // The odd pixel is dropped: 5 up steps 2, the next 2 are not enough.
        DragCase{{-5, -7, -8}, 0, {352.0f, 353.0f}}, DragCase{{-10, -20}, 0, {355.0f, 360.0f}}));

TEST_F(FloatValueLabelTest, ADragBeyondTheLongestDelayEndsAtTheLongestDelay) {
    FloatValueLabel* label = makeLabel();
    setDisplay(4999.5f);
    ui->injectMouseDown(cInside);
    // Six pixels are three steps, which would lead from 4999.5 to 5002.5, past the limit of 5000.
    ui->injectMouseDrag(cInside - gui::Point(0, 6));
    // Holds the press beyond 250 ms, so that the release does not arm tap and the label shows the
    // number instead of TAP.
    ui->advanceTime(300);
    ui->injectMouseUp(cInside - gui::Point(0, 6));
    ASSERT_EQ(1u, host.values.size());
    EXPECT_FLOAT_EQ(time().getMax(), time().getValue());
    label->invalidate();
    EXPECT_EQ("5000.0", shown(label));
}

TEST_F(FloatValueLabelTest, AQuickClickArmsTapAndTheNextPressSetsTheTimeBetweenThePresses) {
    FloatValueLabel* label = makeLabel();
    ui->injectMouseDown(cInside);
    ui->advanceTime(100);
    ui->injectMouseUp(cInside);
    EXPECT_TRUE(label->isTapping());
    EXPECT_EQ("TAP", shown(label));
    EXPECT_EQ(cTapColor, ui->render()->getPixel(cAt + gui::Point(1, 1)));

    ui->advanceTime(300); // 400 ms after the first press
    ui->injectMouseDown(cInside);
    ui->injectMouseDrag(cInside - gui::Point(0, 30)); // moves during a tap change nothing
    // The value is already there before the release: the second press sends it.
    ASSERT_EQ(1u, host.values.size());
    EXPECT_NEAR(400.0f, transform().getDisplayValue(), 0.001f);
    ui->advanceTime(50);
    ui->injectMouseUp(cInside - gui::Point(0, 30)); // ends tapping even when quick
    EXPECT_FALSE(label->isTapping());
    EXPECT_EQ("400.0", shown(label));
    EXPECT_FALSE(label->getTapCancelTimer()->enabled);
    const std::string i = index();
    // The first click gives a start and an end without a set; the tapped value comes between the
    // second pair.
    EXPECT_EQ((std::vector<std::string>{"start " + i, "end " + i, "start " + i, host.calls[3],
                                        "end " + i}),
              host.calls);
    // rfind from position 0 finds the text only at the very beginning, so this is a prefix test.
    EXPECT_EQ(0u, host.calls[3].rfind("set " + i + " ", 0));
}

struct TapCase {
    int pressMs; // how long the first press is held
    int waitMs;  // from its release to the second press
    float display;
};

class FloatValueLabelTapTest : public FloatValueLabelTest,
                               public ::testing::WithParamInterface<TapCase> {};

// A tapped time outside the delay's range is sent as its limit.
TEST_P(FloatValueLabelTapTest, TheSecondPressSendsTheTimeSinceTheFirstWithinTheLimits) {
    const TapCase& c = GetParam();
    makeLabel();
    // A starting value that no case expects, so a tap that sent nothing cannot pass.
    setDisplay(800.0f);
    ui->injectMouseDown(cInside);
    ui->advanceTime(c.pressMs);
    ui->injectMouseUp(cInside);
    ui->advanceTime(c.waitMs);
    ui->injectMouseDown(cInside);
    ui->injectMouseUp(cInside);
    ASSERT_EQ(1u, host.values.size());
    EXPECT_NEAR(c.display, transform().getDisplayValue(), 0.001f);
    EXPECT_NEAR(c.display, transform().transform(host.values[0]), 0.001f);
}

// The time runs from press to press: 0 + 4 ms is raised to 10, 100 + 300 gives 400, and 250 + 4999
// = 5249 is cut to 5000. The last wait is 1 ms short of the end of tapping.
INSTANTIATE_TEST_SUITE_P(Table, FloatValueLabelTapTest,
                         ::testing::Values(TapCase{0, 4, 10.0f}, TapCase{100, 300, 400.0f},
                                           TapCase{250, 4999, 5000.0f}));

TEST_F(FloatValueLabelTest, WithoutASecondPressTapEndsAfterFiveSeconds) {
    FloatValueLabel* label = makeLabel();
    ui->injectMouseDown(cInside);
    ui->advanceTime(250); // the longest press that still arms
    ui->injectMouseUp(cInside);
    ASSERT_TRUE(label->isTapping());
    // The five seconds count from the release, so tapping still holds here, 5249 ms after the
    // press.
    ui->advanceTime(4999);
    EXPECT_EQ("TAP", shown(label));
    ui->advanceTime(1);
    EXPECT_FALSE(label->isTapping());
    EXPECT_EQ("350.0", shown(label));
    // Only the start and end of the click; running out of time sends no value.
    EXPECT_EQ(2u, host.calls.size());
}

TEST_F(FloatValueLabelTest, ALongPressNeverArmsTapAndAQuickDragDoes) {
    FloatValueLabel* label = makeLabel();
    ui->injectMouseDown(cInside);
    // One millisecond more than the longest press that arms tap.
    ui->advanceTime(251);
    ui->injectMouseUp(cInside);
    EXPECT_FALSE(label->isTapping());

    ui->injectMouseDown(cInside);
    // Three pixels up are one step, so the drag changes the value to 351 and its quick release
    // still arms tap.
    ui->injectMouseDrag(cInside - gui::Point(0, 3));
    ui->advanceTime(200);
    ui->injectMouseUp(cInside - gui::Point(0, 3));
    EXPECT_TRUE(label->isTapping());
    EXPECT_NEAR(351.0f, transform().getDisplayValue(), 0.001f);
    const std::string i = index();
    EXPECT_EQ((std::vector<std::string>{"start " + i, "end " + i, "start " + i, host.calls[3],
                                        "end " + i}),
              host.calls);
}

TEST_F(FloatValueLabelTest, SetTappingChangesOnlyOnADifferentValue) {
    FloatValueLabel* label = makeLabel();
    ui->render();
    label->setTapping(false);
    EXPECT_TRUE(redrawn().isEmpty());
    label->setTapping(true);
    EXPECT_TRUE(label->getTapCancelTimer()->enabled);
    EXPECT_EQ(label->bounds.get(), redrawn());
    // Calls the timer's handler directly instead of waiting; it must both end tapping and stop the
    // timer.
    label->tapCancelTimerTimer(nullptr);
    EXPECT_FALSE(label->isTapping());
    EXPECT_FALSE(label->getTapCancelTimer()->enabled);
}

// What the failed construction made (the label, its timer) leaves the user interface again.
TEST_F(FloatValueLabelTest, AMissingOrBrokenTapPictureFailsTheConstruction) {
    // The count before any attempt; each failed construction must bring it back to this number.
    const size_t components = ui->getComponents().size();
    std::remove(bundle.resource("TapDisplay.png").c_str());
    EXPECT_THROW(new FloatValueLabel(ui.get(), &time(), &transform(), &host), EResource);
    EXPECT_EQ(components, ui->getComponents().size());
    writeTextFile(bundle.resource("TapDisplay.png"), "not a picture");
    EXPECT_THROW(new FloatValueLabel(ui.get(), &time(), &transform(), &host), gui::EBitmap);
    EXPECT_EQ(components, ui->getComponents().size());
    // Runs past the five-second tap limit, so that a timer left behind by a failed construction
    // would get its chance to fire.
    ui->advanceTime(6000);
}

} // namespace
} // namespace editor_test
