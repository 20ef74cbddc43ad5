// The product editor's window against the placement table the skin tests use: every control's
// window place, size, class, skin, parameter, modulation target and hint, and what the pointer
// finds at its centre.

#include "editor/support/ProductEditorFixture.h"

#include "editor/DuskvaleFilterController.h"
#include "editor/DuskvaleHints.h"
#include "editor/DuskvaleSlotStrip.h"
#include "editor/FloatValueLabel.h"
#include "editor/GenericDialog.h"
#include "editor/ModulationDragStage.h"
#include "editor/ModulationSourceButton.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/ModulationTargetLayer.h"
#include "editor/SlotOrderButton.h"
#include "gui/Bitmap.h"
#include "gui/Image.h"
#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/Light.h"
#include "gui/SelectButton.h"
#include "gui/Switch.h"
#include "gui/Text.h"
#include "gui/ToggleButton.h"
#include "resources/support/SkinPlacement.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace editor_test {
namespace {

using skin_placement::Placed;

// Compares the controls of a live editor window with expected placements, looks and behaviour.
// bindings() supplies what the placement rows lack, and find() turns a row into a live control,
// either through its parameter or by kind, rectangle and skin. skinOf() and holds() then check the
// picture pixel by pixel against the named resource. The row's name is the key that joins the two
// tables, so a row added or renamed in the placement table needs a matching entry in bindings().
// The later tests work on the same window through automation, hovering and clicks, and check build
// order, skin states, captions and which control answers the pointer.
enum class Kind {
    TargetKnob, // a drop target knob (or the look of one)
    Knob,       // a plain knob
    Toggle,
    Switch,
    Select,
    Button, // a plain button
    Image,
    Light,
    ValueLabel,
    Source,
    OrderHandle,
};

// What the table's rows leave out: the kind of control, the parameter it edits, its modulation
// target and its hint (null: the parameter's own).
struct Binding {
    Kind kind;
    // Empty when the control edits no parameter; find() then has to go by kind, rectangle and skin
    // instead.
    std::string parameter;
    // The index expected from the target layer. The layer answers -1 for a knob that takes no
    // drop, so the default also suits a TargetKnob that only has the look of one.
    int target = -1;
    // With neither a hint nor a parameter the expected hint is empty, and the comparison in the
    // table test then accepts whatever hint the control has.
    const char* hint = nullptr;
};

// Only the beginning of the hint is fixed here, so the table test compares this many characters
// and leaves the rest of the text open.
const char* const cSourceHintStart = "The Source Icon represents the modulation source.";
// Compared by address in the table test to recognise the order handles, so bindings must store
// this very pointer and not a second literal with the same words.
const char* const cOrderHintStart = "The Slot Order button enables you to re-order your slots";

// Builds the lookup from row name to expected binding. Single controls are spelled out, while the
// two LFOs, the fourteen hotspots and the eight slot units are generated from their index. Across
// the result the target indices 0 to 34 are each used once: 0-9 delay, 10-15 filters, 16-17 LFOs,
// 18-21 envelope, 22-26 levels and pans, 27-34 slots.
std::map<std::string, Binding> bindings() {
    std::map<std::string, Binding> b = {
        {"previous", {Kind::Button, ""}},
        {"presets", {Kind::Button, ""}},
        {"next", {Kind::Button, ""}},
        {"help", {Kind::Button, ""}},
        {"input", {Kind::TargetKnob, "Input Level", 22}},
        {"left offset plaque", {Kind::Image, ""}},
        {"delays presets", {Kind::Button, "", -1, cHintComponentPresets}},
        {"left delay time", {Kind::TargetKnob, "Delay Left Delay Time", 0}},
        {"left delay offset", {Kind::TargetKnob, "Delay Left Delay Offset", 1}},
        {"left feedback invert", {Kind::Toggle, "Feedback Left Invert"}},
        {"left feedback", {Kind::TargetKnob, "Delay Left Feedback", 2}},
        {"left cross feedback", {Kind::TargetKnob, "Delay Left Cross Feedback", 3}},
        {"left panning", {Kind::TargetKnob, "Delay Left Panning", 4}},
        {"right offset plaque", {Kind::Image, ""}},
        {"right delay time", {Kind::TargetKnob, "Delay Right Delay Time", 5}},
        {"right delay offset", {Kind::TargetKnob, "Delay Right Delay Offset", 6}},
        {"right feedback invert", {Kind::Toggle, "Feedback Right Invert"}},
        {"right cross feedback", {Kind::TargetKnob, "Delay Right Cross Feedback", 8}},
        {"right feedback", {Kind::TargetKnob, "Delay Right Feedback", 7}},
        {"right panning", {Kind::TargetKnob, "Delay Right Panning", 9}},
        {"read style", {Kind::Switch, "Delay Buffer Read Style"}},
        {"delay link", {Kind::Toggle, "Delay Link"}},
        {"feedback link", {Kind::Toggle, "Feedback Link"}},
        {"left delay-time label", {Kind::ValueLabel, "", -1, cHintDelayTimeLabel}},
        {"right delay-time label", {Kind::ValueLabel, "", -1, cHintDelayTimeLabel}},
        {"left sync wheel", {Kind::Knob, "Delay Left Sync"}},
        {"right sync wheel", {Kind::Knob, "Delay Right Sync"}},
        {"filters presets", {Kind::Button, "", -1, cHintComponentPresets}},
        {"filter routing", {Kind::Switch, "Filter Routing"}},
        {"filter 1 characteristic", {Kind::Select, "Filter 1 Characteristic"}},
        {"filter 1 on", {Kind::Toggle, "Filter 1 Enabled"}},
        {"filter 1 pan", {Kind::TargetKnob, "Filter 1 Pan", 11}},
        {"filter 1 frequency", {Kind::TargetKnob, "Filter 1 Freq", 10}},
        {"filter 1 peak", {Kind::TargetKnob, "Filter 1 Peak", 12}},
        {"filter 1 response", {Kind::Select, "Filter 1 Response"}},
        {"filter 1 slope", {Kind::Select, "Filter 1 Slope"}},
        {"filter 2 characteristic", {Kind::Select, "Filter 2 Characteristic"}},
        {"filter 2 on", {Kind::Toggle, "Filter 2 Enabled"}},
        {"filter 2 pan", {Kind::TargetKnob, "Filter 2 Pan", 14}},
        {"filter 2 frequency", {Kind::TargetKnob, "Filter 2 Freq", 13}},
        {"filter 2 peak", {Kind::TargetKnob, "Filter 2 Peak", 15}},
        {"filter 2 slope", {Kind::Select, "Filter 2 Slope"}},
        {"filter 2 response", {Kind::Select, "Filter 2 Response"}},
        {"dry on", {Kind::Toggle, "Dry Enabled"}},
        {"dry pan", {Kind::TargetKnob, "Dry Pan", 24}},
        {"dry level", {Kind::TargetKnob, "Dry Level", 23}},
        {"wet pan", {Kind::TargetKnob, "Wet Pan", 26}},
        {"wet level", {Kind::TargetKnob, "Wet Level", 25}},
        {"auto mute", {Kind::Toggle, "Auto Mute Self-Osc"}},
        {"slots presets", {Kind::Button, "", -1, cHintComponentPresets}},
        {"bank A", {Kind::Button, "", -1, cHintBankButton}},
        {"bank B", {Kind::Button, "", -1, cHintBankButton}},
        {"bank C", {Kind::Button, "", -1, cHintBankButton}},
        {"midi light", {Kind::Light, ""}},
        {"receive midi", {Kind::Switch, "Receive Midi"}},
        {"learn", {Kind::Button, "", -1, cHintMidiLearnButton}},
        {"learn menu", {Kind::Button, "", -1, cHintMidiLearnMenu}},
        {"lfo 1 presets", {Kind::Button, "", -1, cHintComponentPresets}},
        {"lfo 2 presets", {Kind::Button, "", -1, cHintComponentPresets}},
        {"eg presets", {Kind::Button, "", -1, cHintComponentPresets}},
        {"source lfo 1", {Kind::Source, ""}},
        {"source lfo 2", {Kind::Source, ""}},
        {"source eg", {Kind::Source, ""}},
        {"source mod wheel", {Kind::Source, ""}},
        {"source pitch bend", {Kind::Source, ""}},
        {"source velocity", {Kind::Source, ""}},
        {"source aftertouch", {Kind::Source, ""}},
        {"source key track", {Kind::Source, ""}},
        {"eg light", {Kind::Light, ""}},
        {"eg threshold", {Kind::Knob, "EG Threshold"}},
        {"eg attack", {Kind::TargetKnob, "EG Attack", 18}},
        {"eg decay", {Kind::TargetKnob, "EG Decay", 19}},
        {"eg sustain", {Kind::TargetKnob, "EG Sustain", 20}},
        {"eg release", {Kind::TargetKnob, "EG Release", 21}},
        {"eg midi triggering", {Kind::Toggle, "EG Midi Triggering"}},
        {"feedback dimmer", {Kind::Image, ""}},
        {"delay dimmer", {Kind::Image, ""}},
        {"filter 1 dimmer", {Kind::Image, ""}},
        {"filter 2 dimmer", {Kind::Image, ""}},
        {"dry dimmer", {Kind::Image, ""}},
    };
    // Row names and parameter names both count the LFOs from 1, unlike the slot units below.
    for (int lfo = 1; lfo <= 2; ++lfo) {
        const std::string n = "lfo " + std::to_string(lfo);
        const std::string p = "LFO " + std::to_string(lfo);
        b[n + " sync plate"] = {Kind::Image, ""};
        b[n + " light"] = {Kind::Light, ""};
        // Gives 16 for LFO 1 and 17 for LFO 2, directly after the last filter target, 15.
        b[n + " frequency"] = {Kind::TargetKnob, p + " Frequency", 15 + lfo};
        // Built from the target knob class yet not registered as a target, hence the kind
        // TargetKnob together with index -1.
        b[n + " sync frequency"] = {Kind::TargetKnob, p + " SyncFreq", -1};
        b[n + " balance"] = {Kind::Knob, p + " Balance"};
        b[n + " sync mode"] = {Kind::Switch, p + " SyncMode"};
        b[n + " wave form"] = {Kind::Switch, p + " WaveForm"};
        b[n + " polarity"] = {Kind::Toggle, p + " Polarity"};
        b[n + " midi trigger"] = {Kind::Toggle, p + " MIDI Trigger"};
    }
    // Seven per delay line. They carry no parameter, so their rectangle is what tells one from
    // another.
    for (int i = 0; i < 7; ++i) {
        b["left hotspot " + std::to_string(i)] = {Kind::Button, ""};
        b["right hotspot " + std::to_string(i)] = {Kind::Button, ""};
    }
    // Row names count the units from 0 and parameter names count the slots from 1: "unit 0 level"
    // edits "Slot 1 Level" with target 27, and "unit 7 level" edits "Slot 8 Level" with target 34.
    for (int u = 0; u < 8; ++u) {
        const std::string n = "unit " + std::to_string(u);
        const std::string s = "Slot " + std::to_string(u + 1);
        b[n + " target"] = {Kind::Select, s + " Target", -1, cHintSlotTarget};
        b[n + " level"] = {Kind::TargetKnob, s + " Level", 27 + u, cHintSlotLevel};
        b[n + " invert"] = {Kind::Switch, s + " Inverted", -1, cHintSlotInvert};
        b[n + " source"] = {Kind::Select, s + " Source", -1, cHintSlotSource};
        b[n + " bypass"] = {Kind::Toggle, s + " Bypassed", -1, cHintSlotByPass};
        b[n + " clear"] = {Kind::Button, "", -1, cHintSlotClear};
        // The warning is hidden at the start, but find() does not look at visibility, so its row
        // can still be matched.
        b[n + " warning"] = {Kind::Image, "", -1, cHintSlotWarning};
        // Passes the shared pointer itself, which the table test relies on to pick the prefix
        // comparison for these handles.
        b[n + " order handle"] = {Kind::OrderHandle, "", -1, cOrderHintStart};
    }
    return b;
}

// Decides the kind from the runtime class. Where one kind's class derives from another's, the
// broader kind has to exclude the narrower one, otherwise a row for a plain knob or button could
// be satisfied by a more special control. A new Button or Knob subclass with a kind of its own
// needs the same exclusion here.
bool isKind(gui::Control* c, Kind kind) {
    switch (kind) {
    case Kind::TargetKnob:
        return dynamic_cast<ModulationTargetKnob*>(c) != nullptr;
    case Kind::Knob:
        // A target knob is also a gui::Knob, so without the second cast both kinds would accept
        // it.
        return dynamic_cast<gui::Knob*>(c) && !dynamic_cast<ModulationTargetKnob*>(c);
    case Kind::Toggle:
        return dynamic_cast<gui::ToggleButton*>(c) != nullptr;
    case Kind::Switch:
        return dynamic_cast<gui::Switch*>(c) != nullptr;
    case Kind::Select:
        return dynamic_cast<gui::SelectButton*>(c) != nullptr;
    case Kind::Button:
        // Leaves out buttons that edit a value, such as toggles and selects, as well as source
        // icons and order handles, which have kinds of their own.
        return dynamic_cast<gui::Button*>(c) && !dynamic_cast<gui::ValueEditor*>(c) &&
               !dynamic_cast<ModulationSourceButton*>(c) && !dynamic_cast<SlotOrderButton*>(c);
    case Kind::Image:
        return dynamic_cast<gui::Image*>(c) != nullptr;
    case Kind::Light:
        return dynamic_cast<gui::Light*>(c) != nullptr;
    case Kind::ValueLabel:
        return dynamic_cast<FloatValueLabel*>(c) != nullptr;
    case Kind::Source:
        return dynamic_cast<ModulationSourceButton*>(c) != nullptr;
    case Kind::OrderHandle:
        return dynamic_cast<SlotOrderButton*>(c) != nullptr;
    }
    // Reached only if a value outside the enumerators is passed; each listed kind returns from the
    // switch.
    return false;
}

// The skin and overlay a control draws in its resting state.
std::pair<gui::Bitmap*, gui::Bitmap*> skinOf(gui::Control* c) {
    // The casts are tried in turn and the first that fits wins, so target knobs are handled here
    // together with plain ones.
    if (auto* knob = dynamic_cast<gui::Knob*>(c))
        return {knob->getStyle()->normalBack, knob->getStyle()->normalOverlay};
    // Serves all button classes, select buttons included. The overlay follows the current on
    // state, so the expected overlay depends on the parameter's default value.
    if (auto* button = dynamic_cast<gui::Button*>(c))
        return {button->getStyle()->backgroundNormal,
                button->on.get() ? button->getStyle()->overlayOn : button->getStyle()->overlayOff};
    // Switches, images, lights and value labels have no overlay to report, so the second pointer
    // is null; a row naming an overlay for one of them would fail.
    if (auto* control = dynamic_cast<gui::Switch*>(c))
        return {control->getStyle()->trackBackground, nullptr};
    if (auto* image = dynamic_cast<gui::Image*>(c))
        return {image->bitmap, nullptr};
    if (auto* light = dynamic_cast<gui::Light*>(c))
        return {light->getStyle()->offBitmap, nullptr};
    if (auto* label = dynamic_cast<FloatValueLabel*>(c))
        return {label->getTapDisplay(), nullptr};
    // An unrecognised class yields null pointers, which holds() accepts only when the row names no
    // skin.
    return {nullptr, nullptr};
}

// Appends the descendants depth first, each parent before its children and siblings in child
// order. The control passed in is not added itself.
void collect(gui::Control* control, std::vector<gui::Control*>& all) {
    for (gui::Control* child : control->getChildren()) {
        all.push_back(child);
        collect(child, all);
    }
}

// Adds picture comparison and control lookup to the product editor fixture; the tests below use
// them on the window that fixture provides.
class ProductEditorLayout : public ProductEditorTest {
protected:
    // Whether the bitmap holds the named file's picture (an empty name: an empty bitmap).
    bool holds(gui::Bitmap* bitmap, const std::string& name) {
        // A null bitmap and one of zero width both count as empty, so a style that never had a
        // picture passes as well as one holding a blank bitmap.
        if (name.empty())
            return !bitmap || bitmap->getWidth() == 0;
        if (!bitmap)
            return false;
        // The reference picture is loaded anew on each call and freed by the unique_ptr on return;
        // the bitmap being checked stays with its owner.
        std::unique_ptr<gui::Bitmap> file(ui->createBitmap());
        file->loadFromResource(name);
        // Has to come before the memory comparison: the byte count there is taken from the file's
        // size, and a smaller bitmap would be read past its end.
        if (file->getWidth() != bitmap->getWidth() || file->getHeight() != bitmap->getHeight())
            return false;
        // An exact match of all pixel bytes. A single differing pixel makes it fail, so a picture
        // altered after loading does not pass as the file's own.
        return std::memcmp(file->getPixels(), bitmap->getPixels(),
                           sizeof(gui::Bitmap::Pixel) * size_t(file->getWidth()) *
                               size_t(file->getHeight())) == 0;
    }

