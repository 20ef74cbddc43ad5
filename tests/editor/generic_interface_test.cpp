// The editor core: binding, the edit road to the host, linked pairs, posted events, the control
// under a point and the life cycle.

#include "editor/support/EditorFixture.h"

#include "foundation/PngEncoder.h"
#include "gui/Button.h"
#include "gui/Control.h"
#include "gui/Label.h"
#include "gui/Menu.h"
#include "gui/SelectButton.h"
#include "gui/Text.h"
#include "gui/ToggleButton.h"
#include "gui/ValueEditor.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/PresetContext.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace editor_test {
namespace {

using Calls = std::vector<std::string>;

TEST_F(EditorTest, BindingSetsRangesDefaultsAndItems) {
    openEditor();
    gui::Knob* spare = editor->createKnob(400, 10, editor->knobStyle);
    editor->setControl(engine->spare, spare);
    struct Case {
        gui::ValueEditor* control;
        int minimum, maximum, defaultPosition, tag;
    };
    // A knob's positions are normalised, whatever its parameter's range (Spare: 5 of 0..10).
    const Case cases[] = {
        {editor->dryKnob, 0, 65536, 32768, 0},
        {editor->wetKnob, 0, 65536, 65536, 1},
        {editor->modeButton, 0, 5, 0, 3},
        {spare, 0, 65536, 32768, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.minimum, c.control->minimum.get());
        EXPECT_EQ(c.maximum, c.control->maximum.get());
        EXPECT_EQ(c.defaultPosition, c.control->defaultPosition.get());
        EXPECT_EQ(c.tag, c.control->tag.get());
    }
    // The items of the select button: one per value, the value texts of 0..5.
    ASSERT_NE(nullptr, editor->modeButton->popupMenu.get());
    gui::PopupMenu* items = editor->modeButton->popupMenu.get();
    ASSERT_EQ(6, items->getCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::to_string(i), items->getItem(i)->text.get());
    EXPECT_EQ("The level of the dry signal.", editor->dryKnob->hint.get());
    // initialize showed every bound parameter.
    EXPECT_FLOAT_EQ(0.5f, editor->dryKnob->getValue());
    EXPECT_FLOAT_EQ(1.0f, editor->wetKnob->getValue());
}

TEST_F(EditorTest, AnOrphanedControlIsInert) {
    openEditor();
    gui::Knob* second = editor->createKnob(200, 10, editor->knobStyle);
    editor->setControl(engine->dry, second);
    EXPECT_EQ(-1, editor->dryKnob->tag.get());
    EXPECT_EQ(second, editor->getControl(engine->dry));
    editor->dryKnob->startChange();
    editor->dryKnob->adjustPosition(100);
    editor->dryKnob->endChange();
    EXPECT_TRUE(host.calls.empty());
    second->startChange();
    second->adjustPosition(65536);
    second->endChange();
    EXPECT_EQ((Calls{"start 0", "set 0 1.0000", "end 0"}), host.calls);
}

TEST_F(EditorTest, ParameterIndexUnderAPoint) {
    openEditor();
    EXPECT_EQ(0, editor->getParameterIndexAtPos(gui::Point(120, 70))); // dry knob, in the container
    EXPECT_EQ(1, editor->getParameterIndexAtPos(gui::Point(199, 99))); // wet knob's last pixel
    EXPECT_EQ(-1, editor->getParameterIndexAtPos(gui::Point(20, 15))); // the label
    EXPECT_EQ(-1, editor->getParameterIndexAtPos(gui::Point(250, 120))); // the bare container
    EXPECT_EQ(-1, editor->getParameterIndexAtPos(gui::Point(600, 20)));  // the window
}

TEST_F(EditorTest, ADragReachesTheHostAndTheParameterFollowsOnlyWhenApplied) {
    openEditor();
    ui->injectMouseDown(gui::Point(130, 80));
    ui->injectMouseDrag(gui::Point(130, 60));
    ui->injectMouseUp(gui::Point(130, 60));
    ASSERT_GE(host.calls.size(), 3u);
    EXPECT_EQ("start 0", host.calls.front());
    EXPECT_EQ("end 0", host.calls.back());
    for (size_t i = 1; i + 1 < host.calls.size(); ++i)
        EXPECT_EQ(0u, host.calls[i].rfind("set 0 ", 0)) << host.calls[i];
    EXPECT_FLOAT_EQ(0.5f, engine->dry.getValue()); // the host did not apply it
    EXPECT_TRUE(engine->getPresetContext()->modified.get());
}

// The host hears each edit in the parameter's own units (Spare runs 0..10), the dragged
// control's and each linked partner's.
TEST_F(EditorTest, EditsReachTheHostInTheParametersOwnUnits) {
    openEditor();
    gui::Knob* spare = editor->createKnob(400, 10, editor->knobStyle);
    editor->setControl(engine->spare, spare);
    spare->startChange();
    spare->adjustPosition(49152); // three quarters
    spare->endChange();
    EXPECT_EQ((Calls{"start 4", "set 4 7.5000", "end 4"}), host.calls);
    host.calls.clear();
    editor->linkControls(editor->dryKnob, spare);
    gui::Knob* dry = editor->dryKnob;
    dry->setLinked(true);
    dry->startChange();
    dry->adjustPosition(45875); // from 0.5 to 0.7: each partner follows by 0.2 of its range
    dry->endChange();
    dry->setLinked(false);
    EXPECT_EQ((Calls{"start 0", "start 1", "start 4", "set 0 0.7000", "set 1 1.0000",
                     "set 4 9.5000", "end 0", "end 1", "end 4"}),
              host.calls);
}

// A press reaches a button wherever the button is more than half opaque, so that a faded
// button still takes clicks; at half opacity or less it lets them through.
TEST_F(EditorTest, EveryFactorysButtonTakesPressesWhereItIsMoreThanHalfOpaque) {
    openEditor();
    std::vector<unsigned char> rgba(50 * 20 * 4, 255);
    writeTextFile(bundle.resource("Plain.png"), encodePngRgba(50, 20, rgba.data(), rgba.size()));
    auto* style = new gui::Button::Style(ui);
    style->loadFromResource("Plain.png", "Plain.png", "Plain.png", "", "");
    const AbstractPluginParameter& mode = engine->mode;
    const std::string p = "Plain.png";
    const std::function<gui::Button*(int, int)> factories[] = {
        [&](int x, int y) { return editor->createButton(x, y, style); },
        [&](int x, int y) { return editor->createButton(x, y, 50, style); },
        [&](int x, int y) { return editor->createButton(x, y, p, p, p, "", ""); },
        [&](int x, int y) { return editor->createToggleButton(x, y, style); },
        [&](int x, int y) { return editor->createToggleButton(x, y, 50, style); },
        [&](int x, int y) { return editor->createToggleButton(x, y, p, p, p, "", ""); },
        [&](int x, int y) { return editor->createToggleButton(x, y, 50, p, p, p, "", ""); },
        [&](int x, int y) { return editor->createSelectButton(x, y, style); },
        [&](int x, int y) { return editor->createSelectButton(x, y, 50, style); },
        [&](int x, int y) { return editor->createSelectButton(x, y, style, mode); },
        [&](int x, int y) { return editor->createSelectButton(x, y, 50, style, mode); },
    };
    struct Clicks {
        void clicked(void* sender) { senders.push_back(sender); }
        std::vector<void*> senders;
    } clicks;
    std::vector<gui::Button*> buttons;
    for (const auto& make : factories) {
        buttons.push_back(make(300, 200 + 22 * int(buttons.size())));
        buttons.back()->onClick = makeHandler(&clicks, &Clicks::clicked);
    }
    struct Case {
        int opacity;
        bool hit;
    };
    for (const Case& c : {Case{255, true}, Case{200, true}, Case{129, true}, Case{128, false}}) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "factory " << i << ", opacity " << c.opacity);
            buttons[i]->opacity = c.opacity;
            clicks.senders.clear();
            const gui::Point at(325, 210 + 22 * int(i));
            ui->injectMouseDown(at);
            ui->injectMouseUp(at);
            EXPECT_EQ(c.hit ? std::vector<void*>{buttons[i]} : std::vector<void*>{},
                      clicks.senders);
        }
    }
}

