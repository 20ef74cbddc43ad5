#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/Menu.h"
#include "gui/x11/X11Interface.h"
#include "gui/x11/X11PopupMenu.h"
#include "gui/x11/X11Root.h"
#include "support/MenuButton.h"
#include "support/ProbeControl.h"
#include "support/X11Fixture.h"

using namespace gui;
using guitest::Log;
using guitest::MenuButton;
using guitest::MenuLog;
using guitest::ProbeControl;
using guitest::Script;

namespace {

class X11PopupTest : public guitest::X11Fixture {
protected:
    Log log;
    MenuLog items{log};
    std::unique_ptr<PopupMenu> menu;
    X11PopupMenu* shown = nullptr;

    void SetUp() override {
        X11Fixture::SetUp();
        if (!ui)
            return;
        menu.reset(ui->createPopupMenu());
        shown = static_cast<X11PopupMenu*>(menu.get());
        // The button's rectangle ends at y = 30: the menu opens 35 below the root's top.
        new MenuButton(ui.get(), log, ui->getWindow(), Rect(20, 10, 100, 30), menu.get());
        guitest::settle(*ui);
    }
    void TearDown() override { menu.reset(); }

    // Presses the button and keeps the button down: the menu opens on the press.
    void pressButton() {
        x.moveTo(toScreen(Point(40, 20)));
        x.button(1, true);
    }
    // The first step of every script: once the menu is on the screen, the button that opened
    // it goes up (the menu takes that release).
    std::function<bool()> whenShownRelease() {
        return [this] {
            if (!shown->isLevelShown(0))
                return false;
            x.button(1, false);
            return true;
        };
    }
    bool buttonDone() {
        for (const std::string& entry : log)
            if (entry == "up button 20,10")
                return true;
        return false;
    }
};

TEST_F(X11PopupTest, AnItemChosenWithXTestIsClickedAndTheOpeningReleaseIsSwallowed) {
    items.add(*menu, "One");
    items.add(*menu, "Two");
    menu->addDivider();
    items.add(*menu, "Three");
    Rect level;
    Script script(*ui, {whenShownRelease(), [&] {
                            level = shown->getLevelScreenRect(0);
                            x.click(centre(shown->getItemScreenRect(0, 1)));
                            return true;
                        }});
    pressButton();
    ASSERT_TRUE(guitest::pumpUntil(*ui, [&] { return buttonDone(); }));
    guitest::settle(*ui);
    // The pick after the menu closed, then the button's own release and click: the real
    // release of the press reached no one.
    EXPECT_EQ(log, Log({"down button 20,10", "pick Two", "up button 20,10", "click button"}));
    EXPECT_EQ(level.getTopLeft(), toScreen(Point(20, 35)));
    EXPECT_EQ(shown->getLevelCount(), 0); // closed
    EXPECT_EQ(ui->getRootControl()->getMouseState(), PlatformRoot::cInside);
}

TEST_F(X11PopupTest, AnItemInASubmenuIsPickedAndNoOther) {
    items.add(*menu, "One");
    MenuItem* more = items.add(*menu, "More");
    items.add(*more, "Three");
    items.add(*more, "Four");
    Script script(*ui, {whenShownRelease(),
                        [&] {
                            x.moveTo(centre(shown->getItemScreenRect(0, 1)));
                            return true;
                        },
                        [&] {
                            if (!shown->isLevelShown(1))
                                return false;
                            const Rect sub = shown->getLevelScreenRect(1);
                            EXPECT_GE(sub.left, shown->getLevelScreenRect(0).right - 2);
                            x.click(centre(shown->getItemScreenRect(1, 1)));
                            return true;
                        }});
    pressButton();
    ASSERT_TRUE(guitest::pumpUntil(*ui, [&] { return buttonDone(); }));
    EXPECT_EQ(log, Log({"down button 20,10", "pick Four", "up button 20,10", "click button"}));
}

// Ways to close the menu without a choice; none picks anything, and the press outside reaches
// no control of the editor.
TEST_F(X11PopupTest, EscapeOrAPressOutsideDismissesTheMenu) {
    items.add(*menu, "One");
    items.add(*menu, "Dim")->enabled = false;
    menu->addDivider();
    Log editor;
    new ProbeControl(ui.get(), editor, "below", ui->getWindow(), Rect(150, 100, 300, 200));
    const std::vector<std::function<void()>> closers = {
        [&] { x.key("Escape"); }, [&] { x.click(toScreen(Point(200, 150))); },
        [&] { // a disabled item and a separator pick nothing; then Escape
            x.click(centre(shown->getItemScreenRect(0, 1)));
            x.click(centre(shown->getItemScreenRect(0, 2)));
            x.key("Escape");
        }};
    for (size_t i = 0; i < closers.size(); ++i) {
        log.clear();
        Script script(*ui, {whenShownRelease(), [&] {
                                closers[i]();
                                return true;
                            }});
        pressButton();
        ASSERT_TRUE(guitest::pumpUntil(*ui, [&] { return buttonDone(); })) << i;
        guitest::settle(*ui);
        EXPECT_EQ(log, Log({"down button 20,10", "up button 20,10", "click button"})) << i;
    }
    for (const std::string& entry : editor)
        EXPECT_EQ(entry.rfind("down", 0), std::string::npos) << entry;
}

TEST_F(X11PopupTest, AListTallerThanTheScreenScrolls) {
    for (int i = 0; i < 60; ++i)
        items.add(*menu, "Item " + std::to_string(i));
    Script script(*ui, {whenShownRelease(),
                        [&] {
                            EXPECT_TRUE(shown->getItemScreenRect(0, 59).isEmpty());
                            x.moveTo(centre(shown->getItemScreenRect(0, 5)));
                            return true;
                        },
                        [&] { // the wheel, one step per tick, until the last item shows
                            if (!shown->getItemScreenRect(0, 59).isEmpty())
                                return true;
                            x.button(5, true);
                            x.button(5, false);
                            return false;
                        },
                        [&] {
                            x.click(centre(shown->getItemScreenRect(0, 59)));
                            return true;
                        }});
    pressButton();
    ASSERT_TRUE(guitest::pumpUntil(
        *ui, [&] { return buttonDone(); }, 2000));
    EXPECT_EQ(log, Log({"down button 20,10", "pick Item 59", "up button 20,10", "click button"}));
}

} // namespace
