// The interactive filter display at the product's size with dots drawn in code: geometry, hit
// testing, drags of each kind with the order of their sets and events, step clicks and drawing.

#include "editor/DuskvaleFilterController.h"
#include "editor/FilterCurve.h"

#include "foundation/BinaryData.h"
#include "gui/Bitmap.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/PngWriter.h"
#include "gui/support/SkinBitmaps.h"
#include "support/FileContents.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Area = DuskvaleFilterController::AreaType;
using guitest::paintDisc;

// Drives the display through an off-screen window and compares values, events and pixels.
// ProbeDisplay writes property sets and events into one log, so their order relative to each other
// can be checked. The fixture paints the dots as discs of one colour, so a pixel tells which dot
// lies on top and whether it is active. A test places both filters, which also renders and clears
// the log, then injects pointer input and reads the outcome. The display has to be painted before
// a dot can be hit, and pointer input takes window points, which at() makes from display points.
const gui::Point cOrigin(50, 60); // the display's top-left in the window
// Odd, so a dot has a centre pixel with five on each side: a centre at x 114 gives a square from
// 109 to 119.
constexpr int cDot = 11;
// The six colours differ from one another, so comparing one pixel identifies both the dot and its
// state.
const gui::Color cPeak1(255, 0, 0, 255);
const gui::Color cPeak1Active(255, 128, 0, 255);
const gui::Color cPeak2(0, 0, 255, 255);
const gui::Color cPeak2Active(0, 128, 255, 255);
const gui::Color cMiddle(0, 255, 0, 255);
const gui::Color cMiddleActive(128, 255, 0, 255);

// Logs the property sets of the display and its events, in order.
class ProbeDisplay : public DuskvaleFilterController {
public:
    // The null style makes the display create its own, which the fixture then fills with pictures.
    // The display subscribes to its own six events, so the sender must be the display itself.
    explicit ProbeDisplay(gui::UserInterface* ui) : DuskvaleFilterController(ui, nullptr) {
        change1 = makeHandler(this, &ProbeDisplay::onChange1);
        startChange1 = makeHandler(this, &ProbeDisplay::onStart1);
        endChange1 = makeHandler(this, &ProbeDisplay::onEnd1);
        change2 = makeHandler(this, &ProbeDisplay::onChange2);
        startChange2 = makeHandler(this, &ProbeDisplay::onStart2);
        endChange2 = makeHandler(this, &ProbeDisplay::onEnd2);
    }
    // Logs before passing the call on, so the name of a property precedes whatever the base class
    // does in response. Properties are told apart by address; those not in the table, such as the
    // colours, go unlogged. A set that leaves the value as it was adds no entry, which several
    // expected logs depend on.
    void propertyChange(const AbstractProperty* property) override {
        const std::pair<const AbstractProperty*, const char*> names[] = {
            {&frequency1, "frequency1"}, {&frequency2, "frequency2"}, {&peak1, "peak1"},
            {&peak2, "peak2"},           {&response1, "response1"},   {&response2, "response2"},
            {&slope1, "slope1"},         {&slope2, "slope2"}};
        for (const auto& [p, name] : names)
            if (p == property)
                log.push_back(name);
        DuskvaleFilterController::propertyChange(property);
    }
    void onChange1(void* sender) { event("change1", sender); }
    void onStart1(void* sender) { event("start1", sender); }
    void onEnd1(void* sender) { event("end1", sender); }
    void onChange2(void* sender) { event("change2", sender); }
    void onStart2(void* sender) { event("start2", sender); }
    void onEnd2(void* sender) { event("end2", sender); }
    void event(const char* name, void* sender) {
        log.push_back(name);
        EXPECT_EQ(this, sender);
    }
    // The events alone.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.find("change") != std::string::npos || e.find("Change") != std::string::npos ||
                e.rfind("start", 0) == 0 || e.rfind("end", 0) == 0)
                out.push_back(e);
        return out;
    }

    // Tests compare the whole list, so it has to be cleared after the setup and between the steps
    // of a gesture that are checked separately.
    std::vector<std::string> log;
};

class FilterDisplayTest : public ::testing::Test {
protected:
    // The pictures are painted before the first render because the hit test reads their size and
    // alpha. The log is cleared last, so a test starts with nothing from the setup in it.
    FilterDisplayTest() {
        display = new ProbeDisplay(&ui);
        DuskvaleFilterController::Style* style = display->getStyle();
        paintDisc(style->peak1, cDot, cPeak1);
        paintDisc(style->peak1Active, cDot, cPeak1Active);
        paintDisc(style->peak2, cDot, cPeak2);
        paintDisc(style->peak2Active, cDot, cPeak2Active);
        paintDisc(style->middle, cDot, cMiddle);
        paintDisc(style->middleActive, cDot, cMiddleActive);
        display->parent = ui.getWindow();
        display->setBounds(cOrigin.x, cOrigin.y, 229, 107);
        ui.render(); // places the dots
        display->log.clear();
    }