    // Each bitmap holds its file's picture.
    void expectHolding(const std::vector<std::pair<gui::Bitmap*, std::string>>& files) {
        for (const auto& [bitmap, name] : files) {
            // Names the resource in the failure message, since the loop would otherwise report the
            // same source line for each entry.
            SCOPED_TRACE(name);
            EXPECT_TRUE(holds(bitmap, name));
        }
    }

    // Walks the tree again on each call, so controls added or removed since the last lookup are
    // taken into account.
    std::vector<gui::Control*> allControls() {
        std::vector<gui::Control*> all;
        collect(ui->getWindow(), all);
        return all;
    }

    // The control a row stands for: the bound one for a parameter, else the one of that kind
    // at that window rectangle.
    gui::Control* find(const Placed& row, const Binding& binding) {
        // A parameter row is looked up without regard to place, class or skin, which is why the
        // caller checks those afterwards. If nothing fits, the result is null and the caller's
        // assertion stops the test.
        if (!binding.parameter.empty())
            return dynamic_cast<gui::Control*>(controlOf(binding.parameter));
        // This constructor takes a corner with width and height, whereas the four-number form
        // takes left, top, right and bottom.
        const gui::Rect area(gui::Point(row.area.x, row.area.y), row.area.w, row.area.h);
        // The first match in tree order is returned. The skin separates controls of one kind that
        // share a rectangle, and it is tested last because that means loading a file, which the
        // short-circuit avoids for controls of the wrong kind or place.
        for (gui::Control* c : allControls())
            if (isKind(c, binding.kind) && windowRect(c) == area &&
                holds(skinOf(c).first, row.skin))
                return c;
        return nullptr;
    }
};

// Walks the placement rows, finds the live control for each and checks it property by property.
// Failed expectations let the loop go on, while a row without a binding or a control ends the
// test, because the following lines would dereference nothing.
TEST_F(ProductEditorLayout, EveryControlOfTheTableSitsWithItsClassSkinParameterTargetAndHint) {
    const std::map<std::string, Binding> table = bindings();
    int checked = 0;
    for (const Placed& row : skin_placement::placedControls()) {
        // These two rows have no binding; the hint window and the about dialog are checked by
        // tests of their own further down. The count at the end allows for exactly these two.
        if (row.control == "hint window" || row.control == "about dialog")
            continue;
        SCOPED_TRACE(row.control);
        auto found = table.find(row.control);
        // Catches a placement row that was added without an entry in bindings().
        ASSERT_NE(found, table.end());
        const Binding& binding = found->second;
        gui::Control* c = find(row, binding);
        ASSERT_NE(nullptr, c);
        // For rows without a parameter the lookup already ensured kind, place and skin. For
        // parameter rows these are the first checks of all three.
        EXPECT_TRUE(isKind(c, binding.kind));
        EXPECT_EQ(gui::Rect(gui::Point(row.area.x, row.area.y), row.area.w, row.area.h),
                  windowRect(c));
        auto [skin, overlay] = skinOf(c);
        EXPECT_TRUE(holds(skin, row.skin));
        // An empty overlay name means the row makes no statement about it, so an overlay the
        // control does draw is not reported here.
        if (!row.overlay.empty()) {
            EXPECT_TRUE(holds(overlay, row.overlay));
        }
        // Also covers the LFO sync frequency knobs, whose expected index is -1. Plain knobs are
        // not asked for a target.
        if (binding.kind == Kind::TargetKnob) {
            EXPECT_EQ(binding.target,
                      editor->getTargetLayer()->getTargetIndex(static_cast<gui::Knob*>(c)));
        }
        // The expected hint comes from the binding first and from the parameter second; source
        // icons then use their common beginning.
        std::string hint;
        if (binding.hint)
            hint = binding.hint;
        else if (!binding.parameter.empty())
            hint = parameter(binding.parameter).getHint();
        if (binding.kind == Kind::Source)
            hint = cSourceHintStart;
        // Cuts the control's hint to the expected length before comparing. For an empty
        // expectation both sides are empty and the check passes.
        EXPECT_EQ(hint, c->hint.get().substr(0, hint.size()));
        // Where the full text is known the hint must match to its end, so trailing extra words
        // fail. Order handles and source icons are left out because only their beginning is known;
        // the handle is recognised by comparing pointers, not characters.
        if (!hint.empty() && binding.hint != cOrderHintStart && binding.kind != Kind::Source) {
            EXPECT_EQ(hint, c->hint.get());
        }
        ++checked;
    }
    // Guards against rows being passed over silently: if one of the two skipped names vanished
    // from the table or appeared twice, the sum would no longer fit.
    EXPECT_EQ(checked, int(skin_placement::placedControls().size()) - 2);
}

// Asks the editor which parameter lies under the middle of each bound control. Where controls
// overlap, the expected answer is the one that is visible and on top in the default state, not the
// row's own parameter.
TEST_F(ProductEditorLayout, ThePointerFindsTheVisibleParameterAtEachCentre) {
    const std::map<std::string, Binding> table = bindings();
    // Of each pair at one place the free-mode one shows by default.
    const std::map<std::string, std::string> shownInstead = {
        {"left delay offset", "Delay Left Delay Time"},
        {"right delay offset", "Delay Right Delay Time"},
        {"lfo 1 sync frequency", "LFO 1 Frequency"},
        {"lfo 2 sync frequency", "LFO 2 Frequency"},
        // Rings around an inner knob answer the inner one at the centre.
        {"filter 1 pan", "Filter 1 Freq"},
        {"filter 2 pan", "Filter 2 Freq"},
        {"dry pan", "Dry Level"},
        {"wet pan", "Wet Level"},
    };
    // These rows get a second probe off the centre, to show that the outer knob still answers on
    // its own band.
    const std::set<std::string> rings = {"filter 1 pan", "filter 2 pan", "dry pan", "wet pan"};
    for (const Placed& row : skin_placement::placedControls()) {
        // Passes over rows without a binding, rows without a parameter to report, and ring-shaped
        // rows, whose centre is not part of the control. The sync wheels are probed by fixed
        // points after the loop.
        auto found = table.find(row.control);
        if (found == table.end() || found->second.parameter.empty() ||
            row.shape == skin_placement::Shape::Ring)
            continue;
        SCOPED_TRACE(row.control);
        // Window coordinates. For an odd width or height the integer division takes the middle
        // pixel.
        const gui::Point centre(row.area.x + row.area.w / 2, row.area.y + row.area.h / 2);
        auto instead = shownInstead.find(row.control);
        // Falls back to the row's own parameter unless another control is named as the one showing
        // at that place.
        const std::string expected =
            instead == shownInstead.end() ? found->second.parameter : instead->second;
        EXPECT_EQ(indexOf(expected), editor->getParameterIndexAtPos(centre));
        if (rings.count(row.control)) {
            // 24 pixels above the centre lies between the two knobs' edges: the filter frequency
            // knob has an outer radius of 20 and the pan ring around it one of 28. Changing either
            // radius in the skins can move this point onto the wrong knob.
            EXPECT_EQ(indexOf(found->second.parameter),
                      editor->getParameterIndexAtPos(gui::Point(centre.x, centre.y - 24)));
        }
    }
    // The sync wheels: only the part inside their windows takes the pointer.
    EXPECT_EQ(indexOf("Delay Left Sync"), editor->getParameterIndexAtPos(gui::Point(225, 100)));
    // The right wheel's window spans x 200 to 244 and y 180 to 272, so this point is well inside
    // it.
    EXPECT_EQ(indexOf("Delay Right Sync"), editor->getParameterIndexAtPos(gui::Point(225, 227)));
    // Left of x 200 and above y 54, thus outside the left window. The wheel must not answer there,
    // though another control may, so only inequality is asked for.
    EXPECT_NE(indexOf("Delay Left Sync"), editor->getParameterIndexAtPos(gui::Point(175, 50)));
    EXPECT_NE(indexOf("Delay Right Sync"), editor->getParameterIndexAtPos(gui::Point(175, 177)));
}

// Brings up all five dimmers and the tooltip on top of the knobs, then checks that the knobs
// beneath still answer. The dimmers come late in the window's child order, so they would win the
// mouse if they took it.
TEST_F(ProductEditorLayout, DimmersAndTheTooltipNeverTakeThePointer) {
    // Linking the lines dims the right line's feedback and delay knobs, and switching off a filter
    // or the dry signal dims that section.
    automate("Feedback Link", 1.0f);
    automate("Delay Link", 1.0f);
    automate("Filter 1 Enabled", 0.0f);
    automate("Filter 2 Enabled", 0.0f);
    automate("Dry Enabled", 0.0f);
    // The changes have to be delivered to the editor before the dimmers' visibility is read.
    deliver();
    for (gui::Image* dimmer :
         {editor->getFeedbackDimmer(), editor->getDelayDimmer(), editor->getFilterDimmer(0),
          editor->getFilterDimmer(1), editor->getDryDimmer()})
        EXPECT_TRUE(dimmer->visible.get());
    gui::Label* tooltip = editor->getValueTooltip();
    tooltip->text->text = std::string("0.50");
    // Puts the tooltip's corner 9 pixels left of and 5 above (89, 195), the point probed for the
    // right cross feedback knob.
    tooltip->setPosition(gui::Point(80, 190));
    tooltip->visible = true;
    // Each point lies under one of the dimmers. For example (603, 79) is inside the dry dimmer,
    // which spans x 569 to 633 and y 43 to 109.
    const std::pair<gui::Point, const char*> under[] = {
        {{89, 259}, "Delay Right Feedback"},    {{89, 195}, "Delay Right Cross Feedback"},
        {{175, 227}, "Delay Right Delay Time"}, {{340, 100}, "Filter 1 Freq"},
        {{508, 100}, "Filter 2 Freq"},          {{603, 79}, "Dry Level"},
    };
    for (const auto& [point, name] : under) {
        SCOPED_TRACE(name);
        EXPECT_EQ(indexOf(name), editor->getParameterIndexAtPos(point));
    }
}

// Both are built with the window and shown on demand, so their place, margins and look can be
// checked while they are hidden.
TEST_F(ProductEditorLayout, TheHintWindowAndTooltipWaitHidden) {
    gui::ImageLabel* hints = editor->getHintWindow();
    EXPECT_FALSE(hints->visible.get());
    EXPECT_EQ(gui::Point(318, 5), windowRect(hints).getTopLeft());
    // The margins are left, top, right and bottom, so text keeps 35 pixels clear on the right but
    // only 15 on the left.
    EXPECT_EQ(gui::Rect(15, 10, 35, 15), hints->margins.get());
    EXPECT_TRUE(holds(hints->bitmap, "HelpHintBackground.png"));
    gui::Label* tooltip = editor->getValueTooltip();
    EXPECT_FALSE(tooltip->visible.get());
    EXPECT_EQ(128, tooltip->opacity.get());
    EXPECT_TRUE(tooltip->text->bold.get());
}

// Checks that each menu has one entry for every whole value of its parameter and that the caption
// shows the current one. Slot 1 stands in for the eight slots.
TEST_F(ProductEditorLayout, EverySelectOffersItsParametersValues) {
    for (const char* name : {"Filter 1 Characteristic", "Filter 2 Characteristic",
                             "Filter 1 Response", "Filter 2 Response", "Filter 1 Slope",
                             "Filter 2 Slope", "Slot 1 Source", "Slot 1 Target"}) {
        SCOPED_TRACE(name);
        AbstractPluginParameter& p = parameter(name);
        auto* select = dynamic_cast<gui::SelectButton*>(controlOf(name));
        ASSERT_NE(nullptr, select);
        // Both ends of the range count, hence the added one: a parameter running from 0 to 3 needs
        // four entries.
        const int count = int(p.getMax()) - int(p.getMin()) + 1;
        // An assertion rather than an expectation, so a menu of the wrong length ends the test at
        // once.
        ASSERT_EQ(count, select->getMenu()->getCount());
        // The caption is compared with the parameter's own text for its value, so no wording is
        // repeated here.
        EXPECT_EQ(p.convertValueToString(p.getValue()), select->text->text.get());
    }
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

// Checks the creation order of the source icons, then clicks each section's preset button and
// reads the menu that was shown, and finally loads a preset into one of two sections that share a
// store.
TEST_F(ProductEditorTest, SourceIconsAreMadeInTheirOrderAndSectionButtonsOpenTheirStores) {
    std::vector<int> order;
    for (ModulationSourceButton* button : editor->getSourceButtons())
        order.push_back(button->getSourceIndex());
    // The buttons are not made in numeric order: the one with source index 4 comes before the one
    // with index 3. Code that takes the position in this list for a source index would swap those
    // two.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 3, 5, 6, 7}), order);

    // Each section's button opens its own menu, rebuilt from its store when it opens.
    std::set<gui::PopupMenu*> menus;
    for (int c = 0; c < cNumComponents; ++c) {
        SCOPED_TRACE(c);
        gui::Button* button = editor->getSectionPresetButton(c);
        ASSERT_NE(nullptr, button->popupMenu.get());
        // Collected in a set so that a menu shared by two buttons would show up as a smaller count
        // at the end.
        menus.insert(button->popupMenu.get());
        // Closes the menu left open by the previous round before the next button is clicked.
        ui->dismissMenu();
        ui->injectMouseDown(centreOf(button));
        ui->injectMouseUp(centreOf(button));
        ASSERT_FALSE(ui->getShownMenus().empty());
        // The last shown menu is the one this click opened; earlier rounds may have left theirs in
        // the list.
        const auto& entries = ui->getShownMenus().back().entries;
        EXPECT_EQ("Save As...", entries.back().text);
        // One preset of the section's own store (both LFOs share one).
        const char* const ofStore[cNumComponents] = {"Slapback",       "Telephone",
                                                     "Random Flutter", "Random Flutter",
                                                     "Fast Gate",      "Envelope Duck"};
        // Looks for the preset anywhere in the menu, so the order of presets and added entries do
        // not matter.
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const auto& e) { return e.text == ofStore[c]; }));
    }
    // LFO 2's menu loads into LFO 2 alone.
    ui->answerMenuByText({"Quarter-Note Sync"});
    // The menu answer is set up before the click, because the choice is made while the menu is
    // being opened.
    gui::Button* lfo2 = editor->getSectionPresetButton(cComponentLFO2);
    ui->injectMouseDown(centreOf(lfo2));
    ui->injectMouseUp(centreOf(lfo2));
    // The preset switches the sync mode of LFO 2 while LFO 1 keeps 0, which shows that a shared
    // store does not mean a shared destination.
    EXPECT_EQ(1.0f, parameter("LFO 2 SyncMode").getValue());
    EXPECT_EQ(0.0f, parameter("LFO 1 SyncMode").getValue());
    // Equal only if no two sections share a menu object, even though the two LFO menus list the
    // same presets.
    EXPECT_EQ(size_t(cNumComponents), menus.size());
    EXPECT_EQ(editor->getPresetMenu(), editor->getPresetsButton()->popupMenu.get());
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

