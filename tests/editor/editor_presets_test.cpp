// The preset menu of the editor and its actions on a preset folder in the temporary home.

#include "editor/support/EditorFixture.h"

#include "gui/Menu.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace editor_test {
namespace {

// Runs the preset menu against a real folder on disk: the fixture points the preset manager at a
// folder in the temporary home and then opens the editor. Tests save presets through the engine,
// or put files there themselves and rescan, and then choose menu items by their text. Results are
// read from the engine's preset context, the files, and the dialogs and messages the off-screen
// interface recorded. Answers to a menu or dialog are set before the popup that needs them. The
// manager and settings are static members of GenericPlugin, not members of the fixture.
class EditorPresets : public EditorTest {
protected:
    void SetUp() override {
        // The folder has to exist before the manager is initialised with it, and the editor opens
        // last, when the manager already holds the test's folder.
        std::filesystem::create_directories(root());
        manager()->initialize(root());
        openEditor();
    }
    // Ends in a slash, so tests append relative names directly and can compare it with a dialog's
    // start folder as it stands.
    std::string root() const { return home.path("Presets/"); }
    PresetManager* manager() const { return GenericPlugin::sPresetManager; }
    PresetContext* context() const { return engine->getPresetContext(); }
    // Writes a preset with the dry level given; the engine then takes it as the current one.
    void write(const std::string& relative, float dry) {
        // For "Sub/s.qmp" this makes Sub; for "a.qmp" the parent is the root itself, and
        // create_directories accepts a folder that exists.
        std::filesystem::create_directories(std::filesystem::path(root() + relative).parent_path());
        engine->dry = dry;
        Preset preset(root() + relative);
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
        ASSERT_TRUE(engine->savePreset(&preset));
    }
    // Shows the menu without choosing anything and returns its entries by value, so a later popup
    // can't change a list that a test still holds.
    std::vector<gui::OffscreenInterface::MenuEntry> open() {
        ui->dismissMenu();
        editor->getPresetMenu()->popup(gui::Rect(0, 0, 10, 10));
        return ui->getShownMenus().back().entries;
    }
    // The path names one item per menu level, as in {"A", "a"} for preset a in folder A. The texts
    // are the visible ones: no file extension, no leading underscore of a folder. Tests check the
    // effect of the click as soon as this returns.
    void pick(const std::vector<std::string>& path) {
        ui->answerMenuByText(path);
        editor->getPresetMenu()->popup(gui::Rect(0, 0, 10, 10));
    }
};

// The recorded entries are one flat list in which a submenu's items follow their parent with a
// greater depth. Depth 0 gives the top level alone; separators become "-".
std::vector<std::string> texts(const std::vector<gui::OffscreenInterface::MenuEntry>& entries,
                               int depth) {
    std::vector<std::string> result;
    for (const gui::OffscreenInterface::MenuEntry& entry : entries) {
        if (entry.depth == depth)
            result.push_back(entry.separator ? "-" : entry.text);
    }
    return result;
}

TEST_F(EditorPresets, AnEmptyFolderAndTheFixedItems) {
    std::vector<gui::OffscreenInterface::MenuEntry> entries = open();
    EXPECT_EQ((std::vector<std::string>{"(No Presets)", "-", "Save As...", "-",
                                        "View Bank/Program Numbers", "Change Preset Folder..."}),
              texts(entries, 0));
    EXPECT_FALSE(entries[0].enabled);
    // Changed while the editor is open: the next popup has to show Save without the editor being
    // reopened.
    GenericPlugin::sSettings->SavePresetItemEnabled = true;
    EXPECT_EQ((std::vector<std::string>{"(No Presets)", "-", "Save", "Save As...", "-",
                                        "View Bank/Program Numbers", "Change Preset Folder..."}),
              texts(open(), 0));
}

TEST_F(EditorPresets, ProgramNumbersAcrossBanksAndTheCheckMark) {
    write("Sub/s.qmp", 0.5f);
    // With Sub/s.qmp this makes 131 programs, three more than a bank of 128 holds, so p127, p128
    // and p129 fall into bank 1.
    for (int i = 0; i < 130; ++i) {
        char name[32];
        // The zero padding makes the order by name the same as the order by number, which the
        // expected program numbers rely on.
        std::snprintf(name, sizeof name, "p%03d.qmp", i);
        std::filesystem::copy_file(root() + "Sub/s.qmp", root() + name);
    }
    // The copies were made without the manager, so it has to scan again before the menu can offer
    // them.
    manager()->initialize(root());
    pick({"p127"});
    EXPECT_EQ("p127", context()->name.get());
    pick({"View Bank/Program Numbers"}); // rebuilds the menu from inside its own click
    EXPECT_TRUE(GenericPlugin::sSettings->ViewProgramNumbersEnabled.get());
    // Reads the live menu, not the entries recorded at the popup, because those date from before
    // the click rebuilt it.
    gui::PopupMenu* menu = editor->getPresetMenu();
    std::vector<std::string> labels;
    for (int i = 0; i < menu->getCount(); ++i)
        labels.push_back(menu->getItem(i)->text.get());
    auto find = [&](const std::string& text) {
        for (int i = 0; i < menu->getCount(); ++i) {
            if (menu->getItem(i)->text.get() == text)
                return menu->getItem(i);
        }
        // The cast gives this return the same type as the one above; a lambda without a declared
        // return type needs them to agree.
        return static_cast<gui::MenuItem*>(nullptr);
    };
    // The subfolder's preset is program 0, so the root's 128th preset opens bank 1.
    gui::MenuItem* item = find("(1/0) p127");
    // Stops here when the label is missing, since the next line dereferences the item, and prints
    // the labels found. Number 128 is 1 * 128 + 0, hence (1/0).
    ASSERT_NE(nullptr, item) << ::testing::PrintToString(labels);
    EXPECT_TRUE(item->checkMark.get());
    EXPECT_NE(nullptr, find("(0/1) p000"));
    EXPECT_NE(nullptr, find("(1/2) p129"));
    EXPECT_TRUE(find("View Bank/Program Numbers")->checkMark.get());
}

TEST_F(EditorPresets, UnderscoreFoldersComeFirstUnderTheirPlainNames) {
    // Zed is written first, so Top can lead the menu only through sorting, not through the order
    // of writing.
    write("Zed/z.qmp", 0.5f);
    write("_Top/t.qmp", 0.5f);
    pick({"Top", "t"});
    // The menu hides the underscore, but the stored path must keep it to name the real folder.
    EXPECT_EQ("_Top/t.qmp", context()->path.get());
    std::vector<gui::OffscreenInterface::MenuEntry> entries = open();
    EXPECT_EQ((std::vector<std::string>{"Top", "Zed", "-", "Save As...", "-",
                                        "View Bank/Program Numbers", "Change Preset Folder..."}),
              texts(entries, 0));
    EXPECT_TRUE(entries[0].checked);  // Top, on the way to the current preset
    EXPECT_TRUE(entries[1].checked);  // t
    EXPECT_FALSE(entries[2].checked); // Zed
}

TEST_F(EditorPresets, SaveAsWritesTheChosenFileAndCancelRescans) {
    // The answer has no extension; the file and the path checked below show that .qmp is added.
    ui->answerDialog(root() + "Test");
    pick({"Save As..."});
    EXPECT_TRUE(std::filesystem::exists(root() + "Test.qmp"));
    EXPECT_EQ("Test", context()->name.get());
    EXPECT_EQ("Test.qmp", context()->path.get());
    EXPECT_EQ(root(), ui->getShownDialogs().back().startFolder);
    EXPECT_EQ("Quellmark Presets (*.qmp)|*.qmp|All Files (*.*)|*.*",
              ui->getShownDialogs().back().filter);
    // A file written behind the store's back shows after a cancelled Save As.
    writeTextFile(root() + "Other.qmp", "");
    ui->cancelDialog();
    pick({"Save As..."});
    // The file is empty and still found, so listing a preset doesn't depend on readable contents.
    EXPECT_NE(nullptr, manager()->findPresetByName("Other"));
}

TEST_F(EditorPresets, AChosenPresetFolderIsScannedAndUsedFromThenOn) {
    write("a.qmp", 0.25f);
    const std::string other = home.path("Other/");
    std::filesystem::create_directories(other);
    // Same contents under another name, so the menu text alone tells which folder was scanned.
    std::filesystem::copy_file(root() + "a.qmp", other + "b.qmp");
    ui->answerDialog(other);
    pick({"Change Preset Folder..."});
    // A reference into the interface's list of dialogs, so it is used up before the next pick that
    // may add to that list.
    const gui::OffscreenInterface::ShownDialog& shown = ui->getShownDialogs().back();
    EXPECT_EQ(gui::OffscreenInterface::ShownDialog::cSelectFolder, shown.kind);
    EXPECT_EQ("Select a folder to store your presets:", shown.title);
    EXPECT_EQ(root(), shown.startFolder);
    EXPECT_EQ((std::vector<std::string>{"b", "-", "Save As...", "-", "View Bank/Program Numbers",
                                        "Change Preset Folder..."}),
              texts(open(), 0));
    EXPECT_EQ("a", context()->name.get()); // the current preset stays as it was
    // Save As is opened and cancelled just to read the folder it starts in.
    ui->cancelDialog();
    pick({"Save As..."});
    EXPECT_EQ(other, ui->getShownDialogs().back().startFolder);
    // A cancelled folder dialog keeps the folder.
    ui->cancelDialog();
    pick({"Change Preset Folder..."});
    EXPECT_EQ(other, ui->getShownDialogs().back().startFolder);
    pick({"b"});
    EXPECT_EQ("b", context()->name.get());
}

TEST_F(EditorPresets, SaveWritesOverTheCurrentFile) {
    GenericPlugin::sSettings->SavePresetItemEnabled = true;
    write("A/a.qmp", 0.25f);
    engine->dry = 0.75f;
    pick({"Save"});
    // A third value tells the outcomes apart: after loading, 0.75 means Save wrote the file, 0.25
    // that it did not, and 0.1 that nothing was loaded.
    engine->dry = 0.1f;
    pick({"A", "a"});
    EXPECT_FLOAT_EQ(0.75f, engine->dry.getValue());
    EXPECT_TRUE(ui->getShownDialogs().empty());
}

TEST_F(EditorPresets, SaveOutsideTheRootKeepsTheAbsolutePath) {
    GenericPlugin::sSettings->SavePresetItemEnabled = true;
    std::string outside = home.path("Elsewhere/");
    std::filesystem::create_directories(outside);
    ui->answerDialog(outside + "Out");
    pick({"Save As..."});
    EXPECT_EQ(outside + "Out.qmp", context()->path.get());
    std::vector<uint8_t> before = readFileBytes(outside + "Out.qmp");
    // The value has to change, or the rewritten file could equal the old one and the comparison of
    // bytes would prove nothing.
    engine->dry = 0.9f;
    pick({"Save"});
    EXPECT_NE(before, readFileBytes(outside + "Out.qmp"));
    // Where the file would land if Save put the root in front of a path that is already absolute.
    EXPECT_FALSE(std::filesystem::exists(root() + outside + "Out.qmp"));
}

TEST_F(EditorPresets, SaveWithoutAFileActsAsSaveAs) {
    GenericPlugin::sSettings->SavePresetItemEnabled = true;
    context()->name = "Factory Default"; // a name, but no file
    ui->answerDialog(root() + "New");
    pick({"Save"});
    EXPECT_TRUE(std::filesystem::exists(root() + "New.qmp"));
    // The name that root plus an empty path plus the extension would give.
    EXPECT_FALSE(std::filesystem::exists(root() + ".qmp"));
}

TEST_F(EditorPresets, AFailedSaveKeepsTheCurrentPresetAndSaysSo) {
    write("a.qmp", 0.25f);
    std::filesystem::create_directories(root() + "Blocked.qmp"); // a folder where the file goes
    ui->answerDialog(root() + "Blocked");
    pick({"Save As..."});
    ASSERT_EQ(1u, ui->getMessages().size());
    EXPECT_EQ("The file could not be saved. Check that the folder exists and that you may write "
              "to it.",
              ui->getMessages()[0]);
    // The context moves to the new file only when the save succeeds, so a is still current.
    EXPECT_EQ("a", context()->name.get());
}

TEST_F(EditorPresets, ASaveThatCannotBeWrittenLeavesTheOldFile) {
    GenericPlugin::sSettings->SavePresetItemEnabled = true;
    write("a.qmp", 0.25f);
    const std::vector<uint8_t> before = readFileBytes(root() + "a.qmp");
    engine->dry = 0.75f;
    // Files may grow to 8 bytes only while the save runs: the new contents cannot be written.
    runWithFileSizeLimit(8, [&] { pick({"Save"}); });
    EXPECT_EQ(before, readFileBytes(root() + "a.qmp"));
    // The folder holds the preset and nothing else, so the failed save leaves no partial file
    // behind.
    EXPECT_EQ((std::vector<std::string>{"a.qmp"}), listFolder(root()));
    ASSERT_EQ(1u, ui->getMessages().size());
    // rfind with position 0 matches only at the start of the text, so this checks the beginning of
    // the message.
    EXPECT_EQ(0u, ui->getMessages()[0].rfind("The file could not be saved.", 0));
    EXPECT_TRUE(context()->modified.get()); // the unsaved change is still marked
}

TEST_F(EditorPresets, PreviousAndNextWrapAndFollowRenames) {
    write("a.qmp", 0.1f);
    write("b.qmp", 0.2f);
    write("c.qmp", 0.3f);
    editor->loadNextPreset(); // from c, the last, to a
    EXPECT_EQ("a", context()->name.get());
    editor->loadPreviousPreset();
    EXPECT_EQ("c", context()->name.get());
    EXPECT_FLOAT_EQ(0.3f, engine->dry.getValue());
    std::filesystem::rename(root() + "b.qmp", root() + "d.qmp");
    std::filesystem::remove(root() + "a.qmp");
    // Now the list is c, d. The current preset c has moved from third to first place, so stepping
    // on must go by the preset, not by its old index.
    manager()->initialize(root());
    editor->loadNextPreset(); // c, d: from c to d
    EXPECT_EQ("d", context()->name.get());
    // 0.2 was saved as b, which shows that d is the renamed file.
    EXPECT_FLOAT_EQ(0.2f, engine->dry.getValue());
}

TEST_F(EditorPresets, AnUnreadablePresetSaysSo) {
    writeTextFile(root() + "broken.qmp", "not a preset");
    manager()->initialize(root());
    pick({"broken"});
    ASSERT_EQ(1u, ui->getMessages().size());
    EXPECT_EQ(0u, ui->getMessages()[0].rfind("The preset file could not be opened.", 0));
}

} // namespace
} // namespace editor_test
