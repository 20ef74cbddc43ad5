/*
 * Tests the platform-independent part of the file dialogs: how a chosen name becomes a path and
 * what a cancelled dialog leaves behind. Scripted subclasses stand in for the platform, with
 * execute() reading the user's answer from a plain field. The save dialog hands the raw path to
 * updateFileName, which applies the extension rule and sets filePath.
 */
#include <gtest/gtest.h>

#include "foundation/Helpers.h"
#include "gui/FileDialogs.h"

using gui::SaveDialog;
using gui::SelectFolderDialog;

namespace {

// A platform dialog whose user types a scripted name or cancels.
class ScriptedSaveDialog : public SaveDialog {
public:
    bool execute() override {
        // Returns before anything is written, so the path of an earlier run stays.
        if (cancel)
            return false;
        // Adds the delimiter only when the folder lacks one, so "/p" and "/p/" lead to the same
        // path.
        updateFileName(includeTrailingPathDelimiter(folder) + typed);
        return true;
    }
    std::string typed;
    bool cancel = false;
};

// Returns the scripted folder; an empty choice plays the cancelled dialog and leaves the folder
// property as it was.
class ScriptedFolderDialog : public SelectFolderDialog {
public:
    bool execute() override {
        if (choice.empty())
            return false;
        folder = choice;
        return true;
    }
    std::string choice;
};

} // namespace

TEST(FileDialog, PropertiesStartEmpty) {
    ScriptedSaveDialog save;
    EXPECT_EQ(save.filePath.get(), "");
    EXPECT_EQ(save.extension.get(), "");
    EXPECT_EQ(save.filter.get(), "");
    EXPECT_EQ(save.folder.get(), "");
    ScriptedFolderDialog folder;
    EXPECT_EQ(folder.folder.get(), "");
    EXPECT_EQ(folder.title.get(), "");
}

TEST(FileDialog, TheSaveDialogAppendsTheExtensionWhenMissing) {
    // The last field is the expected full path. The extension is given without its dot, and a name
    // counts as having it only when it ends in dot plus extension, so "Leadqmp" still gets ".qmp".
    struct Case {
        const char* folder;
        const char* typed;
        const char* extension;
        const char* path;
    } cases[] = {
        {"/home/u/Presets", "Lead", "qmp", "/home/u/Presets/Lead.qmp"},
        {"/home/u/Presets/", "Lead.qmp", "qmp", "/home/u/Presets/Lead.qmp"},
        {"/p", "Lead.QMP", "qmp", "/p/Lead.QMP.qmp"}, // exact comparison, case included
        {"/p", "Lead.qm", "qmp", "/p/Lead.qm.qmp"},
        {"/p", "Lead", "", "/p/Lead"}, // no extension: no lone dot
        {"/p", "Lead.", "", "/p/Lead."},
        {"/p", "Leadqmp", "qmp", "/p/Leadqmp.qmp"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so no path carries over from the one before.
        ScriptedSaveDialog dialog;
        dialog.folder = c.folder;
        dialog.extension = c.extension;
        dialog.typed = c.typed;
        EXPECT_TRUE(dialog.execute());
        EXPECT_EQ(dialog.filePath.get(), c.path) << c.typed << " " << c.extension;
    }
}

TEST(FileDialog, TheExtensionRuleOnWholePaths) {
    // The rule leaves a path alone when it is no longer than dot plus extension, or when it
    // already ends in them. For "qmp" that limit is 4 characters: "x" stays as it is, while
    // "/p/xy" has 5 and becomes "/p/xy.qmp". An empty path therefore stays empty.
    EXPECT_EQ(SaveDialog::addExtension(".qmp", "qmp"), ".qmp"); // no longer than the suffix
    EXPECT_EQ(SaveDialog::addExtension("a.qmp", "qmp"), "a.qmp");
    EXPECT_EQ(SaveDialog::addExtension("", "qmp"), "");
    EXPECT_EQ(SaveDialog::addExtension("x", "qmp"), "x"); // so is this
    EXPECT_EQ(SaveDialog::addExtension("/p/xy", "qmp"), "/p/xy.qmp");
    EXPECT_EQ(SaveDialog::addExtension("x", ""), "x");
}

TEST(FileDialog, CancellingKeepsTheResults) {
    ScriptedSaveDialog save;
    save.folder = "/p";
    save.extension = "qmp";
    save.typed = "First";
    ASSERT_TRUE(save.execute());
    // Changes the scripted name before cancelling, so a dialog that took it over anyway would show
    // "Second" in the path.
    save.typed = "Second";
    save.cancel = true;
    EXPECT_FALSE(save.execute());
    EXPECT_EQ(save.filePath.get(), "/p/First.qmp");

    ScriptedFolderDialog folder;
    folder.folder = "/start";
    // No choice has been scripted yet, so this run is a cancel. The folder set beforehand doubles
    // as the starting point and the result, and must survive.
    EXPECT_FALSE(folder.execute());
    EXPECT_EQ(folder.folder.get(), "/start");
    folder.choice = "/chosen";
    EXPECT_TRUE(folder.execute());
    EXPECT_EQ(folder.folder.get(), "/chosen");
}
