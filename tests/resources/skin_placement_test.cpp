// Every skinned control at its window position and size lies inside its container and meets no
// other control, except where the editor stacks them on purpose.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "resources/skins/SkinManifest.h"
#include "resources/support/SkinPlacement.h"

using namespace skin_placement;

namespace {

const Container& containerOf(const Placed& p) {
    for (const Container& c : containers())
        if (c.name == p.container)
            return c;
    throw std::runtime_error("no container " + p.container);
}

// The pixels a control takes: its rectangle, a knob's opaque disc, or the wheel's ring inside
// its window.
bool covers(const Placed& p, int x, int y) {
    const Area& a = p.area;
    if (x < a.x || y < a.y || x >= a.x + a.w || y >= a.y + a.h)
        return false;
    const double d = std::hypot(x - (a.x + a.w / 2), y - (a.y + a.h / 2));
    switch (p.shape) {
    case Shape::Disc:
        return d <= a.w / 2 - 1;
    case Shape::Ring: {
        const Area& c = containerOf(p).area;
        return d >= 39 && d <= 61 && x >= c.x && y >= c.y && x < c.x + c.w && y < c.y + c.h;
    }
    default:
        return true;
    }
}

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// The stacks the editor makes on purpose.
bool stackedOnPurpose(const std::string& a, const std::string& b) {
    auto pair = [&](const std::string& x, const std::string& y) {
        return (has(a, x) && has(b, y)) || (has(a, y) && has(b, x));
    };
    for (const char* over : {"dimmer", "hint window", "about dialog", "plaque", "sync plate"})
        if (has(a, over) || has(b, over))
            return true;
    for (const char* side : {"left ", "right "}) {
        const std::string s = side;
        if (pair(s + "delay time", s + "delay offset") || pair(s + "hotspot", s + "delay") ||
            pair(s + "delay-time label", s + "sync wheel"))
            return true;
    }
    for (const char* n : {"filter 1 ", "filter 2 "})
        if (pair(std::string(n) + "pan", std::string(n) + "frequency"))
            return true;
    if (pair("dry pan", "dry level") || pair("wet pan", "wet level"))
        return true;
    for (const char* lfo : {"lfo 1 ", "lfo 2 "})
        if (pair(std::string(lfo) + "frequency", std::string(lfo) + "sync frequency"))
            return true;
    for (int u = 0; u < 8; ++u) {
        const std::string unit = "unit " + std::to_string(u) + " ";
        if (pair(unit + "warning", unit + "target"))
            return true;
    }
    return false;
}

int listedWidth(const std::string& skin) {
    for (const auto& f : skins::cSkinFiles)
        if (f.name == skin)
            return f.width;
    return -1;
}

} // namespace

TEST(SkinPlacement, EveryControlInsideItsContainer) {
    for (const Placed& p : placedControls()) {
        SCOPED_TRACE(p.control);
        if (p.shape == Shape::Ring)
            continue; // the wheel is meant to lie mostly outside its window
        const Area& c = containerOf(p).area;
        Area a = p.area;
        if (p.shape == Shape::Disc) { // the disc's bounding box
            const int r = a.w / 2 - 1;
            a = {a.x + a.w / 2 - r, a.y + a.h / 2 - r, 2 * r + 1, 2 * r + 1};
        }
        EXPECT_GE(a.x, c.x);
        EXPECT_GE(a.y, c.y);
        EXPECT_LE(a.x + a.w, c.x + c.w);
        EXPECT_LE(a.y + a.h, c.y + c.h);
    }
}

TEST(SkinPlacement, SizesFollowTheSkins) {
    for (const Placed& p : placedControls()) {
        SCOPED_TRACE(p.control);
        if (p.skin.empty())
            continue;
        // Stretched skins keep their height (keys) or width (switch tracks, hint).
        const bool stretched =
            has(p.skin, "ButtonNormal") || has(p.skin, "ButtonPresets") || has(p.skin, "SwitchVer");
        if (!stretched) {
            EXPECT_EQ(p.area.w, listedWidth(p.skin));
        } else if (has(p.skin, "SwitchVer")) { // T + (n - 2)(T - B) for n positions
            EXPECT_EQ((p.area.h - 22) % 11, 0);
        }
    }
}

TEST(SkinPlacement, ControlsMeetOnlyWhereStackedOnPurpose) {
    const auto& all = placedControls();
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Placed& a = all[i];
            const Placed& b = all[j];
            if (stackedOnPurpose(a.control, b.control))
                continue;
            const int x0 = std::max(a.area.x, b.area.x), y0 = std::max(a.area.y, b.area.y);
            const int x1 = std::min(a.area.x + a.area.w, b.area.x + b.area.w);
            const int y1 = std::min(a.area.y + a.area.h, b.area.y + b.area.h);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    ASSERT_FALSE(covers(a, x, y) && covers(b, x, y))
                        << a.control << " meets " << b.control << " at " << x << ", " << y;
        }
}

TEST(SkinPlacement, SizesTheListAvoids) {
    auto find = [](const std::string& name) -> const Placed& {
        for (const Placed& p : placedControls())
            if (p.control == name)
                return p;
        throw std::runtime_error(name);
    };
    // Source icons leave room for their names before the next control; the EG preset button
    // ends inside the sources container; a bypass toggle stays in the column x 0 to 16 that a
    // bypassed slot's mask keeps clear; bank buttons end above the output container's bottom;
    // the four-position LFO switch ends above the polarity toggle.
    EXPECT_LE(listedWidth("SourceButtonNormal.png"), 44);
    EXPECT_LE(find("eg presets").area.x + find("eg presets").area.w, 445);
    EXPECT_LE(find("unit 0 bypass").area.x + find("unit 0 bypass").area.w, 16);
    EXPECT_LE(find("unit 0 clear").area.x + find("unit 0 clear").area.w, 16);
    EXPECT_LE(find("bank A").area.y + find("bank A").area.h, 292);
    EXPECT_LE(find("lfo 1 sync mode").area.y + find("lfo 1 sync mode").area.h,
              find("lfo 1 polarity").area.y);
    EXPECT_LE(3 * 22 - 2 * 11, 45);
}
