// The preset store over folder trees in a temporary home: sorting, the flat list and its bank
// and program numbers, lookups, the time budget and links. The menus built from it are tested
// with the editor (tests/editor/preset_menu_test.cpp).

#include "foundation/System.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/support/PresetTestSupport.h"
#include "plugin/support/PresetTree.h"
#include "support/OpenDescriptors.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace {

class PresetStore : public PresetTree {
protected:
    std::vector<std::string> names(const PresetManager& manager, bool programNames = false) {
        std::vector<Preset*> list;
        manager.buildPresetList(list);
        std::vector<std::string> result;
        for (Preset* p : list)
            result.push_back(programNames ? p->getProgramName() : p->getName());
        return result;
    }
};

using Names = std::vector<std::string>;

TEST_F(PresetStore, SortingAndNumbering) {
    add("Bass/b1.qmp");
    add("_Favourites/f1.qmp");
    add("_Favourites/Deep/d1.qmp");
    add("ambient/a1.qmp");
    add("b.qmp");
    add("A.qmp");
    add("ab.qmp");
    PresetManager manager(root(), ".qmp");
    ASSERT_EQ(3, manager.getFolderCount());
    EXPECT_EQ("Favourites", manager.getFolder(0)->getName());
    EXPECT_TRUE(manager.getFolder(0)->hasUnderscore());
    EXPECT_EQ("ambient", manager.getFolder(1)->getName());
    EXPECT_EQ("Bass", manager.getFolder(2)->getName());
    EXPECT_EQ(nullptr, manager.getFolder(3));
    EXPECT_EQ(nullptr, manager.getPreset(3));
    // Each subfolder's presets (its own subfolders first), then the folder's own.
    EXPECT_EQ(
        Names({"(0/0) d1", "(0/1) f1", "(0/2) a1", "(0/3) b1", "(0/4) A", "(0/5) ab", "(0/6) b"}),
        names(manager, true));
    Preset* x = manager.findPresetByName("ab");
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(0, x->getBank());
    EXPECT_EQ(5, x->getProgram());
    EXPECT_EQ(nullptr, manager.findPresetByName("AB")); // case-sensitive
    EXPECT_EQ(root() + "_Favourites/", manager.getFolder(0)->getPath());
}

TEST_F(PresetStore, BanksOf128Programs) {
    for (int i = 0; i < 130; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%03d.qmp", i);
        add(name);
    }
    PresetManager manager(root(), ".qmp");
    struct Case {
        int bank, program;
        const char* name; // null: no preset
    };
    const Case cases[] = {
        {0, 0, "p000"},   {0, 127, "p127"},  {1, 0, "p128"},          {1, 1, "p129"},
        {1, 2, nullptr},  {0, 200, nullptr}, {0, 128, nullptr}, // a program never spills over
        {-1, 0, nullptr}, {0, -1, nullptr},  {INT_MAX, 127, nullptr}, {INT_MAX / 128, 0, nullptr},
    };
    for (const Case& c : cases) {
        Preset* preset = manager.findPresetByBankAndProgram(c.bank, c.program);
        EXPECT_EQ(c.name ? c.name : "(none)", preset ? preset->getName() : "(none)")
            << c.bank << "/" << c.program;
    }
    Preset* p128 = manager.findPresetByName("p128");
    EXPECT_EQ(1, p128->getBank());
    EXPECT_EQ(0, p128->getProgram());
    EXPECT_EQ("(1/0) p128", p128->getProgramName());
}