using skin_placement::Area;

// Turns left, top, width and height into a gui::Rect, the form windowRect() results are compared
// with.
gui::Rect rectOf(const Area& a) {
    return gui::Rect(gui::Point(a.x, a.y), a.w, a.h);
}

// The window's own children, front to back of the drawing: what the constructor builds, in its
// order (a later one lies on top and wins the mouse).
TEST_F(ProductEditorLayout, TheWindowHoldsItsPartsInTheOrderTheyAreBuilt) {
    // The list has to follow the order of construction, since position i is compared with child i.
    // It ends with 43 entries: 7 here, 14 hotspots, 8 panels, 8 slot units, the slot mask and 5
    // dimmers.
    std::vector<Area> expected = {
        {333, 10, 21, 20}, {354, 10, 195, 20}, {549, 10, 21, 20}, {583, 10, 48, 20}, // top bar
        {0, 39, 285, 249},                                                           // delay
        {200, 54, 44, 92}, {200, 180, 44, 92},                                       // wheels
    };
    // Top left corners of the left line's hotspots. The right line repeats them 127 pixels lower,
    // so (153, 122) becomes (153, 249).
    const int spots[7][2] = {{153, 122}, {138, 94}, {142, 78}, {170, 63},
                             {197, 78},  {201, 94}, {187, 122}};
    for (int line = 0; line < 2; ++line)
        for (const auto& spot : spots)
            expected.push_back({spot[0], spot[1] + 127 * line, 10, 10});
    for (const Area& a : std::vector<Area>{{286, 39, 260, 135},
                                           {309, 175, 229, 106},
                                           {568, 32, 70, 260},
                                           {2, 419, 184, 91},
                                           {189, 419, 184, 91},
                                           {377, 442, 259, 69},
                                           {448, 394, 188, 41},
                                           {2, 396, 443, 47}})
        expected.push_back(a);
    // Eight units of 80 pixels fill the 640 pixel width without a gap, from x 0 to x 560 for the
    // last one.
    for (int u = 0; u < 8; ++u)
        expected.push_back({80 * u, 294, 80, 95});
    // Covers the same strip as all eight units together and comes after them, so it lies above
    // them.
    expected.push_back({0, 294, 640, 95}); // the slot mask
    for (const Area& a : std::vector<Area>{{66, 174, 46, 108},
                                           {140, 181, 70, 104},
                                           {305, 44, 124, 130},
                                           {429, 44, 117, 130},
                                           {569, 43, 64, 66}})
        expected.push_back(a); // the dimmers

    // Under them all, the background at the product's contrast.
    EXPECT_TRUE(holds(ui->getBackgroundBitmap(), "Background.png"));
    // The contrast is a static member of gui::Bitmap and so applies to all bitmaps, not only to
    // the background.
    EXPECT_FLOAT_EQ(1.13f, gui::Bitmap::sContrast);
    const std::vector<gui::Control*>& top = ui->getWindow()->getChildren();
    // The loop and the five lookups after it index the children directly, so a shorter list has to
    // stop the test here. More children than that are allowed.
    ASSERT_GE(top.size(), expected.size() + 5);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rectOf(expected[i]), windowRect(top[i]));
    }
    // Goes on from the child after the last dimmer. These five are compared by identity instead of
    // by rectangle, so an exchange of two of them is noticed.
    size_t i = expected.size();
    EXPECT_EQ(static_cast<gui::Control*>(editor->getValueTooltip()), top[i++]);
    EXPECT_EQ(static_cast<gui::Control*>(editor->getDuskvaleSlotOrderStage()), top[i++]);
    EXPECT_EQ(static_cast<gui::Control*>(editor->getHintWindow()), top[i++]);
    // The modulation overlays go on top last.
    EXPECT_EQ(static_cast<gui::Control*>(editor->getTargetLayer()), top[i++]);
    EXPECT_EQ(static_cast<gui::Control*>(editor->getDragStage()), top[i++]);
}

