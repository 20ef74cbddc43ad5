// The MIDI menu's connections and actions, and MIDI learn from the editor's switch to the map.

#include "editor/support/EditorFixture.h"

#include "foundation/VersionInfo.h"
#include "gui/Menu.h"
#include "plugin/MidiMessage.h"
#include "plugin/midi/ControllerMapping.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace editor_test {
namespace {

// A plug-in without audio input.
class InstrumentEngine : public EditorTestEngine {
public:
    // The tests' usual engine gets a menu of three items; with type 0 the menu gains a fourth,
    // "Load Factory Settings".
    int getType() const override { return 0; }
};

// Drives the menu without a pointer: an answer is queued first, then popup() consumes it. Tests
// check the result in the shared map, in the menu's texts or in the stored file.
class MidiMenu : public EditorTest {
protected:
    void SetUp() override {
        // The map is static and a starting engine fills it from the stored file, so it is emptied
        // before a test makes its own connections.
        GenericPlugin::sControllerMapping->reset();
        openEditor();
    }
    // The texts of the menu's "Clear" submenu after an opening.
    std::vector<std::string> clearItems() {
        // The queued dismissal lets the menu open and fill its items without choosing one, so
        // reading the list leaves the map as it was.
        ui->dismissMenu();
        editor->getMidiMenu()->popup(gui::Rect(0, 0, 10, 10));
        std::vector<std::string> texts;
        gui::MenuItem* clear = editor->getMidiMenu()->getItem(0);
        // A submenu without items gives an empty vector, which the tests expect once nothing is
        // connected.
        for (int i = 0; i < clear->getCount(); ++i)
            texts.push_back(clear->getItem(i)->isDivider() ? "-" : clear->getItem(i)->text.get());
        return texts;
    }
    void moveController(int controller, int value) {
        // 0xB0 is a control change on the first MIDI channel. The block of 64 frames that follows,
        // without audio channels, lets the engine run before the test looks at the map or a
        // parameter.
        engine->receiveMidiMessage(MidiMessage{0xB0, uint8_t(controller), uint8_t(value), 0});
        engine->process(nullptr, 0, nullptr, 0, 64);
    }
    ControllerMapping& map() { return *GenericPlugin::sControllerMapping; }
    // The path holds one text per menu level, such as "Clear" and then "74: Feedback". It must be
    // queued before popup(), which takes it as the user's choice.
    void pick(const std::vector<std::string>& path) {
        ui->answerMenuByText(path);
        editor->getMidiMenu()->popup(gui::Rect(0, 0, 10, 10));
    }
    std::string mapPath() {
        return GenericPlugin::sVersionInfo->getDataFolder() + "/MidiControllerMap.qmm";
    }
    // One edit of a knob while learning is armed.
    void edit(gui::Knob* knob) {
        knob->startChange();
        int p = knob->position.get();
        // The step turns downwards from 100 on, so the position really changes and never falls
        // below 0: 40 becomes 140, 130 becomes 30.
        knob->adjustPosition(p >= 100 ? p - 100 : p + 100);
        knob->endChange();
    }
};

TEST_F(MidiMenu, ConnectionsInParameterOrderThenTheFixedItems) {
    // The arguments are controller, then parameter. Parameters 4, 2 and 0 are connected in that
    // order, yet the list must run 0, 2, 4, giving controllers 7, 74, 1; sorting by controller
    // would give 1, 7, 74.
    map().setConnection(1, 4);
    map().setConnection(74, 2);
    map().setConnection(7, 0);
    EXPECT_EQ(
        (std::vector<std::string>{"7: Dry Level", "74: Feedback", "1: Spare", "-", "Clear All"}),
        clearItems());
    gui::PopupMenu* menu = editor->getMidiMenu();
    ASSERT_EQ(3, menu->getCount()); // no "Load Factory Settings" for an effect
    EXPECT_EQ("Clear", menu->getItem(0)->text.get());
    EXPECT_TRUE(menu->getItem(0)->enabled.get());
    EXPECT_EQ("Revert", menu->getItem(1)->text.get());
    EXPECT_EQ("Save", menu->getItem(2)->text.get());
    // One connection removed, the others kept.
    ui->answerMenuByText({"Clear", "74: Feedback"});
    menu->popup(gui::Rect(0, 0, 10, 10));
    // -1 means that no controller is connected to the parameter.
    EXPECT_EQ(-1, map().getControllerNumber(2));
    EXPECT_EQ(7, map().getControllerNumber(0));
    ui->answerMenuByText({"Clear", "Clear All"});
    menu->popup(gui::Rect(0, 0, 10, 10));
    EXPECT_EQ(std::vector<std::string>{}, clearItems());
    EXPECT_FALSE(menu->getItem(0)->enabled.get());
}

// Controller 0 is a controller like any other: a stored map may connect it.
TEST_F(MidiMenu, AConnectionOnControllerZeroIsListedAndCleared) {
    // A separate map, written only to the file, so the connection can reach the shared map through
    // "Revert" alone.
    ControllerMapping stored;
    stored.setConnection(0, 2);
    std::filesystem::create_directories(std::filesystem::path(mapPath()).parent_path());
    ASSERT_TRUE(stored.saveToFile(mapPath()));
    pick({"Revert"});
    ASSERT_EQ(0, map().getControllerNumber(2));
    EXPECT_EQ((std::vector<std::string>{"0: Feedback", "-", "Clear All"}), clearItems());
    EXPECT_TRUE(editor->getMidiMenu()->getItem(0)->enabled.get());
    pick({"Clear", "0: Feedback"});
    EXPECT_EQ(-1, map().getControllerNumber(2));
    EXPECT_EQ(std::vector<std::string>{}, clearItems());
    EXPECT_FALSE(editor->getMidiMenu()->getItem(0)->enabled.get());
}

TEST_F(MidiMenu, LearnConnectsTheLastEditedControl) {
    editor->midiLearnActive = true;
    edit(editor->dryKnob);
    // Both knobs are edited before a controller moves. The second edit replaces the first, so
    // controller 21 goes to parameter 1 and parameter 0 stays free.
    edit(editor->wetKnob);
    moveController(21, 64);
    EXPECT_EQ(21, map().getControllerNumber(1));
    EXPECT_EQ(-1, map().getControllerNumber(0));
}

TEST_F(MidiMenu, SwitchingLearnOffDisarms) {
    editor->midiLearnActive = true;
    edit(editor->dryKnob);
    // The edit has already armed the dry level, so switching off must also drop that pending
    // parameter.
    editor->midiLearnActive = false;
    moveController(21, 64);
    EXPECT_EQ(-1, map().getControllerNumber(0));
}

TEST_F(MidiMenu, ClosingTheEditorDisarms) {
    editor->midiLearnActive = true;
    edit(editor->dryKnob);
    // Only the editor goes; the engine lives on and still receives the controller, which must find
    // nothing armed.
    editor.reset();
    moveController(21, 64);
    EXPECT_EQ(-1, map().getControllerNumber(0));
}

TEST_F(MidiMenu, SaveWritesTheMapAndRevertRestoresIt) {
    map().setConnection(7, 0);
    map().setConnection(74, 2);
    pick({"Save"});
    ASSERT_TRUE(std::filesystem::exists(mapPath()));
    EXPECT_TRUE(ui->getMessages().empty());
    // Clearing changes the map in memory and leaves the file alone, which is why "Revert" can
    // bring both connections back.
    pick({"Clear", "Clear All"});
    EXPECT_EQ(std::vector<std::string>{}, clearItems());
    pick({"Revert"});
    EXPECT_EQ((std::vector<std::string>{"7: Dry Level", "74: Feedback", "-", "Clear All"}),
              clearItems());
    EXPECT_EQ(7, map().getControllerNumber(0));
    EXPECT_EQ(74, map().getControllerNumber(2));
}

TEST_F(MidiMenu, ASaveThatCannotBeWrittenLeavesTheOldMapAndSaysSo) {
    map().setConnection(7, 0);
    pick({"Save"});
    const std::vector<uint8_t> before = readFileBytes(mapPath());
    // An empty result here would let the later comparison pass without a stored map to protect.
    ASSERT_FALSE(before.empty());
    map().setConnection(74, 2);
    map().setConnection(1, 4);
    // No file may grow while the save runs: the new map cannot be written.
    runWithFileSizeLimit(0, [&] { pick({"Save"}); });
    EXPECT_EQ(before, readFileBytes(mapPath()));
    ASSERT_EQ(1u, ui->getMessages().size());
    EXPECT_EQ("The file could not be saved. Check that the folder exists and that you may write "
              "to it.",
              ui->getMessages()[0]);
    // The unsaved connections stay, and a revert brings back the stored map.
    EXPECT_EQ(74, map().getControllerNumber(2));
    pick({"Revert"});
    EXPECT_EQ(7, map().getControllerNumber(0));
    EXPECT_EQ(-1, map().getControllerNumber(2));
    EXPECT_EQ(-1, map().getControllerNumber(4));
}

TEST_F(MidiMenu, AnInstrumentOffersTheFactoryMap) {
    ControllerMapping factory;
    factory.setConnection(5, 2);
    factory.setConnection(7, 0);
    ASSERT_TRUE(factory.saveToFile(bundle.resource("MidiControllerMap.qmm")));
    // The editor is closed before its engine is destroyed, and the host must point to the new
    // engine before another editor opens.
    editor.reset();
    engine.reset();
    engine = std::make_unique<InstrumentEngine>();
    host.plugin = engine.get();
    openEditor();
    map().reset();
    // The factory map has nothing on parameter 4, so this connection's disappearance shows that
    // loading replaces the map instead of merging into it.
    map().setConnection(9, 4);
    gui::PopupMenu* menu = editor->getMidiMenu();
    menu->popup(gui::Rect(0, 0, 10, 10));
    ASSERT_EQ(4, menu->getCount());
    EXPECT_EQ("Load Factory Settings", menu->getItem(3)->text.get());
    pick({"Load Factory Settings"});
    EXPECT_EQ((std::vector<std::string>{"7: Dry Level", "5: Feedback", "-", "Clear All"}),
              clearItems());
    EXPECT_EQ(-1, map().getControllerNumber(4));
}

// From the mouse to the stored map and into the next instance's start.
TEST_F(MidiMenu, ALearnedConnectionIsSavedAndLoadedByTheNextInstance) {
    editor->midiLearnActive = true;
    ui->injectMouseDown(gui::Point(120, 70)); // the dry knob
    ui->injectMouseDrag(gui::Point(120, 40));
    ui->injectMouseUp(gui::Point(120, 40));
    moveController(21, 64);
    EXPECT_EQ(21, map().getControllerNumber(0));
    EXPECT_EQ((std::vector<std::string>{"21: Dry Level", "-", "Clear All"}), clearItems());
    pick({"Save"});
    ASSERT_TRUE(std::filesystem::exists(mapPath()));
    // Learning off: a further edit and controller connect nothing.
    editor->midiLearnActive = false;
    ui->injectMouseDown(gui::Point(170, 70)); // the wet knob
    ui->injectMouseDrag(gui::Point(170, 40));
    ui->injectMouseUp(gui::Point(170, 40));
    moveController(22, 64);
    EXPECT_EQ(-1, map().getControllerNumber(1));

    editor.reset();
    engine.reset(); // the last instance: the shared map goes with it
    engine = std::make_unique<EditorTestEngine>();
    host.plugin = engine.get();
    // Checked before an editor is opened: the engine's own start has loaded the map.
    EXPECT_EQ(21, map().getControllerNumber(0));
    EXPECT_EQ(-1, map().getControllerNumber(1));
    // 127 is the highest controller value and takes the dry level to the top of its range, 1.0, so
    // the loaded connection also works.
    moveController(21, 127);
    EXPECT_FLOAT_EQ(1.0f, engine->dry.getValue());
    openEditor();
    EXPECT_EQ((std::vector<std::string>{"21: Dry Level", "-", "Clear All"}), clearItems());
}

} // namespace
} // namespace editor_test