TEST_F(PresetStore, FindByPathWrapsAround) {
    add("X/x1.qmp");
    add("X/x2.qmp");
    add("r1.qmp");
    PresetManager manager(root(), ".qmp");
    EXPECT_EQ(Names({"x1", "x2", "r1"}), names(manager));
    struct Case {
        const char* path;
        int option;
        const char* name;
    };
    const Case cases[] = {
        {"X/x2.qmp", PresetManager::cFindMatch, "x2"},
        {"X/x2.qmp", PresetManager::cFindPrevious, "x1"},
        {"X/x2.qmp", PresetManager::cFindNext, "r1"},
        {"r1.qmp", PresetManager::cFindNext, "x1"},
        {"X/x1.qmp", PresetManager::cFindPrevious, "r1"},
        {"X/x1.qmp", 5, nullptr},
        {"x1.qmp", PresetManager::cFindMatch, nullptr},
        {"", PresetManager::cFindMatch, nullptr},
    };
    for (const Case& c : cases) {
        Preset* preset =
            manager.findPresetByPath(c.path, static_cast<PresetManager::FindOption>(c.option));
        EXPECT_EQ(c.name ? c.name : "(none)", preset ? preset->getName() : "(none)")
            << c.path << " " << c.option;
    }
    std::filesystem::remove_all(root() + "X");
    manager.initialize(root());
    EXPECT_EQ("r1", manager.findPresetByPath("r1.qmp", PresetManager::cFindNext)->getName());
    EXPECT_EQ("r1", manager.findPresetByPath("r1.qmp", PresetManager::cFindPrevious)->getName());
}

TEST_F(PresetStore, RelativePathsOnlyBelowTheRoot) {
    add("Sub/a.qmp");
    PresetManager manager(root(), ".qmp");
    Preset* a = manager.findPresetByName("a");
    EXPECT_EQ("Sub/a.qmp", manager.getPresetPath(a));
    EXPECT_TRUE(manager.containsPreset(a->getPath()));
    // The root's text further inside another path does not make that path relative.
    Preset elsewhere("/backup" + root() + "a.qmp");
    EXPECT_EQ(elsewhere.getPath(), manager.getPresetPath(&elsewhere));
    EXPECT_FALSE(manager.containsPreset(elsewhere.getPath()));
    EXPECT_FALSE(manager.containsPreset(""));
    PresetManager empty("", ".qmp");
    EXPECT_EQ(a->getPath(), empty.getPresetPath(a));
}

TEST_F(PresetStore, OnlyFilesWithTheExtensionAreListed) {
    add("x.qmp");
    add("y.txt");
    add("noextension");
    add(".hidden.qmp");
    add("two.dots.qmp");
    add("Folder.qmp/inner.qmp"); // a folder with the extension is a folder
    PresetManager manager(root(), ".qmp");
    EXPECT_EQ(Names({"inner", "two.dots", "x"}), names(manager));
}

TEST_F(PresetStore, LinksToFoldersAreNotFollowed) {
    add("Sub/s.qmp");
    add("r.qmp");
    ASSERT_EQ(0, symlink(root().c_str(), (root() + "Sub/loop").c_str()));
    ASSERT_EQ(0, symlink((root() + "Sub").c_str(), (root() + "Again").c_str()));
    PresetManager manager(root(), ".qmp");
    EXPECT_EQ(Names({"s", "r"}), names(manager));
    EXPECT_EQ(1, manager.getFolderCount());
}

TEST_F(PresetStore, AMissingRootIsAnEmptyStore) {
    PresetManager manager(home.path("nowhere"), ".qmp");
    EXPECT_EQ(0, manager.getFolderCount());
    EXPECT_EQ(0, manager.getPresetCount());
    EXPECT_EQ(nullptr, manager.findPresetByBankAndProgram(0, 0));
    EXPECT_EQ(nullptr, manager.findPresetByName("x"));
}

// Every reading of the clock moves it on by one second.
int64_t steppingClock() {
    static int64_t now = 0;
    return now += 1000000;
}