// The skins' settings and files beyond the resting pictures the placement table shows.
TEST_F(ProductEditorLayout, KnobSkinsTurnAsTheirSettingsSay) {
    // One knob with the span and radii its style should hold.
    struct Case {
        const char* parameter;
        float span;
        int outer, inner;
    };
    // The wheels turn their picture over a much smaller span than the other knobs, 10 against 45,
    // and are wide rings, from radius 39 out to 61.
    const Case cases[] = {
        {"Filter 1 Freq", 45, 20, 7},     {"Filter 1 Pan", 45, 28, 8},
        {"Input Level", 45, 28, 5},       {"Delay Left Sync", 10, 61, 39},
        {"Delay Right Sync", 10, 61, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        auto* knob = dynamic_cast<gui::Knob*>(controlOf(c.parameter));
        ASSERT_NE(nullptr, knob);
        EXPECT_EQ(c.span, knob->getStyle()->rotateSpan.get());
        EXPECT_EQ(c.outer, knob->getStyle()->outerRadius.get());
        EXPECT_EQ(c.inner, knob->getStyle()->innerRadius.get());
    }
    // The wheel: no backs, one overlay for the normal and active looks.
    gui::Knob::Style* wheel = static_cast<gui::Knob*>(controlOf("Delay Left Sync"))->getStyle();
    // The wheel's rotating look uses the file named for the active one, while its active look
    // repeats the normal overlay. The empty names demand that no background is drawn.
    expectHolding({{wheel->normalBack, ""},
                   {wheel->activeBack, ""},
                   {wheel->normalOverlay, "SyncKnobNormalOverlay.png"},
                   {wheel->activeOverlay, "SyncKnobNormalOverlay.png"},
                   {wheel->rotateOverlay, "SyncKnobActiveOverlay.png"},
                   {wheel->downOverlay, "SyncKnobDownOverlay.png"}});
    gui::Knob::Style* small = static_cast<gui::Knob*>(controlOf("Input Level"))->getStyle();
    // The normal back and overlay are left out because the placement table already covers the
    // resting look.
    expectHolding({{small->activeBack, "SmallKnobActiveBack.png"},
                   {small->activeOverlay, "SmallKnobActiveOverlay.png"},
                   {small->rotateOverlay, "SmallKnobRotateOverlay.png"},
                   {small->downOverlay, "SmallKnobDownOverlay.png"}});
}

// Checks the button pictures that a resting control does not show: hovered, pressed and the other
// on state.
TEST_F(ProductEditorLayout, ButtonSkinsShowTheirStatesAndTheBypassOverlaysAreCrossed) {
    gui::Button::Style* bypass = editor->getSlotUnit(0)->getBypassToggle()->getStyle();
    // The toggle edits "Bypassed", so its off state means the slot is working and shows the
    // picture named On. Uncrossing the two would show each slot as the opposite of what it is.
    expectHolding({{bypass->overlayOff, "ButtonBypassOn.png"},
                   {bypass->overlayOn, "ButtonBypassOff.png"},
                   {bypass->backgroundActive, "ButtonBypassActive.png"},
                   {bypass->backgroundDown, "ButtonBypassDown.png"}});
    gui::Button::Style* source = editor->getSourceButtonStyle();
    // Hovered and pressed source icons share one picture, and only the on state adds an overlay.
    expectHolding({{source->backgroundActive, "SourceButtonActive.png"},
                   {source->backgroundDown, "SourceButtonActive.png"},
                   {source->overlayOff, ""},
                   {source->overlayOn, "SourceButtonOn.png"}});
    gui::Button::Style* handle = editor->getSlotUnit(0)->getOrderHandle()->getStyle();
    EXPECT_TRUE(holds(handle->backgroundDown, "ButtonSlotDragActive.png"));
    gui::Button::Style* learn = editor->getLearnButton()->getStyle();
    EXPECT_TRUE(holds(learn->overlayOn, "ButtonLearnOn.png"));
    gui::Button::Style* bank = editor->getBankButton(0)->getStyle();
    EXPECT_TRUE(holds(bank->overlayOn, "ButtonSlotBankOn.png"));
    EXPECT_TRUE(holds(bank->overlayOff, "ButtonSlotBankOff.png"));
    // The lock toggle of the links, on: linked.
    auto* link = dynamic_cast<gui::Button*>(controlOf("Delay Link"));
    ASSERT_NE(nullptr, link);
    EXPECT_TRUE(holds(link->getStyle()->overlayOn, "ButtonToggleLockOn.png"));
    EXPECT_TRUE(holds(editor->getDragStage()->getDotBitmap(), "DragDot.png"));
    // Slightly transparent white, with an alpha of 192 out of 255.
    EXPECT_EQ(gui::Color(255, 255, 255, 192), editor->getDragStage()->lineColor.get());
}

// Compares the fine adjustment factor of the delay knobs with that of an ordinary one, then checks
// by hovering that the wheels leave the tooltip hidden.
TEST_F(ProductEditorLayout, TheDelayKnobsAreFinerAndTheWheelsShowNoTooltip) {
    for (const char* name : {"Delay Left Delay Time", "Delay Left Delay Offset",
                             "Delay Right Delay Time", "Delay Right Delay Offset"}) {
        SCOPED_TRACE(name);
        // Half the 0.1 of the feedback knob below, so the same fine movement changes a delay knob
        // half as much.
        EXPECT_FLOAT_EQ(0.05f, static_cast<gui::Knob*>(controlOf(name))->fineFactor.get());
    }
    EXPECT_FLOAT_EQ(0.1f,
                    static_cast<gui::Knob*>(controlOf("Delay Left Feedback"))->fineFactor.get());
    for (const char* name : {"Delay Left Sync", "Delay Right Sync"}) {
        SCOPED_TRACE(name);
        auto* wheel = static_cast<gui::Knob*>(controlOf(name));
        EXPECT_EQ(70, wheel->sweep.get());
        EXPECT_EQ(90, wheel->offset.get());
        // With neither handler set, nothing reacts when the pointer enters or leaves a wheel, so
        // the tooltip is not triggered.
        EXPECT_FALSE(wheel->onMouseEnter.isSet());
        EXPECT_FALSE(wheel->onMouseLeave.isSet());
    }
    // Hovering a knob shows the tooltip; hovering a wheel does not.
    ui->hoverTo(gui::Point(89, 68));
    EXPECT_TRUE(editor->getValueTooltip()->visible.get());
    // Moves to a spot where the tooltip goes away first. Going straight from the knob to the wheel
    // would mix leaving the one with entering the other.
    ui->hoverTo(gui::Point(5, 250));
    EXPECT_FALSE(editor->getValueTooltip()->visible.get());
    ui->hoverTo(gui::Point(225, 100));
    // Makes sure the pointer really is over the wheel; without this the hidden tooltip would prove
    // nothing.
    ASSERT_EQ(indexOf("Delay Left Sync"), editor->getParameterIndexAtPos(gui::Point(225, 100)));
    EXPECT_FALSE(editor->getValueTooltip()->visible.get());
}

// Checks the knob that takes the place of the LFO frequency knob in sync mode: it has its own
// range and is not a modulation target, while the free frequency knob is one.
TEST_F(ProductEditorLayout, TheLFOSyncFrequencyKnobStepsElevenPositionsAndTakesNoDrop) {
    for (int lfo = 0; lfo < 2; ++lfo) {
        SCOPED_TRACE(lfo);
        gui::Knob* knob = editor->getLFOSyncFrequencyKnob(lfo);
        EXPECT_EQ(0, knob->minimum.get());
        // With the minimum of 0 this gives the positions 0 to 10, eleven in all.
        EXPECT_EQ(10, knob->maximum.get());
        EXPECT_EQ(-1, editor->getTargetLayer()->getTargetIndex(knob));
        // The LFO counts from 0 here, so 16 + lfo names the same targets as 15 + lfo in
        // bindings(), where it counts from 1.
        EXPECT_EQ(16 + lfo,
                  editor->getTargetLayer()->getTargetIndex(editor->getLFOFrequencyKnob(lfo)));
    }
}

TEST_F(ProductEditorLayout, CaptionsTextsAndOverlaysAreSetUpAsBuilt) {
    // Found by its rectangle among the window's direct children. The four numbers are edges, so
    // 583 to 631 and 10 to 30 is the 48 by 20 button of the top bar.
    gui::Button* help = nullptr;
    for (gui::Control* c : ui->getWindow()->getChildren())
        if (windowRect(c) == gui::Rect(583, 10, 631, 30))
            help = dynamic_cast<gui::Button*>(c);
    // Ends the test if no child has that rectangle or the one found is no button, before its text
    // is read.
    ASSERT_NE(nullptr, help);
    EXPECT_EQ("Help", help->text->text.get());
    EXPECT_EQ(1, help->captionOffset.get());
    EXPECT_EQ(cCaptionColor, help->text->color.get());
    EXPECT_EQ(editor->getHelpMenu(), help->popupMenu.get());
    gui::Button* learn = editor->getLearnButton();
    EXPECT_EQ(7, learn->captionOffset.get());
    EXPECT_EQ(cCaptionColor, learn->text->color.get());
    EXPECT_TRUE(learn->toggle.get());
    EXPECT_EQ(cCaptionColor, editor->getPresetsButton()->text->color.get());
    EXPECT_EQ(cCaptionColor, editor->getSlotUnit(0)->getTargetSelect()->text->color.get());
    EXPECT_EQ(cCaptionColor, static_cast<gui::Button*>(
                                 dynamic_cast<gui::SelectButton*>(controlOf("Filter 1 Response")))
                                 ->text->color.get());

    for (gui::Image* dimmer :
         {editor->getFeedbackDimmer(), editor->getDelayDimmer(), editor->getFilterDimmer(0),
          editor->getFilterDimmer(1), editor->getDryDimmer()})
        EXPECT_EQ(140, dimmer->opacity.get());
    gui::Label* tooltip = editor->getValueTooltip();
    EXPECT_EQ(gui::Color(255, 255, 255, 255), tooltip->backgroundColor.get());
    EXPECT_EQ(gui::Color(0, 0, 0, 255), tooltip->borderColor.get());
    EXPECT_EQ(1, tooltip->horizontalAlignment.get());

    // Both delay time labels keep a fixed size and centre their text, so a longer or shorter time
    // does not move or resize them.
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        FloatValueLabel* label = editor->getDelayTimeLabel(line);
        EXPECT_FALSE(label->autoSize.get());
        EXPECT_EQ(1, label->horizontalAlignment.get());
        EXPECT_EQ(1, label->verticalAlignment.get());
        EXPECT_EQ(8, label->text->size.get());
        EXPECT_TRUE(label->text->bold.get());
        EXPECT_EQ(gui::Color(255, 255, 255, 255), label->text->color.get());
    }
    for (int u = 0; u < 8; ++u) {
        SCOPED_TRACE(u);
        gui::Label* number = editor->getSlotUnit(u)->getNumberLabel();
        // Sits 3 pixels in from the unit's left edge and 20 below its top at 294; unit 2 has its
        // number at (163, 314).
        EXPECT_EQ(gui::Rect(gui::Point(80 * u + 3, 314), 14, 20), windowRect(number));
        // The number belongs to the unit's container, so it is not among the window's own children
        // counted in the build order test.
        EXPECT_EQ(editor->getSlotUnit(u)->getContainer(), number->parent.get());
        EXPECT_FALSE(number->autoSize.get());
        EXPECT_EQ(1, number->horizontalAlignment.get());
        EXPECT_EQ(1, number->verticalAlignment.get());
        EXPECT_EQ(7, number->text->size.get());
        EXPECT_EQ(gui::Color(255, 255, 255, 255), number->text->color.get());
        // Shown counting from 1, as in the parameter names, although the units are indexed from 0.
        EXPECT_EQ(std::to_string(u + 1), number->text->text.get());
        EXPECT_FALSE(editor->getSlotUnit(u)->getWarningImage()->visible.get());
    }
}

