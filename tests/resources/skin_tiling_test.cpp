// Stretched skins drawn three-slice at every size the editor uses: the repeated middle is
// uniform along the stretch, so no seam shows where one repetition meets the next.

#include <gtest/gtest.h>

#include <string>

#include "gui/offscreen/OffscreenBitmap.h"
#include "resources/support/BuiltSkins.h"
#include "resources/support/InstalledBundle.h"

using resources_test::builtSkin;

namespace {

struct Use {
    const char* skin;
    int width, height;
};

// What the toolkit shows for the skin tiled over a rectangle of the size, on a grey window.
void render(gui::OffscreenBitmap& out, const Use& use) {
    out.resize(use.width, use.height);
    out.fillRect(gui::Rect(use.width, use.height), gui::Color(90, 90, 90, 255));
    out.getCanvas()->drawTiledBitmap(&builtSkin(use.skin), gui::Rect(use.width, use.height), 255);
}

} // namespace

TEST(SkinTiling, StretchedSkinsShowNoSeam) {
    const Use uses[] = {
        {"ButtonNormal.png", 34, 14},         {"ButtonNormal.png", 38, 14},
        {"ButtonNormal.png", 75, 14},         {"ButtonNormal.png", 77, 14},
        {"ButtonActive.png", 34, 14},         {"ButtonActive.png", 77, 14},
        {"ButtonDown.png", 34, 14},           {"ButtonDown.png", 77, 14},
        {"ButtonPresetsNormal.png", 195, 20}, {"ButtonPresetsActive.png", 195, 20},
        {"ButtonPresetsDown.png", 195, 20},   {"SwitchVerBack.png", 12, 33},
        {"SwitchVerBack.png", 12, 44},        {"SwitchVerBack.png", 12, 55},
        {"HelpHintBackground.png", 320, 60},  {"HelpHintBackground.png", 320, 137},
        {"HelpHintBackground.png", 320, 400},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(std::string(use.skin) + " at " + std::to_string(use.width) + " x " +
                     std::to_string(use.height));
        gui::Bitmap& skin = builtSkin(use.skin);
        const int W = skin.getWidth(), H = skin.getHeight();
        ASSERT_TRUE(W != use.width || H != use.height) << "not stretched";
        gui::OffscreenBitmap shown;
        render(shown, use);
        if (H == use.height) { // stretched along x: every middle column alike
            const int cap = std::min(H, W / 3);
            for (int x = cap + 1; x < use.width - cap; ++x)
                for (int y = 0; y < use.height; ++y)
                    ASSERT_EQ(shown.getPixel(gui::Point(x, y)), shown.getPixel(gui::Point(cap, y)))
                        << "column " << x << ", row " << y;
        } else { // stretched along y: every middle row alike
            const int cap = std::min(W, H / 3);
            for (int y = cap + 1; y < use.height - cap; ++y)
                for (int x = 0; x < use.width; ++x)
                    ASSERT_EQ(shown.getPixel(gui::Point(x, y)), shown.getPixel(gui::Point(x, cap)))
                        << "column " << x << ", row " << y;
        }
    }
}

TEST(SkinTiling, HintWindowDecorationStaysInTheTopCap) {
    // The badge in the right margin (x 285 on) lies in the top 30 rows; below them the margin is
    // the plain paper of the middle.
    gui::Bitmap& hint = builtSkin("HelpHintBackground.png");
    for (int y = 30; y < 60; ++y)
        for (int x = 285; x < 310; ++x)
            ASSERT_EQ(hint.getPixel(gui::Point(x, y)), hint.getPixel(gui::Point(100, y)))
                << x << ", " << y;
}