TEST_F(PresetStore, TheTimeBudgetEndsTheDescent) {
    add("L1/p1.qmp");
    add("L1/L2/p2.qmp");
    add("L1/L2/L3/p3.qmp");
    add("r.qmp");
    setMicrosecondClock(steppingClock);
    // Budgets: the root 2500; L1 starts after 1 s with 1500, L2 after another with 500, L3 after
    // another with none left.
    PresetManager manager(root(), ".qmp");
    setMicrosecondClock(nullptr);
    EXPECT_EQ(Names({"p2", "p1", "r"}), names(manager));
    PresetFolder* l3 = manager.getFolder(0)->getFolder(0)->getFolder(0);
    ASSERT_NE(nullptr, l3);
    EXPECT_EQ("L3", l3->getName());
    EXPECT_EQ(0, l3->getFolderCount() + l3->getPresetCount());

    PresetFolder none(root(), ".qmp", 0);
    EXPECT_EQ(0, none.getFolderCount() + none.getPresetCount());
}

// A scan that ran out of time says so, and the environment's budget replaces the default one;
// the program table holds what the scan reached, in the same order.
TEST_F(PresetStore, AScanThatStopsShortSaysSo) {
    add("L1/p1.qmp");
    add("L1/L2/p2.qmp");
    add("r.qmp");
    PresetManager whole(root(), ".qmp");
    EXPECT_FALSE(whole.scanStoppedShort());
    EXPECT_EQ(3, whole.getPrograms().size());

    home.setVariable("DUSKVALE_PRESET_SCAN_BUDGET", "1500");
    setMicrosecondClock(steppingClock);
    // The root 1500; L1 starts after 1 s with 500, L2 after another with none left.
    PresetManager manager(root(), ".qmp");
    setMicrosecondClock(nullptr);
    EXPECT_TRUE(manager.scanStoppedShort());
    EXPECT_EQ(Names({"p1", "r"}), names(manager));
    const ProgramTable& programs = manager.getPrograms();
    ASSERT_EQ(2, programs.size());
    EXPECT_EQ("L1/p1.qmp", programs.at(0)->relativePath);
    EXPECT_EQ("r", programs.at(1)->preset.getName());
    EXPECT_EQ(nullptr, programs.at(2));

    manager.initialize(root()); // the clock runs as it does
    EXPECT_FALSE(manager.scanStoppedShort());
    EXPECT_EQ(3, manager.getPrograms().size());

    // A budget beyond the largest int is the largest the scan takes, never wrapped below zero.
    for (const char* budget : {"2147483648", "4294967295"}) {
        SCOPED_TRACE(budget);
        home.setVariable("DUSKVALE_PRESET_SCAN_BUDGET", budget);
        setMicrosecondClock(steppingClock);
        PresetManager longest(root(), ".qmp");
        setMicrosecondClock(nullptr);
        EXPECT_FALSE(longest.scanStoppedShort());
        EXPECT_EQ(3, longest.getPrograms().size());
    }
}

// Every scan reads each preset for the program changes: a descriptor left open by each, or by each
// refused, would run a large collection, or a host with many instances, out of descriptors.
TEST_F(PresetStore, AScanOfThousandsOfPresetsLeavesNoDescriptorOpen) {
    constexpr int count = 3000;
    const auto whole = preset_test::Bytes().tag("QDsk").i32(2).i32(2).f32(1).f32(2);
    const auto cut = preset_test::Bytes(whole).cut(2); // opened, then refused
    for (int i = 0; i < count; ++i)
        writeFileBytes(root() + "Bank " + std::to_string(i / 500) + "/p" + std::to_string(i) +
                           ".qmp",
                       (i % 7 ? whole : cut).data());
    home.setVariable("DUSKVALE_PRESET_SCAN_BUDGET", "2147483647"); // never stops short
    const size_t before = openDescriptors().size();
    {
        PresetManager manager(root(), ".qmp");
        ASSERT_EQ(count, manager.getPrograms().size());
        EXPECT_NE(nullptr, manager.getPrograms().find(0, 1));
        EXPECT_EQ(nullptr, manager.getPrograms().find(0, 0)) << "a cut preset was read";
        manager.initialize(root());
        EXPECT_EQ(count, manager.getPrograms().size());
        EXPECT_EQ(openDescriptors().size(), before) << "descriptors were left open";
    }
    EXPECT_EQ(openDescriptors().size(), before) << "descriptors were left open";
}

} // namespace