TEST_F(EditorTest, HostAutomationMovesTheControlAtTheNextDelivery) {
    openEditor();
    engine->dry.setValue(0.25f, cParameterChangeFromHost);
    ui->advanceTime(49);
    EXPECT_FLOAT_EQ(0.5f, editor->dryKnob->getValue());
    ui->advanceTime(1);
    EXPECT_NEAR(0.25f, editor->dryKnob->getValue(), 1.0f / 65536);
    EXPECT_TRUE(host.calls.empty()); // a control moved by the engine is no edit
}

TEST_F(EditorTest, ALinkedDragClampsThePartnerAndBalancesTouches) {
    openEditor();
    editor->dryKnob->setValue(0.30f);
    editor->wetKnob->setValue(0.90f);
    gui::Knob* dry = editor->dryKnob;
    dry->startChange();
    dry->setLinked(true); // the modifier comes after the press
    dry->adjustPosition(int(0.45 * 65536));
    dry->setLinked(false); // and goes before the release
    dry->adjustPosition(int(0.50 * 65536));
    dry->endChange();
    ASSERT_EQ(7u, host.calls.size());
    EXPECT_EQ("start 0", host.calls[0]);
    EXPECT_EQ("set 0 0.4500", host.calls[1]);
    EXPECT_EQ("start 1", host.calls[2]);      // touched before its first set
    EXPECT_EQ("set 1 1.0000", host.calls[3]); // 0.90 + 0.15, clamped
    EXPECT_EQ("set 0 0.5000", host.calls[4]);
    EXPECT_EQ("end 0", host.calls[5]);
    EXPECT_EQ("end 1", host.calls[6]); // released exactly once
}