// The display sits in a window of its own, so its place is read from the parent and its own bounds
// start at zero.
TEST_F(ProductEditorLayout, TheFilterDisplayFillsItsWindowWithTheProductsDotsAndColours) {
    DuskvaleFilterController* display = editor->getFilterDisplay();
    EXPECT_EQ(gui::Rect(309, 175, 538, 281), windowRect(display->parent.get()));
    // One row taller than the enclosing window, which is 106 pixels high from 175 to 281.
    EXPECT_EQ(gui::Rect(0, 0, 229, 107), display->bounds.get());
    EXPECT_EQ(std::string(cHintFilterDisplay), display->hint.get());
    EXPECT_EQ(gui::Color(102, 112, 88, 200), display->lineColor.get());
    EXPECT_EQ(gui::Color(123, 165, 59, 128), display->normalColor.get());
    EXPECT_EQ(gui::Color(142, 179, 69, 128), display->activeColor.get());
    DuskvaleFilterController::Style* dots = display->getStyle();
    // Three dots, each with a resting and an active picture.
    expectHolding({{dots->middle, "DisplayMid.png"},
                   {dots->peak1, "DisplayPeak1.png"},
                   {dots->peak2, "DisplayPeak2.png"},
                   {dots->middleActive, "DisplayMidActive.png"},
                   {dots->peak1Active, "DisplayPeak1Active.png"},
                   {dots->peak2Active, "DisplayPeak2Active.png"}});
}

