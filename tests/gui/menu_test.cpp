/*
 * Tests the menu tree and its popup without a real window system. Menu and MenuItem are checked
 * directly for order, ownership and defaults. The popup tests queue an answer on the offscreen
 * interface, call popup(), and then look at which handlers ran and at the list of menus the
 * interface recorded. The answer has to be queued first, because popup() uses it up before it
 * returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Menu.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/OffscreenPopupMenu.h"

using namespace gui;

namespace {

// Counts destructions in a counter owned by the test, which must outlive the item because the
// destructor writes to it.
class CountedItem : public MenuItem {
public:
    CountedItem(const std::string& text, int& deleted) : MenuItem(text), deleted(deleted) {}
    ~CountedItem() override { ++deleted; }

private:
    int& deleted;
};

struct Picks {
    std::vector<std::string> picked;
    // The void pointer carries no type, so this handler may be attached only where the sender is a
    // MenuItem.
    void clicked(void* sender) { picked.push_back(static_cast<MenuItem*>(sender)->text); }
};

TEST(Menu, AddInsertAndDividers) {
    Menu menu;
    EXPECT_EQ(menu.add(new MenuItem("a")), 0);
    menu.add(new MenuItem("b"));
    menu.add(new MenuItem("c"));
    EXPECT_EQ(menu.add(new MenuItem("d")), 3);
    const int divider = menu.addDivider();
    EXPECT_EQ(menu.getItem(divider)->text.get(), "-");
    EXPECT_TRUE(menu.getItem(divider)->isDivider());
    menu.insert(0, new MenuItem("first"));
    menu.insert(menu.getCount(), new MenuItem("last"));
    // The list is now first, a, b, c, d, -, last; index 2 puts the new divider before b and moves
    // the rest up by one.
    menu.insertDivider(2);
    std::vector<std::string> texts;
    for (int i = 0; i < menu.getCount(); ++i)
        texts.push_back(menu.getItem(i)->text);
    EXPECT_EQ(texts, std::vector<std::string>({"first", "a", "-", "b", "c", "d", "-", "last"}));
}

TEST(Menu, ClearDeletesSubmenusWithTheirParents) {
    int deleted = 0;
    Menu menu;
    menu.add(new CountedItem("one", deleted));
    MenuItem* sub = new CountedItem("two", deleted);
    sub->add(new CountedItem("two.1", deleted));
    sub->add(new CountedItem("two.2", deleted));
    menu.add(sub);
    menu.clear();
    // The two top items and the two inside the submenu: the parent takes its children with it.
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(menu.getCount(), 0);
}

TEST(Menu, ItemDefaultsAndClick) {
    Picks picks;
    MenuItem item("x", makeHandler(&picks, &Picks::clicked));
    EXPECT_FALSE(item.checkMark);
    EXPECT_TRUE(item.enabled);
    EXPECT_TRUE(item.visible);
    item.click();
    EXPECT_EQ(picks.picked, std::vector<std::string>({"x"}));
    EXPECT_EQ(MenuItem().text.get(), "");
}

class PopupTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 100, 100)};
    std::unique_ptr<PopupMenu> menu{ui.createPopupMenu()};
    Picks picks;

    // The parent owns the new item, so the returned pointer is good only until the parent is
    // cleared or destroyed.
    MenuItem* item(Menu& parent, const std::string& text) {
        MenuItem* i = new MenuItem(text, makeHandler(&picks, &Picks::clicked));
        parent.add(i);
        return i;
    }
};

TEST_F(PopupTest, PickingInsideASubmenuClicksThatItemOnly) {
    item(*menu, "a");
    MenuItem* sub = item(*menu, "sub");
    item(*sub, "sub.1");
    item(*sub, "sub.2");
    // An answer is a path of zero-based positions, one per level: the second item of the menu,
    // then the second of its submenu. The handler on sub itself must stay silent.
    ui.answerMenu({1, 1});
    menu->popup(Rect(10, 10, 20, 20));
    EXPECT_EQ(picks.picked, std::vector<std::string>({"sub.2"}));

    ui.answerMenu({1}); // a submenu entry opens, it is not picked
    menu->popup(Rect(10, 10, 20, 20));
    menu->popup(Rect(10, 10, 20, 20)); // no answer: closed without a choice
    EXPECT_EQ(picks.picked.size(), 1u);
}

TEST_F(PopupTest, ShownEntriesLeaveOutHiddenItemsAndMarkTheRest) {
    item(*menu, "a")->checkMark = true;
    menu->addDivider();
    item(*menu, "hidden")->visible = false;
    item(*menu, "dim")->enabled = false;
    menu->popup(Rect(0, 0, 10, 40));
    const auto& shown = ui.getShownMenus().back();
    // The menu opens at the area's left edge, 5 below its bottom: 40 + 5 = 45.
    EXPECT_EQ(shown.place, Point(0, 45));
    ASSERT_EQ(shown.entries.size(), 3u);
    EXPECT_TRUE(shown.entries[0].checked);
    EXPECT_TRUE(shown.entries[1].separator);
    EXPECT_EQ(shown.entries[2].text, "dim");
    EXPECT_FALSE(shown.entries[2].enabled);

    // A script that picks what no user could pick fails the test.
    ui.answerMenu({3}); // dimmed
    EXPECT_THROW(menu->popup(Rect(0, 0, 10, 40)), MenuScriptError);
    ui.answerMenu({2}); // hidden
    EXPECT_THROW(menu->popup(Rect(0, 0, 10, 40)), MenuScriptError);
    ui.answerMenu({1}); // separator
    EXPECT_THROW(menu->popup(Rect(0, 0, 10, 40)), MenuScriptError);
    EXPECT_TRUE(picks.picked.empty());
}

TEST_F(PopupTest, AllInvisibleOpensEmpty) {
    item(*menu, "a")->visible = false;
    item(*menu, "b")->visible = false;
    menu->popup(Rect(0, 0, 10, 10));
    EXPECT_TRUE(ui.getShownMenus().back().entries.empty());
    EXPECT_TRUE(picks.picked.empty());
}

TEST_F(PopupTest, ChangesShowTheNextTimeAndTheOwnerRebuildsOnPopup) {
    struct Owner {
        PopupMenu* menu;
        int builds = 0;
        // Runs inside popup() before the entries are recorded, so each opening shows the items
        // just built.
        void rebuild(void*) {
            menu->clear();
            menu->add(new MenuItem("build " + std::to_string(++builds)));
        }
    } owner{menu.get()};
    menu->onPopup = makeHandler(&owner, &Owner::rebuild);
    menu->popup(Rect(0, 0, 10, 10));
    menu->popup(Rect(0, 0, 10, 10));
    ASSERT_EQ(ui.getShownMenus().size(), 2u);
    EXPECT_EQ(ui.getShownMenus()[1].entries[0].text, "build 2");

    // With the handler still set, the next popup would rebuild the menu and throw away the item
    // that is checked below.
    menu->onPopup = nullptr;
    menu->getItem(0)->checkMark = true;
    // The record is a snapshot taken at opening; a later change to the item does not reach it.
    EXPECT_FALSE(ui.getShownMenus()[1].entries[0].checked);
    menu->popup(Rect(0, 0, 10, 10));
    EXPECT_TRUE(ui.getShownMenus()[2].entries[0].checked);
}

TEST_F(PopupTest, PressedStateBecomesHoveringWhenAMenuOpens) {
    ui.injectMouseDown(Point(5, 5));
    EXPECT_EQ(ui.getRootControl()->getMouseState(), OffscreenControl::cPressed);
    menu->popup(Rect(0, 0, 10, 10));
    EXPECT_EQ(ui.getRootControl()->getMouseState(), OffscreenControl::cInside);
    EXPECT_TRUE(ui.getRootControl()->getRedrawRect().isEmpty()); // pending drawing done
}

} // namespace
