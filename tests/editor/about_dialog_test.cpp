// The About dialog: its six texts in place, and a click that closes it only once the click has
// been handled.

#include "editor/support/EditorFixture.h"

#include "editor/GenericDialog.h"
#include "foundation/VersionInfo.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Text.h"
#include "plugin/GenericPluginSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace editor_test {
namespace {

class AboutDialogTest : public EditorTest {
protected:
    void SetUp() override {
        openEditor();
        style = new GenericDialog::Style(ui);
        style->backgroundName = "DialogGeneric.png";
        style->offset = gui::Point(90, 22);
        dialog = new AboutDialog(editor.get(), style);
    }
    bool dialogShown() const {
        const auto& children = ui->getWindow()->getChildren();
        return std::find(children.begin(), children.end(), dialog) != children.end();
    }

    GenericDialog::Style* style = nullptr;
    AboutDialog* dialog = nullptr;
};

TEST_F(AboutDialogTest, SixTextsInAColumnFromTheCentredBackground) {
    // (640 - 360) / 2, (513 - 220) / 2 with integer halves of both centres.
    EXPECT_EQ(gui::Point(140, 146), dialog->getBackgroundImage()->getPosition());
    struct Line {
        int y;
        std::string text;
        bool bold;
    };
    const Line lines[] = {
        {0, GenericPlugin::sVersionInfo->getProductName(), true},
        {16, "version 1.00", false},
        {48, "Copyright 2024 Quellmark.", false},
        {64, "All rights reserved.", false},
        {80, GenericPlugin::sVersionInfo->getBuildDate(), false},
        {160, "RTAS version for Pro Tools", false},
    };
    const auto& children = dialog->getChildren();
    ASSERT_EQ(7u, children.size()); // the background, then the labels
    for (size_t i = 0; i < 6; ++i) {
        auto* label = dynamic_cast<gui::Label*>(children[i + 1]);
        ASSERT_NE(nullptr, label);
        EXPECT_EQ(gui::Point(230, 168 + lines[i].y), label->getPosition());
        EXPECT_EQ(lines[i].text, label->text->text.get());
        EXPECT_EQ(lines[i].bold, label->text->bold.get());
    }
}

TEST_F(AboutDialogTest, AClickOnALabelClosesAfterTheClickReturned) {
    GenericPlugin::sSettings->showWelcomeHint = true;
    ui->injectMouseDown(gui::Point(235, 172)); // on the product name
    ui->injectMouseUp(gui::Point(235, 172));
    EXPECT_TRUE(dialogShown()); // deletion waits for the posted event
    deliver();
    EXPECT_FALSE(dialogShown());
    // The welcome hint follows the closed dialog.
    EXPECT_FALSE(GenericPlugin::sSettings->showWelcomeHint.get());
    EXPECT_FALSE(ui->hintsEnabled);
}

TEST_F(AboutDialogTest, AClickOutsideTheBackgroundDoesNothing) {
    ui->injectMouseDown(gui::Point(120, 70)); // over the dry knob, outside the background
    ui->injectMouseDrag(gui::Point(120, 40));
    ui->injectMouseUp(gui::Point(120, 40));
    deliver();
    EXPECT_TRUE(dialogShown());
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace editor_test
