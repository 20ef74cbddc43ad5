// The product editor follows the engine and edits it only through the host: which controls show
// for each sync value, switch and link; automation reaching the controls at the next delivery;
// gestures reaching the host as touch, sets and release; the hotspots and the filter display.

#include "editor/support/ProductEditorFixture.h"

#include "editor/DuskvaleFilterController.h"
#include "editor/FloatValueLabel.h"
#include "gui/Image.h"
#include "gui/Knob.h"
#include "gui/Light.h"
#include "gui/ShiftStateMapping.h"
#include "gui/Text.h"
#include "gui/ValueEditor.h"
#include "hostsdk/MidiPacket.h"
#include "hostsdk/PlugInTypes.h"
#include "hostsdk/plugin/ProcessHost.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/PresetContext.h"
#include "plugin/ProductTypes.h"
#include "plugin/midi/ControllerMapping.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace editor_test {
namespace {

// Drives the open product editor from both ends and checks what reaches the other. In one
// direction a test changes parameters or renders audio, calls deliver() to hand the waiting
// updates to the editor, and calls render() on the user interface where a repaint matters. In the
// other it injects mouse gestures and reads the host's record, where T, C and R before a control's
// id stand for touch, set and release. The recorder is shared by the steps of a test, and take()
// empties it, so tests call it just before a gesture to drop the events of their own setup.
class ProductEditorUpdates : public ProductEditorTest {
protected:
    int count(const std::vector<std::string>& events, const std::string& event) {
        return int(std::count(events.begin(), events.end(), event));
    }
    // A vertical drag from the point, in steps, with the modifiers held throughout.
    void drag(gui::Point from, int dy, gui::ShiftState shift = 0) {
        // The ten moves follow the press without any time passing, and the release repeats the
        // last move's point, so it adds no distance of its own.
        ui->injectMouseDown(from, shift);
        // The multiplication comes before the integer division, so the last step lands exactly on
        // from.y + dy. With dy = -40 the moves are 4 pixels apart; dividing first would drop the
        // remainder, and a dy of 15 would end after 10 pixels.
        for (int step = 1; step <= 10; ++step)
            ui->injectMouseDrag(gui::Point(from.x, from.y + dy * step / 10), shift);
        ui->injectMouseUp(gui::Point(from.x, from.y + dy), shift);
    }
    void click(gui::Point at, gui::ShiftState shift = 0) {
        // No time is advanced between press and release, which makes this a quick click. A test
        // that needs a held press injects the press itself and advances the clock before going on.
        ui->injectMouseDown(at, shift);
        ui->injectMouseUp(at, shift);
    }
    // One block of silence through the host, with the MIDI messages given at its start.
    void render(const std::vector<std::vector<uint8_t>>& messages = {}) {
        // One packet is built for each message. The empty braces zero the fields not set here, and
        // a message has to fit into fData, because the copy does not check its length.
        std::vector<SMIDIBufferedPacket> packets;
        for (const std::vector<uint8_t>& m : messages) {
            SMIDIBufferedPacket p{};
            p.fLength = uint32_t(m.size());
            std::copy(m.begin(), m.end(), p.fData);
            packets.push_back(p);
        }
        // Both inputs can point at the same buffer because they are silent, while the outputs need
        // one buffer each. The vectors stay alive until Render has returned; their contents are
        // not looked at, since the tests read the engine's state instead.
        std::vector<float> silence(256), left(256), right(256);
        const float* inputs[2] = {silence.data(), silence.data()};
        float* outputs[2] = {left.data(), right.data()};
        // A failing ASSERT leaves only this helper, not the test that called it, so the caller's
        // next checks still run.
        ASSERT_EQ(noErr, host->Render(inputs, outputs, 256, packets.data(), int32_t(packets.size()),
                                      nullptr));
    }
};

TEST_F(ProductEditorUpdates, EachDelaySyncValueShowsTheKnobLabelPlaqueAndHotspotsOfItsMode) {
    for (int line = 0; line < 2; ++line) {
        const std::string sync = line == 0 ? "Delay Left Sync" : "Delay Right Sync";
        // Counting down ends on 0, so the left line is back in free mode when the right line's
        // turn comes. The checks on the other line at the end of the loop depend on that.
        for (int value = 4; value >= 0; --value) {
            SCOPED_TRACE(sync + " " + std::to_string(value));
            automate(sync, float(value));
            deliver();
            // Value 0 is free mode, with the time knob and an enabled label; 1 to 4 are
            // synchronised, with the offset knob, its plaque and the hotspots.
            const bool synced = value != 0;
            EXPECT_EQ(!synced, editor->getDelayTimeKnob(line)->visible.get());
            EXPECT_EQ(synced, editor->getDelayOffsetKnob(line)->visible.get());
            EXPECT_EQ(synced, editor->getOffsetBackground(line)->visible.get());
            EXPECT_EQ(!synced, editor->getDelayTimeLabel(line)->enabled.get());
            int spots = 0;
            for (const DuskvaleInterface::HotspotInfo& h : editor->getHotspots()) {
                // The list holds the hotspots of both lines, so those of the other line are
                // skipped; they follow their own line's sync value.
                if (h.delayLine != line)
                    continue;
                ++spots;
                EXPECT_EQ(synced, h.button->visible.get());
                EXPECT_EQ(synced, h.button->parent.get()->visible.get());
            }
            // The count keeps the loop from passing emptily: if no hotspot belonged to this line,
            // none of the checks inside it would have run.
            EXPECT_EQ(7, spots);
            // The other line keeps its free mode.
            EXPECT_TRUE(editor->getDelayTimeKnob(1 - line)->visible.get());
            // Line numbers are 0 and 1, so 1 - line is the other one. A handler that switched both
            // lines together would fail here.
            EXPECT_FALSE(editor->getDelayOffsetKnob(1 - line)->visible.get());
        }
    }
}

// Hidden hotspots must not take presses where their windows lie over the delay knob's rim.
TEST_F(ProductEditorUpdates, InFreeModeTheDelayKnobsRimTakesThePressesWhereTheHotspotsLie) {
    // Counts the points really compared, so that the test cannot pass merely because no opaque
    // part of a knob lies under a hotspot. No sync value is set here; the test relies on the
    // editor opening in free mode.
    int rimPoints = 0;
    for (const DuskvaleInterface::HotspotInfo& h : editor->getHotspots()) {
        gui::Knob* knob = editor->getDelayTimeKnob(h.delayLine);
        const gui::Rect spot = windowRect(h.button);
        const gui::Point knobPlace = windowRect(knob).getTopLeft();
        for (int y = spot.top; y < spot.bottom; ++y)
            for (int x = spot.left; x < spot.right; ++x) {
                // Opacity is asked for in the knob's own coordinates, so its window position is
                // subtracted: for a knob at (100, 50), window point (110, 70) becomes (10, 20).
                // Points at or below the threshold are left out, since the knob does not claim
                // presses there.
                if (knob->getOpacityAt(gui::Point(x - knobPlace.x, y - knobPlace.y)) <=
                    knob->mouseOpacityThreshold.get())
                    continue;
                ++rimPoints;
                // The knob's tag holds its parameter's index, so equality means that the press
                // would go to this knob and not to the hidden hotspot above it.
                EXPECT_EQ(knob->tag.get(), editor->getParameterIndexAtPos(gui::Point(x, y)));
            }
    }
    EXPECT_GT(rimPoints, 0);
}

TEST_F(ProductEditorUpdates, TheDelayTimeLabelEditsInFreeModeOnlyAndShowsADashOtherwise) {
    const std::string time = control(indexOf("Delay Left Delay Time"));
    FloatValueLabel* label = editor->getDelayTimeLabel(0);
    const gui::Point at = centreOf(label);
    // The synced values come first and send no edit, so the delay time is still 350 ms when value
    // 0 is reached. The drag and tap checks therefore run once, in the last round.
    for (int value = 4; value >= 0; --value) {
        SCOPED_TRACE(value);
        automate("Delay Left Sync", float(value));
        deliver();
        ui->render();
        // Drops the set that automate() made through the host; otherwise it would be counted as an
        // event of the label.
        recorder.take();
        ui->advanceTime(6000); // no tap pending from the last round
        if (value != 0) {
            EXPECT_EQ("-", label->text->text.get());
            click(at);
            EXPECT_TRUE(recorder.take().empty());
            continue;
        }
        EXPECT_EQ("350.0", label->text->text.get());
        // Three pixels up add one millisecond, through the host.
        ui->injectMouseDown(at);
        // The press is held for 300 ms before it moves, so it is a drag and not the quick click
        // that arms tapping further down.
        ui->advanceTime(300);
        ui->injectMouseDrag(gui::Point(at.x, at.y - 3));
        ui->injectMouseUp(gui::Point(at.x, at.y - 3));
        // A drag of 3 pixels gives a single set between touch and release, and takes the label
        // from 350.0 to 351.0.
        EXPECT_EQ((std::vector<std::string>{"T" + time, "C" + time, "R" + time}), recorder.take());
        deliver();
        ui->render();
        EXPECT_EQ("351.0", label->text->text.get());
        // A quick click arms tapping; a press 400 ms after it sets 400 ms.
        ui->advanceTime(6000);
        recorder.take();
        click(at);
        ui->render();
        EXPECT_EQ("TAP", label->text->text.get());
        ui->advanceTime(400);
        click(at);
        // The first click only arms tapping, so it leaves a touch and a release with no set. The
        // second press measures the time since the first; the one advance between them is 400 ms,
        // and that becomes the value set.
        EXPECT_EQ(
            (std::vector<std::string>{"T" + time, "R" + time, "T" + time, "C" + time, "R" + time}),
            recorder.take());
        deliver();
        ui->render();
        EXPECT_EQ("400.0", label->text->text.get());
    }
}

TEST_F(ProductEditorUpdates, EachLFOSyncModeShowsItsKnobAndPlate) {
    for (int lfo = 0; lfo < 2; ++lfo) {
        const std::string mode = lfo == 0 ? "LFO 1 SyncMode" : "LFO 2 SyncMode";
        // Mode 0 shows the free frequency knob, and modes 1 to 3 replace it with the synchronised
        // knob on its plate. Counting down makes the return from synced to free part of the test.
        for (int value = 3; value >= 0; --value) {
            SCOPED_TRACE(mode + " " + std::to_string(value));
            automate(mode, float(value));
            deliver();
            const bool synced = value != 0;
            EXPECT_EQ(!synced, editor->getLFOFrequencyKnob(lfo)->visible.get());
            EXPECT_EQ(synced, editor->getLFOSyncFrequencyKnob(lfo)->visible.get());
            EXPECT_EQ(synced, editor->getSyncBackground(lfo)->visible.get());
        }
    }
}

TEST_F(ProductEditorUpdates, LinksAndSwitchesShowTheirDimmers) {
    // Links and switches work in opposite senses: a link shows its dimmer at 1, a switch at 0,
    // when the section it controls is off. The dimmer is held as a function and fetched after the
    // delivery of its own case.
    struct Case {
        const char* parameter;
        float value;
        std::function<gui::Image*()> dimmer;
        bool shown;
    };
    const Case cases[] = {
        {"Feedback Link", 1, [&] { return editor->getFeedbackDimmer(); }, true},
        {"Feedback Link", 0, [&] { return editor->getFeedbackDimmer(); }, false},
        {"Delay Link", 1, [&] { return editor->getDelayDimmer(); }, true},
        {"Delay Link", 0, [&] { return editor->getDelayDimmer(); }, false},
        {"Filter 1 Enabled", 0, [&] { return editor->getFilterDimmer(0); }, true},
        {"Filter 1 Enabled", 1, [&] { return editor->getFilterDimmer(0); }, false},
        {"Filter 2 Enabled", 0, [&] { return editor->getFilterDimmer(1); }, true},
        {"Filter 2 Enabled", 1, [&] { return editor->getFilterDimmer(1); }, false},
        {"Dry Enabled", 0, [&] { return editor->getDryDimmer(); }, true},
        {"Dry Enabled", 1, [&] { return editor->getDryDimmer(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + std::to_string(c.value));
        automate(c.parameter, c.value);
        deliver();
        EXPECT_EQ(c.shown, c.dimmer()->visible.get());
    }
    // The table leaves both filters enabled, since each pair ends with the value that hides its
    // dimmer. Switching off filter 2 alone then shows that the display keeps a separate flag for
    // each filter.
    automate("Filter 2 Enabled", 0);
    deliver();
    EXPECT_FALSE(editor->getFilterDisplay()->filterEnabled2.get());
    EXPECT_TRUE(editor->getFilterDisplay()->filterEnabled1.get());
}

TEST_F(ProductEditorUpdates, AutomationMovesControlsAndDotsAtTheNextDeliveryAndSendsNothing) {
    recorder.take();
    gui::ValueEditor* feedback = controlOf("Delay Left Feedback");
    // Kept to show that automation by itself does not move the control: the value must still be
    // this one after all the automate() calls and change only with deliver().
    const float before = feedback->getValue();
    automate("Delay Left Feedback", 1.5f);
    DuskvaleFilterController* display = editor->getFilterDisplay();
    // Each filter's values and where the display shows them: its dot and its curve's settings.
    struct Filter {
        std::string name;
        float frequency, peak;
        int response, slope;
        // These are references to the display's own properties, not copies, so get() returns what
        // the display holds after the delivery although the table is filled before it. The table
        // must not outlive the display.
        const Property<float>& shownFrequency;
        const Property<float>& shownPeak;
        const Property<GenericFilter::Response>& shownResponse;
        const Property<GenericFilter::Slope>& shownSlope;
        std::function<gui::Rect()> dot;
    };
    // The two filters get different values for each property, so a display that swapped them or
    // fed both from one filter would fail.
    const Filter filters[] = {
        {"Filter 1", 0.25f, 0.75f, 2, 3, display->frequency1, display->peak1, display->response1,
         display->slope1, [display] { return display->getHitRect1(); }},
        {"Filter 2", 0.55f, 0.35f, 0, 2, display->frequency2, display->peak2, display->response2,
         display->slope2, [display] { return display->getHitRect2(); }},
    };
    for (const Filter& f : filters) {
        automate(f.name + " Freq", f.frequency);
        automate(f.name + " Peak", f.peak);
        automate(f.name + " Response", float(f.response));
        automate(f.name + " Slope", float(f.slope));
    }
    EXPECT_EQ(before, feedback->getValue());
    recorder.take(); // the host's own sets
    deliver();
    // The control's value is on the normalized scale from 0 to 1, not in the parameter's own
    // units, so it is compared with the normalized parameter, within one step of the control's
    // resolution.
    EXPECT_NEAR(parameter("Delay Left Feedback").getNormalizedValue(), feedback->getValue(),
                1.0f / 65536);
    ui->render(); // the dots follow at the next paint
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.name);
        // The frequency is checked twice. This line compares the display with the parameter; the
        // next compares it with the value that was automated, so the two cannot agree simply
        // because the automation never arrived.
        EXPECT_FLOAT_EQ(parameter(f.name + " Freq").getValue(), f.shownFrequency.get());
        EXPECT_NEAR(f.frequency, f.shownFrequency.get(), 0.01f);
        EXPECT_FLOAT_EQ(parameter(f.name + " Peak").getValue(), f.shownPeak.get());
        EXPECT_NEAR(f.peak, f.shownPeak.get(), 0.01f);
        EXPECT_EQ(GenericFilter::Response(f.response), f.shownResponse.get());
        EXPECT_EQ(GenericFilter::Slope(f.slope), f.shownSlope.get());
        // The display is 229 pixels wide.
        const gui::Rect dot = f.dot();
        // The dot's centre lies at the frequency's share of the width: 0.25 * 229 = 57.25 for
        // filter 1 and 0.55 * 229 = 125.95 for filter 2. One pixel is allowed for the rounding of
        // the rectangle.
        EXPECT_NEAR(f.frequency * 229, (dot.left + dot.right) / 2.0, 1.0);
    }
    // Following the engine must not echo back: a control that sent its new position to the host
    // while being updated would leave events here.
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(ProductEditorUpdates, AKnobDragIsOneTouchSetsAndOneReleaseAppliedByTheHost) {
    recorder.take();
    const float before = parameter("Delay Left Feedback").getValue();
    drag(gui::Point(89, 68), -40);
    // Copied before take() is called on the recorder, so the values noted during the drag are in
    // hand for the check on the first of them.
    const std::vector<float> seen = recorder.valuesBefore;
    std::vector<std::string> events = recorder.take();
    const std::string c = control(indexOf("Delay Left Feedback"));
    // This has to be an ASSERT: front() and back() need a filled vector, and the unsigned size
    // less 2 would wrap around below two events.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ("T" + c, events.front());
    EXPECT_EQ("R" + c, events.back());
    EXPECT_EQ(1, count(events, "T" + c));
    EXPECT_EQ(1, count(events, "R" + c));
    // Apart from one touch and one release, every event must be a set of this same control, which
    // also rules out events of any other parameter.
    EXPECT_EQ(int(events.size()) - 2, count(events, "C" + c));
    EXPECT_FLOAT_EQ(before, seen[0]); // the host heard of it before the parameter changed
    EXPECT_GT(parameter("Delay Left Feedback").getValue(), before);
    // The counterpart of the Shift test below: without the modifier the right side must keep
    // exactly its old value.
    EXPECT_EQ(before, parameter("Delay Right Feedback").getValue());
}

TEST_F(ProductEditorUpdates, AShiftDragOfTheLeftFeedbackMovesBothSides) {
    recorder.take();
    const float left = parameter("Delay Left Feedback").getValue();
    const float right = parameter("Delay Right Feedback").getValue();
    drag(gui::Point(89, 68), -40, gui::cShiftKey);
    std::vector<std::string> events = recorder.take();
    const std::string l = control(indexOf("Delay Left Feedback"));
    const std::string r = control(indexOf("Delay Right Feedback"));
    // The partner gets a touch and a release of its own, once each, just like the knob under the
    // mouse; sets for it without that frame would not be enough.
    EXPECT_EQ(1, count(events, "T" + l));
    EXPECT_EQ(1, count(events, "T" + r));
    EXPECT_EQ(1, count(events, "R" + l));
    EXPECT_EQ(1, count(events, "R" + r));
    EXPECT_GT(parameter("Delay Left Feedback").getValue(), left);
    EXPECT_GT(parameter("Delay Right Feedback").getValue(), right);
    deliver();
    // The right knob was never under the mouse, so it has to follow its parameter through the
    // delivery like any other automated control.
    EXPECT_NEAR(parameter("Delay Right Feedback").getNormalizedValue(),
                controlOf("Delay Right Feedback")->getValue(), 1.0f / 65536);
}

TEST_F(ProductEditorUpdates, TogglesSwitchesAndSelectsGoThroughTheHost) {
    struct Case {
        const char* parameter;
        gui::Point at;
        float value;
        std::vector<int> menu; // the item a select's menu answers, or none
    };
    // Each value is the one expected after a single click. For the selects with a menu it equals
    // the item answered, while Filter Routing goes to 2 by the click alone, with no menu to
    // answer.
    const Case cases[] = {
        {"Feedback Left Invert", {131, 54}, 1, {}},
        {"Delay Buffer Read Style", {268, 170}, 1, {}},
        {"Filter Routing", {403, 164}, 2, {}},
        {"Filter 1 Response", {325, 160}, 1, {1}},
        {"Filter 2 Characteristic", {500, 53}, 3, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        recorder.take();
        // The answer has to be in place before the click, because the menu opens while the click
        // is being handled.
        if (!c.menu.empty())
            ui->answerMenu(c.menu);
        click(c.at);
        const std::string id = control(indexOf(c.parameter));
        EXPECT_EQ((std::vector<std::string>{"T" + id, "C" + id, "R" + id}), recorder.take());
        EXPECT_EQ(c.value, parameter(c.parameter).getValue());
        deliver();
        // Compares two yes-or-no answers, so it fits toggles and selects alike without knowing the
        // scale of their positions: the control sits at its minimum exactly when the parameter is
        // at normalized 0.
        EXPECT_EQ(parameter(c.parameter).getNormalizedValue() == 0.0f,
                  controlOf(c.parameter)->position.get() == controlOf(c.parameter)->minimum.get());
    }
}

TEST_F(ProductEditorUpdates, AHotspotSendsTheOffsetShowingItsFactorWithoutATouch) {
    // Any value but 0 would do: the hotspots are shown only in the synchronised modes, and hidden
    // ones take no clicks. The delivery has to follow before the first click.
    automate("Delay Left Sync", 2);
    automate("Delay Right Sync", 3);
    deliver();
    // The text expected for each hotspot in list order. The list holds the seven of the left line
    // and then the seven of the right, so i % 7 picks the same factor for both.
    const char* const shown[] = {"0.500", "0.667", "0.750", "1.000", "1.333", "1.500", "2.000"};
    const float rightBefore = parameter("Delay Right Delay Offset").getValue();
    int i = 0;
    for (const DuskvaleInterface::HotspotInfo& h : editor->getHotspots()) {
        const std::string name =
            h.delayLine == 0 ? "Delay Left Delay Offset" : "Delay Right Delay Offset";
        SCOPED_TRACE(name + " " + shown[i % 7]);
        // The left line's hotspots leave their link partner alone.
        if (i == 7) {
            // At i = 7 all the left hotspots have been clicked and none of the right ones, the one
            // moment when a change of the right offset could only have come from the left line.
            EXPECT_EQ(rightBefore, parameter("Delay Right Delay Offset").getValue());
        }
        recorder.take();
        click(centreOf(h.button));
        // A hotspot makes one complete change, so the host gets a single set with no touch or
        // release around it, unlike a knob drag.
        EXPECT_EQ((std::vector<std::string>{"C" + control(indexOf(name))}), recorder.take());
        AbstractPluginParameter& offset = parameter(name);
        // The value is compared as the parameter's own text, to three decimals, so a factor of two
        // thirds has to read 0.667.
        EXPECT_EQ(shown[i % 7], offset.convertValueToString(offset.getValue()));
        ++i;
    }
    EXPECT_EQ(14, i);
}

// Each filter's dot, dragged and Ctrl-clicked, edits that filter's four parameters alone, framed
// by their touches and releases; the other filter's values stay.
TEST_F(ProductEditorUpdates, AFilterDotDragFramesFreqPeakResponseAndSlopeThroughTheHost) {
    DuskvaleFilterController* display = editor->getFilterDisplay();
    struct Filter {
        std::string name;
        float frequency, peak;
        int response, slope;
        std::function<gui::Rect()> dot;
    };
    // Values that differ between the filters, so that one filter's value sent for the other shows.
    const Filter filters[] = {
        {"Filter 1", 0.3f, 0.5f, 0, 1, [display] { return display->getHitRect1(); }},
        {"Filter 2", 0.6f, 0.25f, 2, 3, [display] { return display->getHitRect2(); }},
    };
    const char* const values[] = {" Freq", " Peak", " Response", " Slope"};
    const gui::Point origin = windowRect(display).getTopLeft();
    // The dot's rectangle is relative to the display, so the display's window position is added to
    // get a point for the mouse. It is a function because the dot moves during the test and must
    // be looked up again.
    const auto dotCentre = [&](const Filter& f) {
        const gui::Rect dot = f.dot();
        return origin + gui::Point((dot.left + dot.right) / 2, (dot.top + dot.bottom) / 2);
    };
    for (int dragged = 0; dragged < 2; ++dragged) {
        const Filter& f = filters[dragged];
        const Filter& other = filters[1 - dragged];
        SCOPED_TRACE(f.name);
        // Both filters are set again in each round, as the drag and the click of the first round
        // have moved filter 1 away from the table's values.
        for (const Filter& g : filters) {
            automate(g.name + " Freq", g.frequency);
            automate(g.name + " Peak", g.peak);
            automate(g.name + " Response", float(g.response));
            automate(g.name + " Slope", float(g.slope));
        }
        deliver();
        // The dots move to their new places at the paint, so without this render the press would
        // be aimed at where the dot used to be.
        ui->render();
        const gui::Point centre = dotCentre(f);
        std::vector<float> before;
        for (const Filter& g : filters)
            for (const char* v : values)
                before.push_back(parameter(g.name + v).getValue());
        recorder.take();
        GenericPlugin* plugin = engine;
        // Cleared after the automation and just before the gesture, so that the mark found at the
        // end must come from the drag.
        plugin->getPresetContext()->modified = false;
        ui->injectMouseDown(centre);
        ui->injectMouseDrag(gui::Point(centre.x + 20, centre.y - 10));
        ui->injectMouseUp(gui::Point(centre.x + 20, centre.y - 10));
        std::vector<std::string> events = recorder.take();
        std::vector<std::string> ids;
        for (const char* v : values)
            ids.push_back(control(indexOf(f.name + v)));
        // Four touches, the four values at each move, four releases.
        ASSERT_GE(events.size(), 12u) << testing::PrintToString(events);
        // The four parameters are always sent as a group, so the number of events is a multiple of
        // four; twelve is the least, with one move between the touches and the releases.
        ASSERT_EQ(0u, events.size() % 4) << testing::PrintToString(events);
        for (size_t i = 0; i < events.size(); ++i) {
            // The kind follows from the position. With two moves there would be 16 events: 0 to 3
            // are touches, 4 to 11 sets and 12 to 15 releases, and i % 4 gives the parameter
            // within each group.
            const char kind = i < 4 ? 'T' : i >= events.size() - 4 ? 'R' : 'C';
            EXPECT_EQ(kind + ids[i % 4], events[i]);
        }
        // The dot went 20 pixels right and 10 up (of 229 and 64); the rest stayed.
        EXPECT_NEAR(f.frequency + 20.0f / 229, parameter(f.name + " Freq").getValue(), 0.006f);
        // Moving up raises the peak, hence the plus sign. For filter 1 that is 0.5 + 10 / 64,
        // about 0.656, and the tolerance is a little over one pixel, 1 / 64 or about 0.0156.
        EXPECT_NEAR(f.peak + 10.0f / 64, parameter(f.name + " Peak").getValue(), 0.017f);
        // Response and slope are sent with each move as well, but with their old values, so a drag
        // must leave them as they were.
        EXPECT_EQ(float(f.response), parameter(f.name + " Response").getValue());
        EXPECT_EQ(float(f.slope), parameter(f.name + " Slope").getValue());
        // The list of earlier values holds four per filter, so the other filter's start at 4 * (1
        // - dragged): at 4 while filter 1 is dragged and at 0 while filter 2 is.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(before[size_t(4 * (1 - dragged) + i)],
                      parameter(other.name + values[i]).getValue())
                << other.name << values[i];
        EXPECT_TRUE(plugin->getPresetContext()->modified.get());
        deliver();
        ui->render();
        const gui::Point moved = dotCentre(f);
        EXPECT_NEAR(centre.x + 20, moved.x, 1);
        EXPECT_NEAR(centre.y - 10, moved.y, 1);
        // A Ctrl-click steps the response: one start, one change, one end of the four.
        recorder.take();
        // The click goes to the dot's new centre; at the old one, more than 20 pixels away, it
        // could miss the dot.
        click(moved, gui::cCommandKey);
        events = recorder.take();
        ASSERT_EQ(12u, events.size()) << testing::PrintToString(events);
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ((i < 4 ? 'T' : i < 8 ? 'C' : 'R') + ids[i % 4], events[i]);
        // The response steps through three values and wraps: filter 1 goes from 0 to 1, filter 2
        // from 2 back to 0.
        EXPECT_EQ(float((f.response + 1) % 3), parameter(f.name + " Response").getValue());
        EXPECT_EQ(float(f.slope), parameter(f.name + " Slope").getValue());
        EXPECT_EQ(before[size_t(4 * (1 - dragged))], parameter(other.name + " Freq").getValue());
    }
}

// The engine tells the editor through its listener; the lights change only when the event
// timer delivers, never on the audio thread.
TEST_F(ProductEditorUpdates, ANotePlayedAndTheLFOsFlipsReachTheLightsAtTheNextDelivery) {
    // The note can start the envelope only with MIDI triggering on, and both lights must be dark
    // first, or their lighting up would prove nothing.
    automate("EG Midi Triggering", float(MidiTriggering::On));
    deliver();
    gui::Light* eg = editor->getEGLight();
    gui::Light* midi = editor->getMidiLight();
    ASSERT_FALSE(eg->lit.get());
    ASSERT_FALSE(midi->lit.get());
    // A note-on for note 60 at velocity 100. The engine is triggered as soon as the block is
    // rendered, while both lights stay dark until the delivery.
    render({{0x90, 60, 100}});
    ASSERT_TRUE(engine->isTriggered());
    EXPECT_FALSE(eg->lit.get());
    EXPECT_FALSE(midi->lit.get());
    deliver();
    EXPECT_TRUE(eg->lit.get());
    EXPECT_TRUE(midi->lit.get());
    // The matching note-off. Only the envelope's light is checked after it, as the MIDI light goes
    // out by time and not with the note.
    render({{0x80, 60, 0}});
    deliver();
    EXPECT_FALSE(eg->lit.get());

    // Two flips of each LFO: its light goes on and off with them.
    for (int lfo = 0; lfo < 2; ++lfo) {
        gui::Light* light = editor->getLFOLight(lfo);
        for (int flip = 0; flip < 2; ++flip) {
            SCOPED_TRACE(testing::Message() << "LFO " << lfo + 1 << ", flip " << flip);
            const int state = engine->getLFOState(lfo);
            const bool shown = light->lit.get();
            // Renders until the LFO's state changes. The limit of 10000 blocks, 2560000 samples,
            // keeps an LFO that never flips from hanging the test; the ASSERT after the loop then
            // reports it.
            for (int block = 0; block < 10000 && engine->getLFOState(lfo) == state; ++block)
                render();
            ASSERT_NE(state, engine->getLFOState(lfo));
            EXPECT_EQ(shown, light->lit.get());
            deliver();
            // State 0 is the lit half of the cycle. Two flips from any starting state cover both
            // the light going on and its going off.
            EXPECT_EQ(engine->getLFOState(lfo) == 0, light->lit.get());
        }
    }
}

TEST_F(ProductEditorUpdates, LightsFollowTheEngineAndTheLearnButtonShowsControllers) {
    // The update methods are called directly here, without deliver(): 3 brings the envelope's
    // light up to date, 1 the first LFO's, and 4 must leave the second LFO's light as it is.
    editor->updateGeneralControls(3);
    EXPECT_EQ(engine->isTriggered(), editor->getEGLight()->lit.get());
    editor->updateGeneralControls(1);
    EXPECT_EQ(engine->getLFOState(0) == 0, editor->getLFOLight(0)->lit.get());
    const bool lit2 = editor->getLFOLight(1)->lit.get();
    editor->updateGeneralControls(4);
    EXPECT_EQ(lit2, editor->getLFOLight(1)->lit.get());
    editor->updateReceivedMidi();
    EXPECT_TRUE(editor->getMidiLight()->lit.get());
    // The MIDI light goes out by itself: 300 ms of interface time pass with no further message or
    // update call.
    ui->advanceTime(300);
    EXPECT_FALSE(editor->getMidiLight()->lit.get());

    gui::Button* learn = editor->getLearnButton();
    EXPECT_EQ("Learn", learn->text->text.get());
    click(centreOf(learn));
    EXPECT_TRUE(editor->midiLearnActive.get());
    // The learned controller of the parameter last updated, or "-" for none.
    int mapped = -1, unmapped = -1;
    // Keeps the last parameter with a controller and the last one without. The conditional names
    // one of the two variables, and i is stored in that one.
    for (int i = 0; i < engine->getNumParameters(); ++i) {
        const int controller = GenericPlugin::sControllerMapping->getControllerNumber(i);
        (controller == -1 ? unmapped : mapped) = i;
    }
    // Both kinds have to exist, since an index still at -1 names no parameter to update.
    ASSERT_NE(-1, mapped);
    ASSERT_NE(-1, unmapped);
    editor->updateParameterControl(unmapped);
    EXPECT_EQ("-", learn->text->text.get());
    editor->updateParameterControl(mapped);
    EXPECT_EQ(std::to_string(GenericPlugin::sControllerMapping->getControllerNumber(mapped)),
              learn->text->text.get());
    // The second click ends learning and must also put back the caption, which was showing a
    // controller number.
    click(centreOf(learn));
    EXPECT_FALSE(editor->midiLearnActive.get());
    EXPECT_EQ("Learn", learn->text->text.get());
}

TEST_F(ProductEditorUpdates, ThePresetNameFadesWhileThePresetIsModified) {
    ASSERT_TRUE(engine->loadPresetWithName("Dotted Eighths"));
    deliver();
    gui::Button* presets = editor->getPresetsButton();
    EXPECT_EQ("Dotted Eighths", presets->text->text.get());
    EXPECT_EQ(cCaptionColor, presets->text->color.get());
    drag(gui::Point(89, 68), -20);
    deliver();
    EXPECT_EQ(cCaptionModifiedColor, presets->text->color.get());
    // A load clears the mark, and the name is whole again.
    ASSERT_TRUE(engine->loadPresetWithName("Clean Echo"));
    deliver();
    EXPECT_EQ("Clean Echo", presets->text->text.get());
    EXPECT_EQ(cCaptionColor, presets->text->color.get());
    // Every parameter update also brings the name and its mark up to date.
    engine->getPresetContext()->modified = true;
    // The mark was set by hand just before and Wet Level did not change, so the new colour can
    // come only from this call.
    editor->updateParameterControl(indexOf("Wet Level"));
    EXPECT_EQ(cCaptionModifiedColor, presets->text->color.get());
}

// Each link pair: a Shift drag of the left or filter 1 knob moves its partner too; a knob
// without a partner moves alone.
TEST_F(ProductEditorUpdates, EachLinkPairMovesTogetherUnderShift) {
    // The offset and time knobs share the point (175, 100), and the sync value decides which is
    // there. Both lines start synchronised for the offset case, and the delay time case comes
    // last, after the switch to free mode.
    automate("Delay Left Sync", 2);
    automate("Delay Right Sync", 2);
    deliver();
    struct Case {
        gui::Point at;
        const char* first;
        const char* partner;
        int dy; // away from the end the default sits at
    };
    const Case cases[] = {
        {{175, 100}, "Delay Left Delay Offset", "Delay Right Delay Offset", 20},
        {{89, 68}, "Delay Left Feedback", "Delay Right Feedback", -20},
        {{89, 132}, "Delay Left Cross Feedback", "Delay Right Cross Feedback", -20},
        {{340, 100}, "Filter 1 Freq", "Filter 2 Freq", 20},
        {{316, 100}, "Filter 1 Pan", "Filter 2 Pan", 20},
        {{397, 99}, "Filter 1 Peak", "Filter 2 Peak", -20},
        {{267, 99}, "Delay Left Panning", nullptr, 20},
        {{175, 100}, "Delay Left Delay Time", "Delay Right Delay Time", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        if (std::string(c.first) == "Delay Left Delay Time") {
            automate("Delay Left Sync", 0);
            automate("Delay Right Sync", 0);
            deliver();
        }
        // Makes sure the point still lies on the intended knob, so that a changed layout fails
        // here and not through puzzling event counts later.
        ASSERT_EQ(indexOf(c.first), editor->getParameterIndexAtPos(c.at));
        recorder.take();
        drag(c.at, c.dy, gui::cShiftKey);
        std::vector<std::string> events = recorder.take();
        const std::string f = control(indexOf(c.first));
        EXPECT_EQ(1, count(events, "T" + f));
        EXPECT_EQ(1, count(events, "R" + f));
        if (!c.partner) {
            // With no partner, the knob's sets plus its touch and release must account for all the
            // events, so nothing else was moved.
            EXPECT_EQ(size_t(count(events, "C" + f)) + 2, events.size());
            continue;
        }
        const std::string p = control(indexOf(c.partner));
        EXPECT_EQ(1, count(events, "T" + p));
        EXPECT_EQ(1, count(events, "R" + p));
        EXPECT_GT(count(events, "C" + p), 0);
    }
}

// The reset click sends a knob to its parameter's default, whatever the parameter's range.
TEST_F(ProductEditorUpdates, AResetClickSendsEachKnobToItsDefaultThroughTheHost) {
    // The modifiers for a reset are looked up in the mapping, so the test follows whatever is
    // assigned there. 0 means that none was found, and would make the click below a plain one.
    gui::ShiftState reset = 0;
    for (const gui::ShiftStateMapping::Entry& e : gui::shiftStateMapping.getEntries())
        if (e.purpose == gui::cResetPurpose)
            reset = e.state;
    ASSERT_NE(0, reset);
    struct Case {
        const char* parameter;
        float away; // a value other than the default
    };
    const Case cases[] = {
        {"Filter 1 Pan", 2.5f},        {"Filter 2 Pan", -1.0f},
        {"Input Level", 12.0f},        {"Dry Pan", -0.5f},
        {"Wet Level", 0.25f},          {"Delay Left Delay Time", 0.9f},
        {"Delay Right Panning", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        AbstractPluginParameter& p = parameter(c.parameter);
        automate(c.parameter, c.away);
        deliver();
        // Guards the case itself: if the value were already the default, a reset that did nothing
        // would pass.
        ASSERT_NE(p.getDefault(), p.getValue());
        auto* knob = dynamic_cast<gui::Knob*>(controlOf(c.parameter));
        ASSERT_NE(nullptr, knob);
        // The point of the knob nearest its centre that takes the press (knobs overlap).
        const gui::Rect r = windowRect(knob);
        const gui::Point centre = centreOf(knob);
        // A negative x marks that no point has been found yet, so the first match is taken
        // whatever its distance.
        gui::Point at(-1, -1);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (editor->getParameterIndexAtPos(gui::Point(x, y)) == p.getIndex() &&
                    (at.x < 0 || std::abs(x - centre.x) + std::abs(y - centre.y) <
                                     std::abs(at.x - centre.x) + std::abs(at.y - centre.y)))
                    at = gui::Point(x, y);
        // Fails if other controls cover the knob completely and no point of it takes a press.
        ASSERT_GE(at.x, 0);
        recorder.take();
        click(at, reset);
        const std::string id = control(p.getIndex());
        EXPECT_EQ((std::vector<std::string>{"T" + id, "C" + id, "R" + id}), recorder.take());
        // The knob's positions are 65536 steps of the range.
        EXPECT_NEAR(p.getDefault(), p.getValue(), (p.getMax() - p.getMin()) / 65536);
    }
}

TEST_F(ProductEditorUpdates, PreviousAndNextStepThroughThePresetsAndStrangeSendersDoNothing) {
    gui::Button* presets = editor->getPresetsButton();
    const std::string first = presets->text->text.get();
    // The way there and back is checked by name: Next must reach another preset, and Previous must
    // return to the one shown at the start.
    click(gui::Point(559, 20)); // Next
    deliver();
    const std::string second = presets->text->text.get();
    EXPECT_NE(first, second);
    EXPECT_EQ(engine->getPresetContext()->name.get(), second);
    click(gui::Point(343, 20)); // Previous
    deliver();
    EXPECT_EQ(first, presets->text->text.get());

    // A sender that is no hotspot sends nothing; one that is no known button does nothing; a
    // bank sender other than A and B shows bank C.
    automate("Delay Left Sync", 2);
    deliver();
    recorder.take();
    // The handlers are called directly with senders that a real click would not give them: null, a
    // bank button as a hotspot and a hotspot as a general button. Presets, learning and the host's
    // record must stay as they were.
    editor->hotspotClick(nullptr);
    editor->hotspotClick(editor->getBankButton(0));
    editor->buttonClick(nullptr);
    editor->buttonClick(editor->getHotspots()[0].button);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(first, presets->text->text.get());
    EXPECT_FALSE(editor->midiLearnActive.get());
    // Null matches neither of the first two banks and so falls through to index 2. The last call,
    // with the real button 1, shows that the choice still works afterwards.
    editor->bankButtonClick(nullptr);
    EXPECT_EQ(2, editor->getActiveBank());
    EXPECT_TRUE(editor->getBankButton(2)->on.get());
    EXPECT_FALSE(editor->getBankButton(0)->on.get());
    editor->bankButtonClick(editor->getBankButton(1));
    EXPECT_EQ(1, editor->getActiveBank());
}

// A click on a wheel's ring picks the sync value printed at that angle, through the host.
TEST_F(ProductEditorUpdates, AClickOnASyncWheelsRingPicksTheValueAtThatAngle) {
    // Angles run clockwise from the top, 17.5 degrees apart and centred on 90, which points right.
    const double degrees[5] = {55, 72.5, 90, 107.5, 125};
    for (int line = 0; line < 2; ++line) {
        const std::string sync = line == 0 ? "Delay Left Sync" : "Delay Right Sync";
        const gui::Point centre(175, line == 0 ? 100 : 227);
        // The editor opens with both lines at 0, so starting at 4 and counting down makes each
        // click ask for a value other than the current one, and a set is due every time.
        for (int value = 4; value >= 0; --value) {
            SCOPED_TRACE(sync + " " + std::to_string(value));
            const double a = degrees[value] * 3.14159265358979 / 180.0;
            // A point 50 pixels from the centre at the given angle; the cosine is subtracted
            // because y grows downwards. Value 0 at 55 degrees lies 41 right and 29 up, value 2 at
            // 90 degrees 50 right and level, value 4 at 125 degrees 41 right and 29 down.
            const gui::Point at(centre.x + int(std::lround(50 * std::sin(a))),
                                centre.y - int(std::lround(50 * std::cos(a))));
            recorder.take();
            click(at);
            const std::string id = control(indexOf(sync));
            EXPECT_EQ((std::vector<std::string>{"T" + id, "C" + id, "R" + id}), recorder.take());
            EXPECT_EQ(float(value), parameter(sync).getValue());
            deliver();
        }
    }
}

} // namespace
} // namespace editor_test