// Checks the order of the hotspot list, the factor each one carries and that each button has a
// window to itself.
TEST_F(ProductEditorLayout, FourteenHotspotsEachInItsOwnWindowLeftLineFirst) {
    // Mirrored around 1: the first and last multiply to 1, and so do the pairs 2/3 with 3/2 and
    // 3/4 with 4/3. They are compared exactly, so the editor has to hold the same float values.
    const float factors[7] = {0.5f, 0.6666667f, 0.75f, 1.0f, 1.3333334f, 1.5f, 2.0f};
    const std::vector<DuskvaleInterface::HotspotInfo>& spots = editor->getHotspots();
    ASSERT_EQ(14u, spots.size());
    for (size_t i = 0; i < spots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(int(i / 7), spots[i].delayLine);
        EXPECT_EQ(factors[i % 7], spots[i].factor);
        // The enclosing window is a direct child of the main one, has the button's exact rectangle
        // and holds nothing else.
        gui::Control* window = spots[i].button->parent.get();
        EXPECT_EQ(ui->getWindow(), window->parent.get());
        EXPECT_EQ(windowRect(window), windowRect(spots[i].button));
        EXPECT_EQ(1u, window->getChildren().size());
    }
}

// Of each pair at one place, the shown one answers the pointer, whichever it is.
TEST_F(ProductEditorLayout, InSyncModeTheCentresAnswerTheOffsetAndSyncFrequencyKnobs) {
    // Puts both delay lines and both LFOs into sync mode, the reverse of the default state used by
    // the pointer test above.
    for (const char* sync :
         {"Delay Left Sync", "Delay Right Sync", "LFO 1 SyncMode", "LFO 2 SyncMode"})
        automate(sync, 2.0f);
    // Needed before probing, as the knobs change places only once the editor has received the new
    // values.
    deliver();
    // The spots where delay time and LFO frequency answer in free mode. In sync mode the other
    // knob of each pair must answer there.
    const std::pair<gui::Point, const char*> centres[] = {
        {{175, 100}, "Delay Left Delay Offset"},
        {{175, 227}, "Delay Right Delay Offset"},
        {{34, 473}, "LFO 1 SyncFreq"},
        {{221, 473}, "LFO 2 SyncFreq"},
    };
    for (const auto& [point, name] : centres) {
        SCOPED_TRACE(name);
        EXPECT_EQ(indexOf(name), editor->getParameterIndexAtPos(point));
    }
}

