// The menus filled from the preset store: the folder tree as submenus, labels by name or program
// name, check marks on the way to the current preset, clicks reaching the listener, and the one
// disabled item of an empty tree.

#include "editor/presets/PresetMenu.h"
#include "gui/Menu.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetListener.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/support/PresetTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using PresetMenu = PresetTree;

class ClickRecorder : public PresetListener {
public:
    void presetClick(Preset* preset) override { clicked.push_back(preset); }
    std::vector<Preset*> clicked;
};

TEST_F(PresetMenu, AnEmptyTreeGivesOneDisabledItem) {
    add("Sub/s.qmp");
    PresetManager missing(home.path("nowhere"), ".qmp");
    PresetFolder outOfTime(root(), ".qmp", 0); // the scan's budget was spent before it began
    const PresetFolder* emptyTrees[] = {&missing, &outOfTime};
    for (const PresetFolder* folder : emptyTrees) {
        gui::Menu menu;
        menu.add(new gui::MenuItem("old item"));
        fillPresetMenu(&menu, *folder, nullptr, PresetFolder::cViewNames, "");
        ASSERT_EQ(1, menu.getCount());
        EXPECT_EQ("(No Presets)", menu.getItem(0)->text.get());
        EXPECT_FALSE(menu.getItem(0)->enabled.get());
    }
}

TEST_F(PresetMenu, MenusMarkTheWayToTheCurrentPreset) {
    add("X/x1.qmp");
    add("X/x2.qmp");
    add("Y/y1.qmp");
    add("r1.qmp");
    PresetManager manager(root(), ".qmp");
    ClickRecorder listener;
    gui::Menu menu;
    menu.add(new gui::MenuItem("old item"));
    fillPresetMenu(&menu, manager, &listener, PresetFolder::cViewProgramNames, root() + "X/x2.qmp");
    ASSERT_EQ(3, menu.getCount());
    gui::MenuItem* x = menu.getItem(0);
    EXPECT_EQ("X", x->text.get());
    EXPECT_TRUE(x->checkMark.get());
    ASSERT_EQ(2, x->getCount());
    EXPECT_EQ("(0/0) x1", x->getItem(0)->text.get());
    EXPECT_FALSE(x->getItem(0)->checkMark.get());
    EXPECT_EQ("(0/1) x2", x->getItem(1)->text.get());
    EXPECT_TRUE(x->getItem(1)->checkMark.get());
    EXPECT_EQ("Y", menu.getItem(1)->text.get());
    EXPECT_FALSE(menu.getItem(1)->checkMark.get());
    EXPECT_EQ("(0/3) r1", menu.getItem(2)->text.get());

    x->getItem(1)->click();
    ASSERT_EQ(1u, listener.clicked.size());
    EXPECT_EQ(manager.findPresetByName("x2"), listener.clicked[0]);
    fillPresetMenu(&menu, manager, nullptr, PresetFolder::cViewNames, "");
    EXPECT_EQ("r1", menu.getItem(2)->text.get());
    menu.getItem(2)->click(); // without a listener: nothing
}

} // namespace