    // Window point of a display point.
    static gui::Point at(const gui::Point& p) { return p + cOrigin; }
    // Asks the curve, which follows a property at once, so the centre is right even before the
    // next render.
    gui::Point centre1() const { return display->getCurve1()->getPeakPosition(); }
    gui::Point centre2() const { return display->getCurve2()->getPeakPosition(); }
    // Halves in whole pixels: dots at x 45 and 137 give 91, and an odd sum loses half a pixel.
    gui::Point middle() const {
        const gui::Point a = centre1(), b = centre2();
        return gui::Point((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    gui::Point centreOf(Area area) const {
        return area == Area::cAreaFilter1   ? centre1()
               : area == Area::cAreaFilter2 ? centre2()
                                            : middle();
    }
    // Takes a display point. Tests call it straight after setting a property, with no render of
    // their own in between.
    gui::Color shown(const gui::Point& p) { return guitest::shownAt(ui, at(p)); }
    // Renders so that the dots are hit at their new places, then clears the log so that the four
    // sets don't show up in a test's expected events. Properties a test needs besides these are
    // best set before this call for the same reason.
    void place(float f1, float p1, float f2, float p2) {
        display->frequency1 = f1;
        display->peak1 = p1;
        display->frequency2 = f2;
        display->peak2 = p2;
        ui.render();
        display->log.clear();
    }
    // The display point that a frequency and peak map to.
    static gui::Point pointOf(float f, float p) {
        return gui::Point(int(229 * double(f)), int(64 * (1 - double(p))));
    }

    // Larger than the display on all sides, which covers x 50 to 279 and y 60 to 167.
    gui::OffscreenInterface ui{gui::Rect(0, 0, 400, 300)};
    ProbeDisplay* display;
};

using Log = std::vector<std::string>;

TEST_F(FilterDisplayTest, TheProductSizeMapsPositionsToValuesAndBack) {
    EXPECT_EQ(64, display->getCurve1()->getLevel());
    // The cut-off is x / 229 and stops at 0 and 1 for points beyond the sides.
    EXPECT_FLOAT_EQ(114.0f / 229.0f, display->positionToCutOff(gui::Point(114, 10)));
    EXPECT_FLOAT_EQ(0.0f, display->positionToCutOff(gui::Point(-3, 10)));
    EXPECT_FLOAT_EQ(1.0f, display->positionToCutOff(gui::Point(400, 10)));
    EXPECT_FLOAT_EQ(1.0f, display->positionToPeak(gui::Point(5, 0)));
    EXPECT_FLOAT_EQ(1.0f, display->positionToPeak(gui::Point(5, -20)));
    // The peak is measured against the level at y 64, not the full height: 1 - 32 / 64 = 0.5.
    // Anything below the level gives 0, as y 100 does further down.
    EXPECT_FLOAT_EQ(0.5f, display->positionToPeak(gui::Point(5, 32)));
    EXPECT_FLOAT_EQ(0.0f, display->positionToPeak(gui::Point(5, 64)));
    EXPECT_FLOAT_EQ(0.0f, display->positionToPeak(gui::Point(5, 100)));

    place(0.5f, 0.5f, 0.7f, 0.5f);
    // 229 * 0.5 = 114.5 is cut to 114, and 64 * (1 - 0.5) is 32.
    EXPECT_EQ(gui::Point(114, 32), centre1());
    EXPECT_EQ(gui::Rect(gui::Point(109, 27), cDot, cDot), display->getHitRect1());
    EXPECT_EQ(cPeak1, shown(gui::Point(114, 32)));
}

// Positions map to values through 1 / width in float and back through a truncated product, so
// at three columns (59, 118, 119) the dot lands one pixel left of where it was put.
TEST_F(FilterDisplayTest, ADotPutOnAPixelIsDrawnThereOrOnePixelLeft) {
    // Collects the columns where the round trip loses a pixel. The loops run over both end columns
    // and from the top to the level, the range in which the mapping isn't clamped.
    std::vector<int> shifted;
    for (int x = 0; x <= 229; ++x) {
        for (int y = 0; y <= 64; ++y) {
            const gui::Point p(x, y);
            display->frequency1 = display->positionToCutOff(p);
            display->peak1 = display->positionToPeak(p);
            // The row must come back exactly; the column may fall short by one pixel but may not
            // overshoot.
            ASSERT_EQ(y, centre1().y);
            ASSERT_LE(x - centre1().x, 1);
            ASSERT_GE(x - centre1().x, 0);
            // Recorded in the first row alone, or a shifted column would appear once for each of
            // the 65 rows.
            if (y == 0 && centre1().x != x)
                shifted.push_back(x);
        }
    }
    EXPECT_EQ((std::vector<int>{59, 118, 119}), shifted);
}

TEST_F(FilterDisplayTest, DotsAreHitInTheOrderDotOneDotTwoMiddle) {
    // Before the first paint nothing is hit.
    ProbeDisplay fresh(&ui);
    EXPECT_EQ(Area::cAreaNone, fresh.selectArea(gui::Point(68, 32)));

    place(0.3f, 0.5f, 0.3f, 0.5f); // dot 1 over dot 2, the middle dot under both
    EXPECT_EQ(Area::cAreaFilter1, display->selectArea(centre1()));
    EXPECT_EQ(cPeak1, shown(centre1()));
    // Dots at x 68 and 160 put the middle dot at 114, so none of the three squares overlap and
    // each area is hit on its own.
    place(0.3f, 0.5f, 0.7f, 0.5f);
    EXPECT_EQ(Area::cAreaFilter1, display->selectArea(centre1()));
    EXPECT_EQ(Area::cAreaFilter2, display->selectArea(centre2()));
    EXPECT_EQ(Area::cAreaMiddle, display->selectArea(middle()));
    EXPECT_EQ(cMiddle, shown(middle()));
    EXPECT_EQ(Area::cAreaNone, display->selectArea(gui::Point(2, 100)));
    // The transparent corner of a dot's square is no hit.
    EXPECT_EQ(Area::cAreaNone, display->selectArea(display->getHitRect1().getTopLeft()));
}

// Alpha 64 left of the centre, 65 at it, opaque to the right.
void fadeLeftHalf(gui::Bitmap* dot, gui::Color c) {
    dot->resize(cDot, cDot);
    dot->hasAlpha = true;
    gui::Color row[cDot];
    // Column 5 is the centre, so the limit between 64 and 65 falls exactly there. The columns are
    // filled from top to bottom, so this picture has no transparent corners.
    for (int x = 0; x < cDot; ++x)
        row[x] = gui::Color(c.r, c.g, c.b, x < 5 ? 64 : x == 5 ? 65 : 255);
    for (int y = 0; y < cDot; ++y)
        dot->writeLine(y, row);
}

TEST_F(FilterDisplayTest, ALineOfTheLineColourJoinsTheDotsUnderTheMiddleDot) {
    display->lineColor = gui::Color(250, 240, 230, 255);
    place(0.3f, 0.5f, 0.7f, 0.5f); // dots at (68, 32) and (160, 32), above both curves
    // x 100 and x 140 lie in the gaps between the dots' squares, which cover 63 to 73, 109 to 119
    // and 155 to 165.
    EXPECT_EQ(display->lineColor.get(), shown(gui::Point(100, 32)));
    EXPECT_EQ(display->lineColor.get(), shown(gui::Point(140, 32)));
    // One row above the line, which shows that it doesn't spread upward.
    EXPECT_NE(display->lineColor.get(), shown(gui::Point(100, 31)));
    EXPECT_EQ(cMiddle, shown(middle()));
}

TEST_F(FilterDisplayTest, AlphaOf64OrLessFallsThroughToTheNextDot) {
    fadeLeftHalf(display->getStyle()->peak1, cPeak1);
    place(0.3f, 0.5f, 0.3f, 0.5f);
    const gui::Point c = centre1();
    EXPECT_EQ(Area::cAreaFilter2, display->selectArea(c + gui::Point(-1, 0))); // alpha 64
    EXPECT_EQ(Area::cAreaFilter1, display->selectArea(c));                     // alpha 65
    // Two pixels right of the centre dot 1 is opaque, so the press goes to it although dot 2 lies
    // at the same place.
    ui.injectMouseDown(at(c + gui::Point(2, 0)));
    ui.injectMouseUp(at(c + gui::Point(2, 0)));
    EXPECT_EQ((Log{"start1", "end1"}), display->log);
    display->log.clear();

    // Dot 2 at x 76 reaches over the middle dot at x 68; dot 1 at x 60 does not reach x 72.
    fadeLeftHalf(display->getStyle()->peak2, cPeak2);
    // The half pixel keeps rounding in float from tipping the product below the whole number: 60.5
    // and 76.5 are cut to 60 and 76.
    place(60.5f / 229, 0.5f, 76.5f / 229, 0.5f);
    ASSERT_EQ(68, middle().x);
    // This point is x 72. It is column 1 of dot 2, with alpha 64, so the test moves on to the
    // middle dot, whose square reaches from 63 to 73.
    EXPECT_EQ(Area::cAreaMiddle, display->selectArea(centre2() + gui::Point(-4, 0)));
    EXPECT_EQ(Area::cAreaFilter2, display->selectArea(centre2()));
    ui.injectMouseDown(at(centre2() + gui::Point(-4, 0)));
    ui.injectMouseUp(at(centre2() + gui::Point(-4, 0)));
    // A press on the middle dot is a gesture on both filters, so both start before either ends.
    EXPECT_EQ((Log{"start1", "start2", "end1", "end2"}), display->log);
}

struct ClickCase {
    Area area;
    std::vector<std::string> log;
};

class FilterDisplayClickTest : public FilterDisplayTest,
                               public ::testing::WithParamInterface<ClickCase> {};

// The window system reports the pointer at the release point before every release; a click
// that did not move must leave the values off the pixel grid as they were.
TEST_P(FilterDisplayClickTest, AClickWithoutMotionChangesNothing) {
    const ClickCase& c = GetParam();
    // 229 * 0.3 = 68.7 is drawn at x 68, and reading that pixel back would give 68 / 229, about
    // 0.297, instead of 0.3.
    place(0.3f, 0.4f, 0.7f, 0.25f); // none of them on a pixel: a drag step would snap them
    const gui::Point p = centreOf(c.area);
    ASSERT_EQ(c.area, display->selectArea(p));
    // With none of these at the press does a click step a value. Option and Command together must
    // count as the start of a drag, unlike Command alone.
    for (gui::ShiftState shift : {0, gui::cOptionKey, gui::cCommandKey | gui::cOptionKey}) {
        ui.injectMouseDown(at(p), shift);
        // Released with Command, which would mirror the other dot during a drag; without motion
        // even that must set nothing.
        ui.injectMouseUp(at(p), gui::cCommandKey);
        EXPECT_EQ(c.log, display->log) << "shift " << shift;
        display->log.clear();
    }
    // Exact comparison on purpose: a value written back through the pixel grid would differ.
    EXPECT_EQ(0.3f, display->frequency1.get());
    EXPECT_EQ(0.4f, display->peak1.get());
    EXPECT_EQ(0.7f, display->frequency2.get());
    EXPECT_EQ(0.25f, display->peak2.get());
}

TEST_F(FilterDisplayTest, AReleaseAwayFromTheLastMoveTakesItsPoint) {
    place(0.3f, 0.5f, 0.7f, 0.5f);
    const gui::Point c1 = centre1();
    ui.injectMouseDown(at(c1));
    // No drag is injected, so the release itself has to make the last step, before the end event.
    // The row is the same and 0.5 maps exactly to y 32 and back, so the peak isn't logged.
    ui.injectMouseUp(at(c1 + gui::Point(6, 0)));
    EXPECT_EQ((Log{"start1", "frequency1", "change1", "end1"}), display->log);
    EXPECT_EQ(c1 + gui::Point(6, 0), centre1());
}

INSTANTIATE_TEST_SUITE_P(Dots, FilterDisplayClickTest,
                         ::testing::Values(ClickCase{Area::cAreaFilter1, {"start1", "end1"}},
                                           ClickCase{Area::cAreaFilter2, {"start2", "end2"}},
                                           ClickCase{Area::cAreaMiddle,
                                                     {"start1", "start2", "end1", "end2"}}));

// A dot of either filter: its number, the other filter's frequency and the values of each.
struct DotCase {
    // Pointers to members let one test body drive either dot. The other filter's values are there
    // to check that a plain drag leaves them alone.
    Area area;
    std::string n;
    float otherStart;
    Property<float> DuskvaleFilterController::*frequency;
    Property<float> DuskvaleFilterController::*peak;
    Property<float> DuskvaleFilterController::*otherFrequency;
    Property<float> DuskvaleFilterController::*otherPeak;
};

// GoogleTest finds this overload by the argument's type and prints it for a failing case, in place
// of the raw bytes of the struct.
void PrintTo(const DotCase& c, std::ostream* out) {
    *out << "dot " << c.n;
}

class FilterDisplayDotTest : public FilterDisplayTest,
                             public ::testing::WithParamInterface<DotCase> {
protected:
    float value(Property<float> DuskvaleFilterController::*property) const {
        return (display->*property).get();
    }
};

TEST_P(FilterDisplayDotTest, DraggingADotSetsItsFrequencyAndPeakAndStopsAtTheEdges) {
    const DotCase& c = GetParam();
    const std::string n = c.n;
    // The dragged dot at (114, 32), the other away from it and lower.
    if (c.area == Area::cAreaFilter1)
        place(0.5f, 0.5f, c.otherStart, 0.25f);
    else
        place(c.otherStart, 0.25f, 0.5f, 0.5f);
    const float otherFrequency = value(c.otherFrequency);
    const float otherPeak = value(c.otherPeak);
    // The press is at (116, 33), and the offset of (2, 1) from the centre has to last through the
    // drag, or the dot would jump under the pointer.
    const gui::Point grab = centreOf(c.area) + gui::Point(2, 1); // off-centre: the offset is kept
    ASSERT_EQ(c.area, display->selectArea(grab));
    ui.injectMouseDown(at(grab));
    EXPECT_EQ(Log{"start" + n}, display->log);
    // The pointer reaches (136, 23). Less the offset, the dot is at (134, 22), so the peak is 1 -
    // 22 / 64 = 42 / 64.
    ui.injectMouseDrag(at(grab + gui::Point(20, -10)));
    EXPECT_EQ((Log{"start" + n, "frequency" + n, "peak" + n, "change" + n}), display->log);
    EXPECT_FLOAT_EQ(134.0f / 229.0f, value(c.frequency));
    EXPECT_FLOAT_EQ(42.0f / 64.0f, value(c.peak));
    EXPECT_EQ(gui::Point(134, 22), centreOf(c.area));
    // Far beyond the top left corner: the frequency stops at 0 and the peak at 1, each on its own.
    ui.injectMouseDrag(at(gui::Point(-100, -100)));
    EXPECT_FLOAT_EQ(0.0f, value(c.frequency));
    EXPECT_FLOAT_EQ(1.0f, value(c.peak));
    ui.injectMouseDrag(at(gui::Point(500, 300)));
    EXPECT_FLOAT_EQ(1.0f, value(c.frequency));
    EXPECT_FLOAT_EQ(0.0f, value(c.peak));
    display->log.clear();
    // Neither value changes, so no property is logged, yet the move still reports a change.
    ui.injectMouseDrag(at(gui::Point(600, 300))); // clamped alike: the event still fires
    EXPECT_EQ((Log{"change" + n}), display->log);
    ui.injectMouseUp(at(gui::Point(600, 300)));
    EXPECT_EQ("end" + n, display->log.back());
    // Exact comparison, since a plain drag must not write the other filter's values at all.
    EXPECT_EQ(otherFrequency, value(c.otherFrequency));
    EXPECT_EQ(otherPeak, value(c.otherPeak));
    EXPECT_EQ(Area::cAreaNone, display->getPressedArea());
}

using D = DuskvaleFilterController;
// The other dot starts at x 160 or 45 and y 48, so its square and the middle dot's stay clear of
// the press near (116, 33).
INSTANTIATE_TEST_SUITE_P(Dots, FilterDisplayDotTest,
                         ::testing::Values(DotCase{Area::cAreaFilter1, "1", 0.7f, &D::frequency1,
                                                   &D::peak1, &D::frequency2, &D::peak2},
                                           DotCase{Area::cAreaFilter2, "2", 0.2f, &D::frequency2,
                                                   &D::peak2, &D::frequency1, &D::peak1}));

// Option and Command, which link or mirror a filter's dot, change nothing for the middle dot.
TEST_F(FilterDisplayTest, DraggingTheMiddleDotMovesBothFilters) {
    // The keys are held during the move, not at the press, where Command would ask for a step
    // instead of a drag.
    for (gui::ShiftState shift : {0, gui::cOptionKey, gui::cCommandKey}) {
        place(0.3f, 0.5f, 0.7f, 0.25f);
        const gui::Point c1 = centre1(), c2 = centre2(), m = middle();
        ui.injectMouseDown(at(m));
        // While the middle dot is pressed, both fills take the active colour.
        EXPECT_EQ(display->getFilterColor(true), display->getFilterColor1());
        EXPECT_EQ(display->getFilterColor(true), display->getFilterColor2());
        ui.injectMouseDrag(at(m + gui::Point(10, 5)), shift);
        // Both frequencies are set, then both peaks, and the change events come after all four. A
        // handler of the first change therefore already sees the final values of both filters.
        EXPECT_EQ((Log{"start1", "start2", "frequency1", "frequency2", "peak1", "peak2", "change1",
                       "change2"}),
                  display->log)
            << "shift " << shift;
        display->log.clear();
        ui.injectMouseUp(at(m + gui::Point(10, 5))); // where the last move was: no further step
        EXPECT_EQ((Log{"end1", "end2"}), display->log);
        // Each dot moved with the pointer, give or take the halving of their distance.
        EXPECT_NEAR(c1.x + 10, centre1().x, 1) << "shift " << shift;
        EXPECT_NEAR(c1.y + 5, centre1().y, 1) << "shift " << shift;
        EXPECT_NEAR(c2.x + 10, centre2().x, 1) << "shift " << shift;
        EXPECT_NEAR(c2.y + 5, centre2().y, 1) << "shift " << shift;
    }
}

TEST_F(FilterDisplayTest, AnOptionDragOfDotTwoMovesDotOneAlongAndAnEdgeStopsOnlyOneOfThem) {
    place(0.2f, 0.5f, 0.6f, 0.5f); // dot 1 at x 45, dot 2 at x 137: distance 92
    const gui::Point c2 = centre2();
    ui.injectMouseDown(at(c2));
    // Linking begins at this move, not at the press. Filter 1 is set and reported first although
    // dot 2 is the one dragged, and both values are in place before the first change event.
    ui.injectMouseDrag(at(c2 + gui::Point(10, 0)), gui::cOptionKey);
    EXPECT_EQ((Log{"start2", "frequency1", "frequency2", "change1", "change2"}), display->log);
    EXPECT_TRUE(display->isLinked());
    EXPECT_EQ(gui::Point(55, 32), centre1());
    EXPECT_EQ(gui::Point(147, 32), centre2());
    // Dot 1 reaches the left edge and stops; dot 2 goes on.
    ui.injectMouseDrag(at(c2 + gui::Point(-80, 0)), gui::cOptionKey);
    // Dot 2 is at 137 - 80 = 57. Dot 1 would be at 57 - 92 = -35 and stops at 0, so the distance
    // shrinks for the time being.
    EXPECT_EQ(0, centre1().x);
    EXPECT_EQ(57, centre2().x);
    // Coming back, the captured offset restores the distance.
    ui.injectMouseDrag(at(c2), gui::cOptionKey);
    EXPECT_EQ(45, centre1().x);
    EXPECT_EQ(137, centre2().x);
    ui.injectMouseUp(at(c2), gui::cOptionKey);
    EXPECT_EQ("end2", display->log.back());
}

TEST_F(FilterDisplayTest, AnOddDistanceLosesOnePixelWhenLinkingStarts) {
    // One pixel more than 0.6 puts dot 2 at x 138 against dot 1 at 45.
    place(0.2f, 0.5f, 0.6f + 1.0f / 229, 0.5f); // distance 93
    ASSERT_EQ(93, centre2().x - centre1().x);
    const gui::Point c1 = centre1();
    ui.injectMouseDown(at(c1));
    ui.injectMouseDrag(at(c1 + gui::Point(3, 0)), gui::cOptionKey);
    EXPECT_EQ(c1.x + 3, centre1().x);
    // In whole pixels half of 93 is 46, and twice 46 is 92. The dragged dot follows the pointer
    // exactly, so the other one takes up the difference.
    EXPECT_EQ(92, centre2().x - centre1().x);
    ui.injectMouseUp(at(c1 + gui::Point(3, 0)));
}

TEST_F(FilterDisplayTest, ACommandDragMirrorsTheOtherDotAndReportsItFirst) {
    place(0.3f, 0.5f, 0.7f, 0.5f);
    const gui::Point c1 = centre1(), c2 = centre2();
    // The point both dots are mirrored at, halfway between them at the press: (114, 32).
    const gui::Point mirror((c1.x + c2.x) / 2, (c1.y + c2.y) / 2);
    // Command with Option at the press starts a drag, not a response step.
    ui.injectMouseDown(at(c1), gui::cCommandKey | gui::cOptionKey);
    EXPECT_EQ(Log{"start1"}, display->log);
    EXPECT_EQ(GenericFilter::cLowPass, display->response1.get());
    ui.injectMouseDrag(at(c1 + gui::Point(10, 8)), gui::cCommandKey);
    EXPECT_TRUE(display->isMirroring());
    EXPECT_FALSE(display->isLinked());
    // The other filter is finished, change event included, before the dragged one is set. This
    // differs from linking, where both are set before either reports.
    EXPECT_EQ((Log{"start1", "frequency2", "peak2", "change2", "frequency1", "peak1", "change1"}),
              display->log);
    const gui::Point q = c1 + gui::Point(10, 8);
    EXPECT_EQ(q, centre1());
    // The dragged dot is at (78, 40), so the other belongs at (228 - 78, 64 - 40) = (150, 24).
    EXPECT_EQ(mirror + mirror - q, centre2());
    // Beyond the top right corner: the mirrored dot stops at the bottom left.
    ui.injectMouseDrag(at(gui::Point(400, -50)), gui::cCommandKey);
    EXPECT_EQ(1.0f, display->frequency1.get());
    EXPECT_EQ(1.0f, display->peak1.get());
    EXPECT_EQ(0.0f, display->frequency2.get());
    EXPECT_EQ(0.0f, display->peak2.get());
    ui.injectMouseUp(at(gui::Point(400, -50)), gui::cCommandKey);
    EXPECT_EQ("end1", display->log.back());
}

TEST_F(FilterDisplayTest, ACommandDragOfDotTwoReportsFilterOneFirst) {
    place(0.3f, 0.5f, 0.7f, 0.5f);
    const gui::Point c2 = centre2();
    ui.injectMouseDown(at(c2));
    ui.injectMouseDrag(at(c2 + gui::Point(-4, 0)), gui::cCommandKey | gui::cOptionKey);
    // The order shows that Command wins over Option during a move: linking would log frequency2
    // before change1. The move is horizontal, so neither peak is logged.
    EXPECT_EQ((Log{"start2", "frequency1", "change1", "frequency2", "change2"}), display->log);
    ui.injectMouseUp(at(c2));
}

// The values before and after are plain numbers because the same case type serves responses and
// slopes; the key decides which of the two is meant.
struct StepCase {
    Area area;
    gui::ShiftState shift;
    int before;
    int after;
    std::vector<std::string> log;
};

class FilterDisplayStepTest : public FilterDisplayTest,
                              public ::testing::WithParamInterface<StepCase> {};

TEST_P(FilterDisplayStepTest, AClickStepsAValueAsOneWholeGesture) {
    const StepCase& c = GetParam();
    // Both filters start from the same value, so a step that reached the wrong filter or both
    // would show.
    display->response1 = GenericFilter::Response(c.before);
    display->response2 = GenericFilter::Response(c.before);
    display->slope1 = GenericFilter::Slope(c.before);
    display->slope2 = GenericFilter::Slope(c.before);
    place(0.3f, 0.5f, 0.7f, 0.5f);
    const gui::Point p = centreOf(c.area);
    ui.injectMouseDown(at(p), c.shift);
    // The step ends its gesture at the press, so moving on with the button held must neither drag
    // the dot nor step again.
    ui.injectMouseDrag(at(p + gui::Point(30, 10)), c.shift); // changes nothing more
    ui.injectMouseUp(at(p + gui::Point(30, 10)), c.shift);
    EXPECT_EQ(c.log, display->log);
    // Shift selects the slope whatever else is held; without it the step goes to the response.
    const bool response = (c.shift & gui::cShiftKey) == 0;
    const int value1 = response ? int(display->response1.get()) : int(display->slope1.get());
    const int value2 = response ? int(display->response2.get()) : int(display->slope2.get());
    EXPECT_EQ(c.area == Area::cAreaFilter1 ? c.after : c.before, value1);
    EXPECT_EQ(c.area == Area::cAreaFilter2 ? c.after : c.before, value2);
    EXPECT_EQ(gui::Point(68, 32), centre1()); // no drag
}

// The cases cover the wrap at the end, response 2 to 0 and slope 3 to 1, and the way out of slope
// 0. Command on the middle dot steps nothing but still reports the start and end of both filters.
INSTANTIATE_TEST_SUITE_P(
    Steps, FilterDisplayStepTest,
    ::testing::Values(
        StepCase{
            Area::cAreaFilter1, gui::cCommandKey, 2, 0, {"start1", "response1", "change1", "end1"}},
        StepCase{
            Area::cAreaFilter1, gui::cCommandKey, 0, 1, {"start1", "response1", "change1", "end1"}},
        StepCase{
            Area::cAreaFilter2, gui::cCommandKey, 1, 2, {"start2", "response2", "change2", "end2"}},
        StepCase{Area::cAreaFilter2, gui::cShiftKey, 3, 1, {"start2", "slope2", "change2", "end2"}},
        StepCase{Area::cAreaFilter2, gui::cShiftKey, 0, 1, {"start2", "slope2", "change2", "end2"}},
        StepCase{Area::cAreaFilter1, gui::cShiftKey, 1, 2, {"start1", "slope1", "change1", "end1"}},
        // Shift wins over Command with Option.
        StepCase{Area::cAreaFilter1,
                 gui::cShiftKey | gui::cCommandKey | gui::cOptionKey,
                 2,
                 3,
                 {"start1", "slope1", "change1", "end1"}},
        StepCase{Area::cAreaMiddle, gui::cCommandKey, 1, 1, {"start1", "start2", "end1", "end2"}}));

TEST_F(FilterDisplayTest, NextResponseAndNextSlopeWrapAndMendStrayValues) {
    using F = DuskvaleFilterController;
    EXPECT_EQ(GenericFilter::cHighPass, F::nextResponse(GenericFilter::cLowPass));
    EXPECT_EQ(GenericFilter::cBandPass, F::nextResponse(GenericFilter::cHighPass));
    EXPECT_EQ(GenericFilter::cLowPass, F::nextResponse(GenericFilter::cBandPass));
    // A value outside the enumeration goes to the first response instead of being counted up
    // further.
    EXPECT_EQ(GenericFilter::cLowPass, F::nextResponse(GenericFilter::Response(7)));
    EXPECT_EQ(GenericFilter::cSlope24dB, F::nextSlope(GenericFilter::cSlope12dB));
    EXPECT_EQ(GenericFilter::cSlope48dB, F::nextSlope(GenericFilter::cSlope24dB));
    EXPECT_EQ(GenericFilter::cSlope12dB, F::nextSlope(GenericFilter::cSlope48dB));
    // No slope leads into the cycle of 12, 24 and 48 dB, but the cycle doesn't lead back to it: 48
    // dB goes to 12 dB.
    EXPECT_EQ(GenericFilter::cSlope12dB, F::nextSlope(GenericFilter::cNoSlope));
}

TEST_F(FilterDisplayTest, HoveringADotMakesItAndItsFillActive) {
    place(0.3f, 0.5f, 0.7f, 0.5f);
    EXPECT_EQ(cPeak2, shown(centre2()));
    ui.injectMouseDrag(at(centre2())); // a move without a press: the pointer hovers
    ui.hoverTo(at(centre2()));
    EXPECT_EQ(Area::cAreaFilter2, display->getActiveArea());
    EXPECT_EQ(display->activeColor.get(), display->getFilterColor2());
    EXPECT_EQ(display->normalColor.get(), display->getFilterColor1());
    EXPECT_EQ(cPeak2Active, shown(centre2()));
    // The middle dot belongs to both filters, so the fill of filter 1 turns active as well.
    ui.hoverTo(at(middle()));
    EXPECT_EQ(display->activeColor.get(), display->getFilterColor1());
    EXPECT_EQ(cMiddleActive, shown(middle()));
    ui.hoverTo(at(gui::Point(2, 100)));
    EXPECT_EQ(Area::cAreaNone, display->getActiveArea());
    EXPECT_EQ(display->normalColor.get(), display->getFilterColor2());
}

TEST_F(FilterDisplayTest, ASwitchedOffFilterIsDrawnAtHalfAlphaAndItsDotIsNot) {
    // At alpha 200 the background keeps 55 / 255 of its brightness. Half of that alpha is 100,
    // which leaves 155 / 255.
    display->normalColor = gui::Color(0, 0, 0, 200);
    display->lineColor = gui::Color(0, 0, 0, 200);
    place(0.5f, 0.5f, 0.9f, 0.5f);
    const gui::Point under(20, 90); // below filter 1's flat part, beyond filter 2's curve
    const gui::Point line(20, 64);  // the middle of that flat part's line
    const int background = guitest::shownAt(ui, gui::Point(10, 10)).g;
    // The background must be bright enough to tell the two states apart: even at 100 they are
    // about 21 and 60, far beyond the tolerance of 2.
    ASSERT_GT(background, 100);
    EXPECT_NEAR(background * 55 / 255, shown(under).g, 2);
    EXPECT_NEAR(background * 55 / 255, shown(line).g, 2);
    display->filterEnabled1 = false;
    EXPECT_NEAR(background * 155 / 255, shown(under).g, 2);
    EXPECT_NEAR(background * 155 / 255, shown(line).g, 2);
    EXPECT_EQ(cPeak1, shown(centre1()));
}

// A band-pass curve keeps the third segment and its end point from before; once its slope
// changes, that segment's rectangle reaches beyond the right foot, and it must not be drawn.
TEST_F(FilterDisplayTest, ABandPassCurveDrawsOnlyTwoSegments) {
    const gui::Color fill(0, 0, 0, 255);
    display->normalColor = fill;
    display->response2 = GenericFilter::cLowPass;
    // The foot is then 229 pixels right of the peak, and this is the low-pass point that stays
    // behind when the response changes.
    display->slope1 = GenericFilter::cNoSlope; // the widest fall
    place(0.3f, 0.5f, 0.0f, 0.5f);             // filter 2 ends at x 114
    const gui::Point under(120, 106);
    const gui::Color background = shown(gui::Point(120, 2));
    ASSERT_NE(fill, background);
    EXPECT_EQ(fill, shown(under)); // under the low-pass's falling side
    // The response has to change before the slope. In the other order the low-pass foot would
    // first move in to 45 pixels, and no rectangle would reach the tested point.
    display->response1 = GenericFilter::cBandPass;
    display->slope1 = GenericFilter::cSlope48dB;
    // Makes sure the case is a real one: the leftover rectangle runs from 113 to 297 and so
    // contains x 120, while the band-pass ends at 113.
    ASSERT_EQ(gui::Rect(68 + 45, 0, 68 + 229, 107), display->getCurve1()->getSegmentRect(2));
    EXPECT_EQ(background, shown(under));
    EXPECT_EQ(fill, shown(gui::Point(90, 106))); // under its right side
}

TEST_F(FilterDisplayTest, NewBoundsMakeNewCurvesWithTheFiltersValues) {
    place(0.25f, 0.75f, 0.5f, 0.0f);
    display->response2 = GenericFilter::cBandPass;
    display->slope2 = GenericFilter::cSlope48dB;
    display->setBounds(0, 0, 300, 200);
    // Fetched after the new bounds, because they replace the curves and an earlier pointer would
    // refer to the former one.
    FilterCurve* curve = display->getCurve2();
    EXPECT_EQ(300, curve->getWidth());
    // 200 * 0.6 = 120. Filter 1's peak of 0.75 then lies at 120 * 0.25 = 30, as checked below.
    EXPECT_EQ(120, curve->getLevel());
    EXPECT_EQ(2, curve->response.get());
    EXPECT_EQ(3, curve->slope.get());
    EXPECT_EQ(gui::Point(150, 120), curve->getPeakPosition());
    EXPECT_EQ(gui::Point(75, 30), display->getCurve1()->getPeakPosition());
    EXPECT_FLOAT_EQ(0.5f, display->positionToCutOff(gui::Point(150, 0)));
}

TEST_F(FilterDisplayTest, AZeroSizedDisplayMapsEveryPointToZero) {
    display->setBounds(0, 0, 0, 0);
    EXPECT_EQ(0.0f, display->positionToCutOff(gui::Point(10, 10)));
    // A point above the top would give 1 on a display of normal size; without a height the answer
    // is 0, and nothing is divided by zero.
    EXPECT_EQ(0.0f, display->positionToPeak(gui::Point(10, -10)));
}

TEST(FilterDisplayStyle, LoadsTheSixPicturesInOrderAndFailsOnAMissingOne) {
    TemporaryBundle bundle;
    const char* names[] = {"Mid.png", "P1.png", "P2.png", "MidA.png", "P1A.png", "P2A.png"};
    for (int i = 0; i < 6; ++i) {
        // Picture i is i + 1 pixels wide and one high, at four bytes a pixel, so its width alone
        // tells after loading which file went into which slot.
        std::vector<unsigned char> rgba(size_t(4 * (i + 1)), 255);
        writeTextFile(bundle.resource(names[i]),
                      gui::encodePngRgba(i + 1, 1, rgba.data(), rgba.size()));
    }
    gui::OffscreenInterface ui(gui::Rect(0, 0, 100, 100));
    auto* display = new DuskvaleFilterController(&ui, nullptr);
    display->loadFromResource(names[0], names[1], names[2], names[3], names[4], names[5]);
    DuskvaleFilterController::Style* s = display->getStyle();
    // In the order of the arguments: the three normal pictures, then the three active ones, with
    // the middle dot first in both groups.
    const gui::Bitmap* loaded[] = {s->middle,       s->peak1,       s->peak2,
                                   s->middleActive, s->peak1Active, s->peak2Active};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i + 1, loaded[i]->getWidth()) << names[i];

    // A display given a style uses it and makes none.
    auto* shared = new DuskvaleFilterController::Style(&ui);
    auto* second = new DuskvaleFilterController(&ui, shared);
    EXPECT_EQ(shared, second->getStyle());
    // The other five files exist, so the exception can come only from the missing one.
    EXPECT_THROW(
        second->loadFromResource(names[0], "Missing.png", names[2], names[3], names[4], names[5]),
        EResource);
}

} // namespace
