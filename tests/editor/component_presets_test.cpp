// The menu of one section's presets: the store rescanned at each opening, no check marks, the
// exact file a save writes and two handlers on one store.

#include "editor/support/EditorFixture.h"

#include "editor/ComponentPresetHandler.h"
#include "gui/Menu.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/PresetManager.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace editor_test {
namespace {

// Sets up two sections of two parameters each over a single preset folder. The sections share no
// parameter, so a preset saved from one and loaded into the other shows up in different engine
// values.
class ComponentPresets : public EditorTest {
protected:
    ComponentPresets() : first(engine.get()), second(engine.get()) {
        // The order of registration is the order of the values in the file. It also pairs the
        // sections: dry goes with wet, feedback with spare.
        first.registerParameter(&engine->dry);
        first.registerParameter(&engine->feedback);
        second.registerParameter(&engine->wet);
        second.registerParameter(&engine->spare);
        std::filesystem::create_directories(root());
    }
    void SetUp() override { openEditor(); }
    std::string root() const { return home.path("Delays/"); }
    // Opens the menu without choosing anything and returns its entries from top to bottom, with
    // separators as a dash. It also checks that no entry is marked.
    std::vector<std::string> open(ComponentPresetHandler& handler) {
        ui->dismissMenu();
        handler.getMenu()->popup(gui::Rect(0, 0, 10, 10));
        std::vector<std::string> texts;
        for (const auto& entry : ui->getShownMenus().back().entries) {
            texts.push_back(entry.separator ? "-" : entry.text);
            EXPECT_FALSE(entry.checked) << entry.text;
        }
        return texts;
    }
    void pick(ComponentPresetHandler& handler, const std::vector<std::string>& path) {
        // The answer has to be in place before popup, as the menu is answered while it opens.
        ui->answerMenuByText(path);
        handler.getMenu()->popup(gui::Rect(0, 0, 10, 10));
    }

    ParameterCollection first;
    ParameterCollection second;
    PresetManager store{root(), ".delays"};
};

TEST_F(ComponentPresets, SaveAsWritesTheSectionExactly) {
    ComponentPresetHandler handler(ui, &first, &store, &host);
    EXPECT_EQ((std::vector<std::string>{"(No Presets)", "-", "Save As..."}), open(handler));
    engine->dry = 0.25f;
    engine->feedback = 0.5f;
    // The name is given without an extension; the save adds .delays from the store.
    ui->answerDialog(root() + "Short");
    pick(handler, {"Save As..."});
    const auto& shown = ui->getShownDialogs().back();
    EXPECT_EQ(root(), shown.startFolder);
    EXPECT_EQ("Quellmark Component Presets (*.delays)|*.delays|All Files (*.*)|*.*", shown.filter);
    // Numbers are stored with the low byte first: 0.25f is 0x3E800000 and appears as 00 00 80 3E.
    // The file is 20 bytes long: tag, version, count and two values of four bytes each.
    const std::vector<uint8_t> expected = {'Q', 'E', 'd',  't',  1, 0,
                                           0,   0,   2,    0,    0, 0, // tag, version 1, two values
                                           0,   0,   0x80, 0x3E,       // 0.25f
                                           0,   0,   0,    0x3F};      // 0.5f
    EXPECT_EQ(expected, readFileBytes(root() + "Short.delays"));
    EXPECT_EQ((std::vector<std::string>{"Short", "-", "Save As..."}), open(handler));
}

TEST_F(ComponentPresets, TwoHandlersShareOneStore) {
    ComponentPresetHandler a(ui, &first, &store, &host);
    ComponentPresetHandler b(ui, &second, &store, &host);
    engine->dry = 0.75f;
    engine->feedback = 0.125f;
    ui->answerDialog(root() + "Shared");
    pick(a, {"Save As..."});
    // A file copied in while the editor is open shows at the next opening.
    std::filesystem::copy_file(root() + "Shared.delays", root() + "Copy.delays");
    EXPECT_EQ((std::vector<std::string>{"Copy", "Shared", "-", "Save As..."}), open(b));
    // Values are matched by position, not by parameter, so the saved dry value of 0.75 lands in
    // wet.
    pick(b, {"Shared"});
    EXPECT_FLOAT_EQ(0.75f, engine->wet.getValue());
    EXPECT_FLOAT_EQ(0.125f, engine->spare.getValue()); // natural values, stored as they are
    open(b);                                           // still no check marks
}

TEST_F(ComponentPresets, AFailedSaveSaysSo) {
    ComponentPresetHandler handler(ui, &first, &store, &host);
    // The folder has the full name the save would use, extension included, so no file can be
    // created there.
    std::filesystem::create_directories(root() + "Blocked.delays"); // a folder where the file goes
    ui->answerDialog(root() + "Blocked");
    pick(handler, {"Save As..."});
    ASSERT_EQ(1u, ui->getMessages().size());
    EXPECT_EQ("The file could not be saved. Check that the folder exists and that you may write "
              "to it.",
              ui->getMessages()[0]);
}

TEST_F(ComponentPresets, AFileThatCannotBeReadSaysSo) {
    ComponentPresetHandler handler(ui, &first, &store, &host);
    // The file is written after the handler was built and is still offered, since opening the menu
    // scans the folder.
    writeTextFile(root() + "broken.delays", "junk");
    pick(handler, {"broken"});
    ASSERT_EQ(1u, ui->getMessages().size());
    // Finding the text at position 0 means the message begins with it; what follows is left open.
    EXPECT_EQ(0u, ui->getMessages()[0].rfind("The preset file could not be opened.", 0));
}

} // namespace
} // namespace editor_test