TEST_F(EditorTest, ALinkedPressTouchesPartnersOncePerGesture) {
    openEditor();
    gui::Knob* dry = editor->dryKnob;
    editor->linkControls(dry, editor->wetKnob); // a second link of the same pair
    dry->setLinked(true);
    dry->startChange();
    dry->adjustPosition(1000);
    dry->endChange();
    dry->setLinked(false);
    // Dry went from 0.5 to 0.0153; wet, at 1.0, follows by the same distance, once per link.
    EXPECT_EQ((Calls{"start 0", "start 1", "set 0 0.0153", "set 1 0.5153", "set 1 0.5153", "end 0",
                     "end 1"}),
              host.calls);
}

TEST_F(EditorTest, AnAllParametersEventUpdatesEachBoundControlOnceInOrder) {
    openEditor();
    editor->updates.clear();
    editor->receiveEvent(cEventParameterChange, -1);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), editor->updates);
}

TEST_F(EditorTest, TheTooltipStaysCentredWhileHidden) {
    openEditor();
    gui::Label* tooltip = editor->tooltip;
    tooltip->text->text = "0.50";
    tooltip->setPosition(gui::Point(100, 100));
    int w0 = tooltip->text->getWidth();
    editor->dryKnob->startChange();
    editor->dryKnob->adjustPosition(65536);
    int w1 = tooltip->text->getWidth();
    EXPECT_EQ(engine->dry.convertValueToString(1.0f), tooltip->text->text.get());
    EXPECT_EQ(100 - (w1 - w0) / 2, tooltip->getPosition().x);
    EXPECT_FALSE(tooltip->visible.get());
}

TEST_F(EditorTest, EditsWithoutListenerAreIgnored) {
    GenericPlugin::sSettings->showWelcomeHint = false;
    ui = new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513));
    editor = std::make_unique<TestEditor>(ui, engine.get(), nullptr);
    editor->initialize();
    editor->dryKnob->startChange();
    editor->dryKnob->adjustPosition(10);
    editor->dryKnob->endChange();
    EXPECT_FALSE(engine->getPresetContext()->modified.get());
}

TEST_F(EditorTest, AMissingBackgroundLeavesNoListenerBehind) {
    ui = new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513));
    EXPECT_ANY_THROW(TestEditor(ui, engine.get(), &host, "Missing.png"));
    ui = nullptr; // deleted with the failed editor
    // A later engine event must find no listener (ASan catches a dangling one).
    engine->dry.setValue(0.1f, 0);
    engine->postEventToListener(cEventParameterChange, 0);
}

TEST_F(EditorTest, StandardAddresses) {
    openEditor();
    EXPECT_EQ("https://quellmark.example/",
              editor->getStandardUrl(GenericPluginInterface::cUrlWebSite));
    EXPECT_EQ("https://quellmark.example/support/",
              editor->getStandardUrl(GenericPluginInterface::cUrlSupport));
    EXPECT_EQ("", editor->getStandardUrl(GenericPluginInterface::StandardUrlId(2)));
}

} // namespace
} // namespace editor_test
