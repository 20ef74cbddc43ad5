// The help menu, hover hints, the welcome hint's three phases and the value tooltip.

#include "editor/support/EditorFixture.h"

#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/Menu.h"
#include "gui/Text.h"
#include "plugin/GenericPluginSettings.h"
#include "support/FileContents.h"
#include "support/StandInOpener.h"

#include <gtest/gtest.h>

namespace editor_test {
namespace {

using EditorHelp = EditorTest;

TEST_F(EditorHelp, TheMenuIsRebuiltWithTheHintsSetting) {
    openEditor();
    GenericPlugin::sSettings->showInteractiveHelp = false;
    ui->dismissMenu();
    editor->getHelpMenu()->popup(gui::Rect(0, 0, 10, 10));
    ASSERT_EQ(1u, ui->getShownMenus().size());
    const auto& entries = ui->getShownMenus()[0].entries;
    const char* const texts[] = {"Help Topics",
                                 "Show Interactive Help Hints",
                                 "",
                                 "Quellmark Web Site",
                                 "Quellmark Support",
                                 "",
                                 "About..."};
    ASSERT_EQ(7u, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(texts[i][0] == 0, entries[i].separator) << i;
        if (!entries[i].separator) {
            EXPECT_EQ(texts[i], entries[i].text);
        }
    }
    EXPECT_FALSE(entries[1].checked);
    // Clicking the item flips the setting and its check mark.
    ui->answerMenuByText({"Show Interactive Help Hints"});
    editor->getHelpMenu()->popup(gui::Rect(0, 0, 10, 10));
    EXPECT_TRUE(GenericPlugin::sSettings->showInteractiveHelp.get());
    EXPECT_TRUE(editor->getHelpMenu()->getItem(1)->checkMark.get());
    ui->answerMenuByText({"About..."});
    editor->getHelpMenu()->popup(gui::Rect(0, 0, 10, 10));
    EXPECT_EQ(1, editor->aboutRequests);
}

// Each item opens what it names through the system's opener once the posted event is delivered;
// the help book is the one the bundle names.
TEST_F(EditorHelp, HelpTopicsAndTheWebItemsOpenWhatTheyName) {
    StandInOpener opener(home);
    writeTextFile(bundle.resource("Duskvale Help/index.html"), "<html></html>");
    openEditor();
    struct Case {
        const char* item;
        std::string opened;
    };
    const Case cases[] = {
        {"Help Topics", bundle.resources() + "/Duskvale Help/index.html"},
        {"Quellmark Web Site", "https://quellmark.example/"},
        {"Quellmark Support", "https://quellmark.example/support/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string line = "1|" + c.opened;
        ui->answerMenuByText({c.item});
        editor->getHelpMenu()->popup(gui::Rect(0, 0, 10, 10));
        EXPECT_EQ(std::string::npos, readTextFile(opener.log()).find(line + "\n")); // not yet
        deliver();
        const std::string opened = opener.waitForLine(line);
        EXPECT_NE(std::string::npos, opened.find(line + "\n")) << "opened:\n" << opened;
    }
}

TEST_F(EditorHelp, TheWelcomeHintShowsAfterTheDelayUntilClicked) {
    openEditor(true);
    gui::ImageLabel* window = editor->hintWindow;
    EXPECT_FALSE(GenericPlugin::sSettings->showWelcomeHint.get());
    EXPECT_FALSE(ui->hintsEnabled);
    EXPECT_EQ(240, window->mouseOpacityThreshold.get());
    ui->advanceTime(1499);
    EXPECT_FALSE(window->visible.get());
    ui->advanceTime(1);
    EXPECT_TRUE(window->visible.get());
    EXPECT_EQ(0u, window->text->text.get().rfind("Welcome to Quellmark Duskvale!", 0));
    // Hovering a control does not replace the welcome text.
    ui->hoverTo(gui::Point(120, 70));
    ui->advanceTime(2000);
    EXPECT_EQ(0u, window->text->text.get().rfind("Welcome", 0));
    // A click on the window ends it: hidden, click-through, hover hints live again.
    gui::Point inside = window->getGlobalPosition();
    ui->injectMouseDown(gui::Point(inside.x + 5, inside.y + 5));
    ui->injectMouseUp(gui::Point(inside.x + 5, inside.y + 5));
    EXPECT_FALSE(window->visible.get());
    EXPECT_EQ(255, window->mouseOpacityThreshold.get());
    EXPECT_TRUE(ui->hintsEnabled);
}

TEST_F(EditorHelp, HoverHintsFollowTheSetting) {
    openEditor();
    ui->hoverTo(gui::Point(120, 70)); // the dry knob, which has a hint
    ui->advanceTime(1500);
    EXPECT_TRUE(editor->hintWindow->visible.get());
    EXPECT_EQ("The level of the dry signal.", editor->hintWindow->text->text.get());
    GenericPlugin::sSettings->showInteractiveHelp = false;
    ui->hoverTo(gui::Point(600, 20));
    ui->hoverTo(gui::Point(120, 70));
    ui->advanceTime(1500);
    EXPECT_FALSE(editor->hintWindow->visible.get());
}

// Where the pointer is and for how long, with and without the hints setting.
TEST_F(EditorHelp, HoverHintsShowAfterTheDelayAndHideOnLeaving) {
    struct Case {
        bool helpOn;
        int waited;
        bool shown;
    };
    const Case cases[] = {{true, 0, false},   {true, 1499, false},  {true, 1500, true},
                          {true, 5000, true}, {false, 1500, false}, {false, 5000, false}};
    openEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "help " << c.helpOn << " after " << c.waited);
        GenericPlugin::sSettings->showInteractiveHelp = c.helpOn;
        ui->hoverTo(gui::Point(600, 20)); // the background, which has no hint
        ui->advanceTime(2000);
        ASSERT_FALSE(editor->hintWindow->visible.get());
        ui->hoverTo(gui::Point(120, 70)); // the dry knob
        ui->advanceTime(c.waited);
        EXPECT_EQ(c.shown, editor->hintWindow->visible.get());
        ui->hoverTo(gui::Point(600, 20));
        EXPECT_FALSE(editor->hintWindow->visible.get()); // at once, without time passing
        ui->advanceTime(2000);
        EXPECT_FALSE(editor->hintWindow->visible.get());
    }
    // Leaving the window hides it as well.
    GenericPlugin::sSettings->showInteractiveHelp = true;
    ui->hoverTo(gui::Point(120, 70));
    ui->advanceTime(1500);
    ASSERT_TRUE(editor->hintWindow->visible.get());
    ui->leaveWindow();
    EXPECT_FALSE(editor->hintWindow->visible.get());
}

TEST_F(EditorHelp, TheTooltipHangsCentredUnderTheHoveredKnob) {
    openEditor();
    ui->hoverTo(gui::Point(120, 70));
    gui::Label* tooltip = editor->tooltip;
    ASSERT_TRUE(tooltip->visible.get());
    EXPECT_EQ(engine->dry.getValueAsString(), tooltip->text->text.get());
    int width = tooltip->bounds.get().getWidth();
    EXPECT_EQ(gui::Point(110 + (40 - width) / 2, 60 + 40 + 5), tooltip->getPosition());
    ui->hoverTo(gui::Point(600, 20));
    EXPECT_FALSE(tooltip->visible.get());
    // A knob whose binding was replaced shows none.
    editor->setControl(engine->dry, nullptr);
    editor->setControl(engine->dry, editor->wetKnob);
    ui->hoverTo(gui::Point(120, 70));
    EXPECT_FALSE(tooltip->visible.get());
}

} // namespace
} // namespace editor_test