TEST_F(ProductEditorLayout, TheAboutDialogUsesTheProductsBackgroundAndOffset) {
    editor->showAboutDialog();
    // The dialog is added to the window when it is shown and lies on top, so it is the last child.
    auto* dialog = dynamic_cast<AboutDialog*>(ui->getWindow()->getChildren().back());
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(holds(dialog->getBackgroundImage()->bitmap, "DialogGeneric.png"));
    EXPECT_EQ(gui::Point(140, 146), dialog->getBackgroundImage()->getPosition());
    // Protects the access to the second child on the next line.
    ASSERT_GE(dialog->getChildren().size(), 2u);
    EXPECT_EQ(gui::Point(230, 168), dialog->getChildren()[1]->getPosition());
}

// A wheel is drawn only through its window: hiding it changes no pixel outside the window, and
// some inside.
TEST_F(ProductEditorLayout, TheSyncWheelsShowOnlyThroughTheirWindows) {
    // The same rectangles as the two wheel windows in the build order test, given again as corner
    // and size.
    const gui::Rect windows[2] = {gui::Rect(gui::Point(200, 54), 44, 92),
                                  gui::Rect(gui::Point(200, 180), 44, 92)};
    const char* const names[2] = {"Delay Left Sync", "Delay Right Sync"};
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(names[line]);
        auto* wheel = static_cast<gui::Knob*>(controlOf(names[line]));
        // The first picture is copied out pixel by pixel, because the bitmap from render() need
        // not keep its contents once the second render has run.
        std::vector<gui::Color> shown;
        gui::Bitmap* picture = ui->render();
        // Row by row over the 640 by 513 window; the comparison below depends on this order for
        // its index.
        for (int y = 0; y < 513; ++y)
            for (int x = 0; x < 640; ++x)
                shown.push_back(picture->getPixel(gui::Point(x, y)));
        // Hiding the wheel is the only change between the two renders, so each differing pixel is
        // one the wheel had drawn.
        wheel->visible = false;
        picture = ui->render();
        int inside = 0, outside = 0;
        for (int y = 0; y < 513; ++y)
            for (int x = 0; x < 640; ++x) {
                // Row-major index matching the copy loop: the point (225, 100) is entry 100 * 640
                // + 225 = 64225.
                if (shown[size_t(y * 640 + x)] == picture->getPixel(gui::Point(x, y)))
                    continue;
                const gui::Rect& w = windows[line];
                // Right and bottom edges are exclusive, so a window at 200 with width 44 covers
                // the columns 200 to 243.
                const bool in = x >= w.left && x < w.right && y >= w.top && y < w.bottom;
                (in ? inside : outside) += 1;
            }
        // Far below the 4048 pixels of the window; it only shows that the wheel is drawn at all,
        // as a wheel that was never drawn would also change nothing outside.
        EXPECT_GT(inside, 100);
        EXPECT_EQ(0, outside);
        // Shown again so that the second wheel is compared against a complete window.
        wheel->visible = true;
    }
}

} // namespace
} // namespace editor_test
