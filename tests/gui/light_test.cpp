/*
 * Checks a light that shows one of two pictures and can switch itself off again. Setting lit
 * directly keeps the light on, while a pulse also starts a timer that clears it. Time passes when
 * a test advances the interface's manual clock, so the exact millisecond of the change can be
 * tested.
 */
#include <gtest/gtest.h>

#include "foundation/BinaryData.h"
#include "gui/Light.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/OffscreenTimer.h"
#include "support/SkinBitmaps.h"
#include "support/SkinBundle.h"

using namespace gui;
using guitest::paintSolid;
using guitest::shownAt;

namespace {

const Color cOff(40, 0, 0, 255);
const Color cOn(255, 40, 40, 255);

class LightTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 100, 100)};
    // Needs ui above it, and the light below needs both: members are built in the order they are
    // declared.
    Light::Style* style = makeStyle();
    Light* light = makeLight();

    Light::Style* makeStyle() {
        auto* s = new Light::Style(&ui);
        paintSolid(s->offBitmap, 8, 6, cOff);
        paintSolid(s->onBitmap, 8, 6, cOn);
        return s;
    }
    Light* makeLight() {
        auto* l = new Light(&ui, style);
        l->parent = ui.getWindow();
        l->setPosition(Point(20, 30));
        return l;
    }
    // The cast is unchecked and relies on the offscreen interface having supplied the light's
    // timer.
    bool timerRunning() { return static_cast<OffscreenTimer*>(light->getTimer())->isRunning(); }
};

} // namespace

TEST_F(LightTest, TakesTheOffPicturesSizeAndShowsTheState) {
    EXPECT_EQ(light->bounds.get(), Rect(Point(20, 30), 8, 6));
    EXPECT_FALSE(light->lit);
    EXPECT_EQ(shownAt(ui, Point(21, 31)), cOff);
    light->lit = true; // lit without a timeout
    // The last pixel of the 8 by 6 picture placed at (20, 30).
    EXPECT_EQ(shownAt(ui, Point(27, 35)), cOn);
    ui.advanceTime(10000);
    EXPECT_TRUE(light->lit);
    EXPECT_FALSE(timerRunning());
}

TEST_F(LightTest, APulseTimeline) {
    struct Step {
        // Times are absolute and must not decrease, since the loop advances the clock by the
        // difference to the row before; the second row at 300 advances it by 0. The pulse at 60
        // moves the end from 100 to 60 + 100 = 160, so the light is still on at 159.
        int at;       // milliseconds on the manual clock
        int pulse;    // a pulse of this length at that time, 0 for none
        bool lit;     // afterwards
        bool running; // the light's timer
    } steps[] = {
        {0, 100, true, true},   {60, 100, true, true}, // a second pulse restarts the interval
        {100, 0, true, true},   {159, 0, true, true},    {160, 0, false, false},
        {300, 0, false, false}, {300, 50, true, true},   {349, 0, true, true},
        {350, 0, false, false}, {1000, 0, false, false},
    };
    int64_t now = 0;
    for (const Step& s : steps) {
        ui.advanceTime(s.at - now);
        now = s.at;
        if (s.pulse)
            light->pulse(s.pulse);
        EXPECT_EQ(bool(light->lit), s.lit) << "at " << s.at;
        EXPECT_EQ(timerRunning(), s.running) << "at " << s.at;
        EXPECT_EQ(shownAt(ui, Point(21, 31)), s.lit ? cOn : cOff) << "at " << s.at;
    }
}

TEST_F(LightTest, LoadingTheSkin) {
    guitest::SkinBundle skins;
    skins.add("off.png", 9, 9, 20);
    skins.add("on.png", 9, 9, 240);
    auto* loaded = new Light::Style(&ui);
    loaded->loadFromResource("off.png", "on.png");
    Light other(&ui, loaded);
    // Nothing placed this light, so it sits at the origin with the size of the loaded off picture.
    EXPECT_EQ(other.bounds.get(), Rect(0, 0, 9, 9));
    EXPECT_THROW(loaded->loadFromResource("off.png", "absent.png"), EResource);
}
