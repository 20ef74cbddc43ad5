// The fixed text colours stay readable (WCAG contrast) on what the skins put under them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/FilterParameterSet.h"
#include "resources/skins/SkinStyle.h"
#include "resources/support/BuiltSkins.h"
#include "resources/support/InstalledBundle.h"

using resources_test::builtSkin;
using resources_test::contrast;
using resources_test::over;

namespace {

const gui::Color cCaption(42, 52, 26, 255);
const gui::Color cBankUsed(0, 0, 0, 200);
const gui::Color cWhite(255, 255, 255, 255);
const gui::Color cBlack(0, 0, 0, 255);
const gui::Color cDisplayLine(102, 112, 88, 200);

struct Region {
    int left, top, right, bottom; // pixels left <= x < right, top <= y < bottom
};

// The lowest contrast of a text colour (alpha blended over each pixel) against the pixels of a
// region, optionally with an overlay drawn over the skin first.
double lowest(const std::string& skin, const Region& r, gui::Color text,
              const std::string& overlay = "") {
    gui::Bitmap& b = builtSkin(skin);
    double least = 21;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            gui::Color under = b.getPixel(gui::Point(x, y));
            EXPECT_EQ(under.a, 255) << skin << " under the text at " << x << ", " << y;
            if (!overlay.empty())
                under = over(builtSkin(overlay).getPixel(gui::Point(x, y)), under);
            least = std::min(least, contrast(over(text, under), under));
        }
    return least;
}

gui::Color toColor(const skins::Colour& c) {
    auto byte = [](float v) { return static_cast<unsigned char>(std::lround(v * 255)); };
    return gui::Color(byte(c.r), byte(c.g), byte(c.b), 255);
}

} // namespace

TEST(SkinContrast, CaptionsOnKeyFacesInEveryState) {
    for (const char* state : {"Normal", "Active", "Down"}) {
        SCOPED_TRACE(state);
        const std::string s = state;
        EXPECT_GE(lowest("ButtonGeneric" + s + ".png", {3, 3, 45, 17}, cCaption), 4.5);
        EXPECT_GE(lowest("Button" + s + ".png", {3, 3, 45, 11}, cCaption), 4.5);
        EXPECT_GE(lowest("ButtonPresets" + s + ".png", {3, 3, 132, 17}, cCaption), 4.5);
        EXPECT_GE(lowest("ButtonLearn" + s + ".png", {24, 3, 73, 19}, cCaption), 4.5);
        for (const char* lamp : {"ButtonSlotBankOff.png", "ButtonSlotBankOn.png"})
            EXPECT_GE(lowest("ButtonSlotBank" + s + ".png", {3, 2, 15, 11}, cBankUsed, lamp), 4.5)
                << lamp;
    }
}

TEST(SkinContrast, WhiteTextOnTheDarkWindows) {
    EXPECT_GE(lowest("TapDisplay.png", {10, 2, 49, 15}, cWhite), 4.5);
    for (int top : {42, 264})
        EXPECT_GE(lowest("Background.png", {151, top + 2, 199, top + 15}, cWhite), 4.5) << top;
    for (int u = 0; u < 8; ++u)
        EXPECT_GE(lowest("Background.png", {80 * u + 5, 316, 80 * u + 15, 328}, cWhite), 4.5) << u;
}

TEST(SkinContrast, BlackTextOnTheHintAndAbout) {
    EXPECT_GE(lowest("HelpHintBackground.png", {15, 10, 285, 75}, cBlack), 4.5);
    EXPECT_GE(lowest("DialogGeneric.png", {90, 22, 350, 196}, cBlack), 4.5);
}

TEST(SkinContrast, DisplayLineOnTheScreen) {
    EXPECT_GE(lowest("Background.png", {310, 190, 537, 232}, cDisplayLine), 3.0);
    EXPECT_GE(lowest("Background.png", {310, 242, 537, 266}, cDisplayLine), 3.0);
}

TEST(SkinContrast, LegendsOnWhatLiesUnderThem) {
    using namespace skins::style;
    // Every legend colour against every ground the background prints legends on.
    const skins::Colour grounds[] = {cPlateTop,        cPlateBottom, cStripUnit,
                                     cStripUnitBottom, cWheelRing,   cWindowTop,
                                     cWindowBottom,    cTopBarTop,   cTopBarBottom};
    for (const skins::Colour& text : {cLegend, cLegendMinor, cTitle})
        for (const skins::Colour& ground : grounds)
            EXPECT_GE(contrast(toColor(text), toColor(ground)), 4.5);
    for (const skins::Colour& ground : {cScreenTop, cScreenBottom})
        EXPECT_GE(contrast(toColor(cScreenLegend), toColor(ground)), 4.5);
    // The plates really are those colours where the legends sit.
    EXPECT_LE(
        contrast(builtSkin("Background.png").getPixel(gui::Point(40, 190)), toColor(cPlateBottom)),
        1.2);
    EXPECT_LE(
        contrast(builtSkin("Background.png").getPixel(gui::Point(400, 60)), toColor(cPlateTop)),
        1.2);
}

// The filter display's curves and their translucent fills may lie anywhere in its window; no
// legend colour stays readable under two fills, so the frequency legends stand under the screen,
// on the plate, at their decade lines.
TEST(SkinContrast, FrequencyLegendsStandWhereNoCurveLies) {
    using namespace skins::style;
    gui::Bitmap& b = builtSkin("Background.png");
    const gui::Color top = toColor(cScreenTop), bottom = toColor(cScreenBottom);
    double inWindow = 1;
    for (int y = 175; y < 281; ++y)
        for (int x = 309; x < 538; ++x) {
            if ((x == 309 || x == 537) && (y == 175 || y == 280))
                continue; // the rounded corners, blended with the frame
            const gui::Color pixel = b.getPixel(gui::Point(x, y));
            inWindow = std::max(inWindow, std::min(contrast(pixel, top), contrast(pixel, bottom)));
        }
    EXPECT_LE(inWindow, 1.2) << "something but the screen and its grid lies under the curves";

    const float span = FilterParameterSet::cMaxFreqLog2 - FilterParameterSet::cMinFreqLog2;
    for (float hz : {100.0f, 1000.0f, 10000.0f}) {
        SCOPED_TRACE(hz);
        const int x = 309 + int(229.0f * (std::log2(hz) - FilterParameterSet::cMinFreqLog2) / span);
        const gui::Color ground = b.getPixel(gui::Point(x - 14, 288));
        EXPECT_LE(contrast(ground, toColor(cPlateBottom)), 1.2);
        double legend = 1;
        for (int y = 283; y < 292; ++y)
            for (int dx = -8; dx <= 8; ++dx)
                legend = std::max(legend, contrast(b.getPixel(gui::Point(x + dx, y)), ground));
        EXPECT_GE(legend, 4.5);
    }
}
