/*
 * Tests the save and folder dialogs and the message box of the offscreen interface. Each execute()
 * takes the next queued answer, or counts as cancelled if none is left, and is recorded either
 * way. The tests therefore queue answers first, run the dialog, and then read its properties or
 * the interface's record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/System.h"
#include "gui/FileDialogs.h"
#include "gui/PlatformDialogs.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

using namespace gui;

namespace {

class OffscreenDialogsTest : public ::testing::Test {
protected:
    // The order of these members matters: presets is built from scratch, and both dialogs are
    // created by ui and must be destroyed before it.
    TemporaryHome scratch;
    std::string presets = scratch.root() + "/Presets";
    OffscreenInterface ui{Rect(0, 0, 10, 10)};
    std::unique_ptr<SaveDialog> save{ui.createSaveDialog()};
    std::unique_ptr<SelectFolderDialog> chooser{ui.createSelectFolderDialog()};

    void SetUp() override {
        std::filesystem::create_directories(presets);
        // Given without the dot, which the dialog puts in when it completes a name.
        save->extension = "qmp";
    }
};

// The name typed into a save dialog, and the path it yields with the extension qmp.
struct NameCase {
    const char* typed;
    const char* result;
};

TEST_F(OffscreenDialogsTest, TheExtensionIsAddedUnlessTheNameEndsWithItExactly) {
    const NameCase cases[] = {
        {"Lead", "Lead.qmp"},
        {"Lead.qmp", "Lead.qmp"},
        {"Lead.QMP", "Lead.QMP.qmp"}, // the comparison is exact, case included
        {"Lead.qm", "Lead.qm.qmp"},
    };
    for (const NameCase& c : cases) {
        ui.answerDialog(presets + "/" + c.typed);
        ASSERT_TRUE(save->execute()) << c.typed;
        EXPECT_EQ(save->filePath.get(), presets + "/" + c.result) << c.typed;
    }
}

TEST_F(OffscreenDialogsTest, ADialogOpensInItsFolderOnlyWhenThatIsAnExistingFolder) {
    const std::string file = scratch.path("file.txt");
    writeTextFile(file, "x");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {presets, presets}, {file, ""}, {presets + "/missing", ""}, {"", ""}};
    // No answers are queued, so these dialogs are all cancelled and leave the folder as set, yet
    // each is recorded. A round adds two records, save first and then folder, so the last two
    // always belong to the current case.
    for (const auto& [folder, start] : cases) {
        save->folder = folder;
        chooser->folder = folder;
        save->execute();
        chooser->execute();
        const auto& shown = ui.getShownDialogs();
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[shown.size() - 2].kind, OffscreenInterface::ShownDialog::cSave);
        EXPECT_EQ(shown[shown.size() - 2].startFolder, start) << folder;
        EXPECT_EQ(shown.back().kind, OffscreenInterface::ShownDialog::cSelectFolder);
        EXPECT_EQ(shown.back().startFolder, start) << folder;
    }
}

TEST_F(OffscreenDialogsTest, OnlyAConfirmedDialogChangesItsResults) {
    save->filePath = "/before.qmp";
    ui.cancelDialog();
    EXPECT_FALSE(save->execute());
    EXPECT_FALSE(save->execute()); // no answer left: cancelled as well
    EXPECT_EQ(save->filePath.get(), "/before.qmp");

    chooser->folder = presets;
    ui.cancelDialog();
    EXPECT_FALSE(chooser->execute());
    EXPECT_EQ(chooser->folder.get(), presets);
    // Differs from the folder set above, so the change can be seen.
    ui.answerDialog(scratch.root());
    EXPECT_TRUE(chooser->execute());
    EXPECT_EQ(chooser->folder.get(), scratch.root());
}

TEST_F(OffscreenDialogsTest, TheFolderDialogShowsItsTitleOrTheDefault) {
    // No title has been set yet, so the first record must carry the default.
    chooser->execute();
    chooser->title = "Choose the preset folder";
    chooser->execute();
    ASSERT_EQ(ui.getShownDialogs().size(), 2u);
    EXPECT_EQ(ui.getShownDialogs()[0].title, cDefaultFolderDialogTitle);
    EXPECT_EQ(ui.getShownDialogs()[1].title, "Choose the preset folder");
}

// showMessageDialog names no interface, so the newest living one receives the text. When second is
// destroyed at the end of its block, messages go to first again. A message shown through an
// interface directly lands in that interface's own list, in order with the others.
TEST(OffscreenMessages, TheSystemMessageBoxIsShownByTheNewestInterface) {
    auto first = std::make_unique<OffscreenInterface>(Rect(0, 0, 10, 10));
    showMessageDialog("to the first");
    {
        OffscreenInterface second{Rect(0, 0, 10, 10)};
        second.showMessage("own");
        showMessageDialog("to the second");
        EXPECT_EQ(second.getMessages(), std::vector<std::string>({"own", "to the second"}));
    }
    showMessageDialog("the first again");
    EXPECT_EQ(first->getMessages(), std::vector<std::string>({"to the first", "the first again"}));
}

} // namespace
