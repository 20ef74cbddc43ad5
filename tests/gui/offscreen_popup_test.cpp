/*
 * Plays whole mouse presses on a button that opens a popup menu, and checks the resulting order of
 * events. A press opens the menu, which takes the queued answer, closes and runs the picked item's
 * handler; only then does the button get its release. Button and items write to one shared log, so
 * the order between them can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/Menu.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/OffscreenPopupMenu.h"
#include "support/MenuButton.h"

using namespace gui;
using guitest::Log;
using guitest::MenuButton;
using guitest::MenuLog;

namespace {

// The members build on each other in order: items writes to log, the menu comes from ui, and the
// button needs all but items.
class OffscreenPopupTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 200, 150)};
    Log log;
    MenuLog items{log};
    std::unique_ptr<PopupMenu> menu{ui.createPopupMenu()};
    MenuButton* button = new MenuButton(&ui, log, ui.getWindow(), Rect(20, 10, 80, 30), menu.get());

    // Direct positions are One 0, Two 1, divider 2, More 3, Dim 4 and Hidden 5.
    void SetUp() override {
        items.add(*menu, "One");
        items.add(*menu, "Two");
        menu->addDivider();
        MenuItem* more = items.add(*menu, "More");
        items.add(*more, "Three");
        items.add(*more, "Four");
        items.add(*menu, "Dim")->enabled = false;
        items.add(*menu, "Hidden")->visible = false;
    }
};

TEST_F(OffscreenPopupTest, ThePressPicksOnlyTheChosenItemAndTheMenuSwallowsItsRelease) {
    int releases = 0;
    struct Counter {
        int& n;
        void count(void*) { ++n; }
    } counter{releases};
    ui.onMouseUp = makeHandler(&counter, &Counter::count);

    // Queued before the press, because the menu opens and closes within injectMouseDown.
    ui.answerMenu({1});
    ui.injectMouseDown(Point(30, 20));
    ui.injectMouseUp(Point(30, 20)); // the release of the press that opened the menu
    // The pick after the menu closed, then the button's own release and click; the real
    // release reaches no one.
    EXPECT_EQ(log, Log({"down button 10,10", "pick Two", "up button 10,10", "click button"}));
    // The interface's own release event is not raised either, since the press was already over
    // when the real release came.
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(ui.getRootControl()->getMouseState(), OffscreenControl::cInside);

    log.clear();
    ui.answerMenuByText({"More", "Four"});
    ui.injectMouseDown(Point(30, 20));
    ui.injectMouseUp(Point(30, 20));
    EXPECT_EQ(log, Log({"down button 10,10", "pick Four", "up button 10,10", "click button"}));
}

TEST_F(OffscreenPopupTest, DismissingPicksNothing) {
    ui.dismissMenu();
    ui.injectMouseDown(Point(30, 20));
    ui.answerMenuByText({"More"}); // only opens the submenu
    ui.injectMouseDown(Point(30, 20));
    ui.injectMouseDown(Point(30, 20)); // no answer left
    // A button click follows each of the three presses, whether or not something was picked,
    // because closing the menu ends the press.
    EXPECT_EQ(std::count(log.begin(), log.end(), "click button"), 3);
    // rfind with position 0 matches only at the start of the string, so this rejects entries that
    // begin with "pick".
    for (const std::string& entry : log)
        EXPECT_NE(entry.rfind("pick", 0), 0u) << entry;
}

TEST_F(OffscreenPopupTest, TheMenuIsRecordedAsShownBelowTheArea) {
    ui.injectMouseDown(Point(30, 20));
    ASSERT_EQ(ui.getShownMenus().size(), 1u);
    const OffscreenInterface::ShownMenu& shown = ui.getShownMenus()[0];
    EXPECT_EQ(shown.area, Rect(20, 10, 80, 30));
    // Left edge of the area, and 5 below its bottom: 30 + 5 = 35.
    EXPECT_EQ(shown.place, Point(20, 35));
    std::vector<std::string> texts;
    for (const auto& entry : shown.entries)
        texts.push_back(std::string(entry.depth, '>') + entry.text);
    EXPECT_EQ(texts,
              std::vector<std::string>({"One", "Two", "-", "More", ">Three", ">Four", "Dim"}));
    EXPECT_TRUE(shown.entries[2].separator);
    EXPECT_FALSE(shown.entries[6].enabled);
}

// The script is resolved against the items as the owner rebuilt them in onPopup.
TEST_F(OffscreenPopupTest, TextPathsResolveAfterTheOwnerRebuilds) {
    struct Owner {
        MenuLog& items;
        PopupMenu* menu;
        void rebuild(void*) {
            menu->clear();
            items.add(*menu, "Fresh");
        }
    } owner{items, menu.get()};
    menu->onPopup = makeHandler(&owner, &Owner::rebuild);
    ui.answerMenuByText({"Fresh"});
    menu->popup(Rect(0, 0, 10, 10));
    EXPECT_EQ(log, Log({"pick Fresh"}));
}

// A script that picks what no user could pick fails the test that wrote it.
TEST_F(OffscreenPopupTest, PickingWhatNoUserCouldFailsTheScript) {
    // In turn: a dimmed item, a hidden one, a divider, an unknown text, an unknown text inside a
    // submenu, and a path that goes on below an item without a submenu.
    const std::vector<std::vector<std::string>> impossible = {
        {"Dim"}, {"Hidden"}, {"-"}, {"Missing"}, {"More", "Missing"}, {"One", "Sub"}};
    for (const auto& path : impossible) {
        ui.answerMenuByText(path);
        EXPECT_THROW(menu->popup(Rect(0, 0, 10, 10)), MenuScriptError) << path.back();
    }
    // The menu has six items, so the highest position is 5.
    ui.answerMenu({7});
    EXPECT_THROW(menu->popup(Rect(0, 0, 10, 10)), MenuScriptError);
    EXPECT_TRUE(log.empty());
}

} // namespace
