/*
 * Checks the parameters that pass a plugin value on to something else: properties, glide targets
 * in the dsp graph, or other parameters moved by MIDI. In the property and glide tests setValue
 * stores a value and a direct updateValue call plays the engine side, so no process block is
 * needed. PropertyLog shows which properties were really told. The MIDI tests enter through
 * receiveMessage or through the plugin's index lookup instead.
 */
#include "dsp/graph/FloatParameterSource.h"
#include "plugin/FloatParamPluginParameter.h"
#include "plugin/LimFloatPropPluginParameter.h"
#include "plugin/MidiVirtualPluginParameter.h"
#include "plugin/PresetContext.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/ToggleFloatPluginParameter.h"
#include "plugin/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using plugin_test::TestPlugin;

namespace {

// Records which of its properties changed, in order.
class PropertyLog : public PropertyOwner {
public:
    // Keeps only the addresses, in order, so that a test can tell which property changed and that
    // the others stayed silent.
    void propertyChange(const AbstractProperty* property) override { changed.push_back(property); }
    std::vector<const AbstractProperty*> changed;
};

TEST(PropPluginParameter, PushesTheStoredValueOnlyIntoPropertiesThatDiffer) {
    TestPlugin plugin(1);
    PropertyLog owner;
    Property<int> a(&owner, 2);
    Property<int> b(&owner, 0);
    PropPluginParameter<int> p(&plugin, "P");
    p.setLimits(0, 3, 0);
    p.addProperty(&a);
    p.addProperty(&b);
    // One property already holds 2 and the other holds 0, so the push below may notify just the
    // second.
    p.setValue(2, 0);
    EXPECT_EQ(0, b.get()); // nothing reaches a property before the engine side runs
    p.updateValue(-5);     // the argument is not used
    EXPECT_EQ(2, a.get());
    EXPECT_EQ(2, b.get());
    ASSERT_EQ(1u, owner.changed.size());
    EXPECT_EQ(&b, owner.changed[0]);
}

TEST(LimFloatPropPluginParameter, TransformedValueIsClampedIntoEachProperty) {
    TestPlugin plugin(1);
    PropertyLog owner;
    LimitedProperty<float> wide(&owner, 0, 1000, 0);
    LimitedProperty<float> narrow(&owner, 0, 50, 50);
    LimFloatPropPluginParameter p(&plugin, "P");
    p.setLimits(0, 1, 0);
    p.transform.setRange(0, 200);
    p.addProperty(&wide);
    p.addProperty(&narrow);
    // 0.5 maps to 100 on the range 0..200. The wide property takes it; the narrow one is limited
    // to 50, which it has held since construction.
    p.setValue(0.5f, 0);
    p.updateValue(0);
    EXPECT_FLOAT_EQ(100.0f, wide.get());
    EXPECT_FLOAT_EQ(50.0f, narrow.get()); // at its limit already: not notified
    ASSERT_EQ(1u, owner.changed.size());
    EXPECT_EQ(&wide, owner.changed[0]);
    // 0.1 maps to 20, which fits both properties and differs from both, so two more notices join
    // the first one.
    p.setValue(0.1f, 0);
    p.updateValue(0);
    EXPECT_FLOAT_EQ(20.0f, narrow.get());
    EXPECT_EQ(3u, owner.changed.size());
    EXPECT_EQ("20.000", p.convertValueToString(0.1f));
}

// Transform function whose result is no number whatever the input.
float notANumber(float) {
    return std::numeric_limits<float>::quiet_NaN();
}

TEST(LimFloatPropPluginParameter, NaNLeavesPropertiesAlone) {
    TestPlugin plugin(1);
    PropertyLog owner;
    LimitedProperty<float> property(&owner, 0, 10, 3);
    LimFloatPropPluginParameter p(&plugin, "P");
    p.transform.setFunction(notANumber, nullptr);
    p.addProperty(&property);
    // A NaN that went through a clamp could come out as one of the limits, so the test checks both
    // that 3 is still there and that no notice was sent.
    p.updateValue(0);
    EXPECT_EQ(3.0f, property.get());
    EXPECT_TRUE(owner.changed.empty());
}

TEST(GenericPropPluginParameter, FloatFormPushesTheUntransformedValue) {
    TestPlugin plugin(1);
    PropertyLog owner;
    LimitedProperty<float> property(&owner, -100, 100, 0);
    GenericPropPluginParameter<LimitedProperty<float>, FloatPluginParameter> p(&plugin, "P");
    // The default of 7 becomes the stored value, and that is what updateValue pushes. This form
    // has no transform in between.
    p.setLimits(0, 10, 7);
    p.addProperty(&property);
    p.updateValue(0);
    EXPECT_EQ(7.0f, property.get());
    EXPECT_EQ(1u, owner.changed.size());
}

TEST(FloatParamPluginParameter, GlidesEachParameterToTheTransformedValue) {
    TestPlugin plugin(1);
    FloatParameter a(plugin.getEnvironment(), 0);
    FloatParameterBus bus(plugin.getEnvironment(), 0);
    // Both targets get the range that the transform produces, so 250 lies inside their own limits.
    a.setLimits(0, 1000, 0);
    bus.getParameter().setLimits(0, 1000, 0);
    FloatParamPluginParameter p(&plugin, "P");
    p.transform.setRange(0, 1000);
    p.transform.setDisplayUnit("Hz");
    p.addParameter(&a);
    p.addParameter(&bus);
    p.setValue(0.25f, 0);
    p.updateValue(0);
    // 0.25 of 0..1000 is 250. The target is read because it is where the glide ends; no audio has
    // run that could have moved the parameter there.
    EXPECT_FLOAT_EQ(250.0f, a.getTarget());
    EXPECT_FLOAT_EQ(250.0f, bus.getParameter().getTarget());
    EXPECT_EQ("250.000 Hz", p.convertValueToString(0.25f));
}

TEST(FloatParamPluginParameter, RemoveTakesEveryOccurrence) {
    TestPlugin plugin(1);
    FloatParameter a(plugin.getEnvironment(), 0);
    FloatParameterBus bus(plugin.getEnvironment(), 0);
    FloatParamPluginParameter p(&plugin, "P");
    p.addParameter(&a);
    p.addParameter(&bus);
    // Added a second time on purpose. If removal took just one entry, the update below would still
    // send 1 to this parameter.
    p.addParameter(&a);
    p.removeParameter(&a);
    p.setValue(1, 0);
    p.updateValue(0);
    EXPECT_EQ(0.0f, a.getTarget());
    EXPECT_EQ(1.0f, bus.getParameter().getTarget());
    p.removeParameter(&bus);
    // Nothing is connected any more, so the bus keeps the target 1 from the update before instead
    // of going to 0.5.
    p.setValue(0.5f, 0);
    p.updateValue(0);
    EXPECT_EQ(1.0f, bus.getParameter().getTarget());
}

TEST(ToggleFloatPluginParameter, WithoutATableTheValueItselfGlides) {
    TestPlugin plugin(1);
    FloatParameter gain(plugin.getEnvironment(), 0);
    ToggleFloatPluginParameter<bool> p(&plugin, "P");
    p.setLimits(false, true, false);
    p.addParameter(&gain);
    p.setValue(1, 0);
    p.updateValue(0);
    EXPECT_EQ(1.0f, gain.getTarget());
}

TEST(ToggleFloatPluginParameter, TableLookupStaysInsideTheTable) {
    static const float table[] = {1.0f, -1.0f};
    TestPlugin plugin(1);
    FloatParameter sign(plugin.getEnvironment(), 0);
    sign.setLimits(-1, 1, 0);
    ToggleFloatPluginParameter<int> p(&plugin, "P");
    p.setValueTable(table);
    p.addParameter(&sign);
    p.setLimits(0, 1, 7); // a default beyond the table is clamped, not looked up
    // The stored value is held at the maximum 1, so the lookup reads the second table entry, -1.
    p.updateValue(0);
    EXPECT_EQ(-1.0f, sign.getTarget());
    p.setValue(0, 0);
    p.updateValue(0);
    EXPECT_EQ(1.0f, sign.getTarget());
    // 1e30 does not fit in an int, and converting it directly would be undefined. It has to be
    // limited first, and ends at index 1 again.
    p.setValue(1e30f, 0);
    p.updateValue(0);
    EXPECT_EQ(-1.0f, sign.getTarget());
}

TEST(MidiVirtualPluginParameter, IndicesFromTheVirtualBase) {
    struct Probe : MidiVirtualPluginParameter {
        Probe(GenericPlugin* plugin, bool* destroyed)
            : MidiVirtualPluginParameter(plugin, "Probe"), destroyed(destroyed) {}
        ~Probe() override { *destroyed = true; }
        void receiveMessage(float v) override { received.push_back(v); }
        // Points at a flag outside the object, so the test can still read it once the object is
        // gone.
        bool* destroyed;
        std::vector<float> received;
    };
    TestPlugin plugin(1);
    bool destroyed = false;
    auto* first = new Probe(&plugin, &destroyed);
    bool otherDestroyed = false;
    Probe second(&plugin, &otherDestroyed);
    // Virtual parameters are numbered from 0x100000 in the order of construction, apart from the
    // ordinary indices. The lookups below probe both edges: 0xFFFFF is one under the base and
    // 0x100002 is one past the last parameter.
    EXPECT_EQ(0x100000, first->getIndex());
    EXPECT_EQ(0x100001, second.getIndex());
    EXPECT_EQ("Probe", second.getName());
    EXPECT_EQ(&second, plugin.getMidiVirtualParameterFromParameterIndex(0x100001));
    EXPECT_EQ(nullptr, plugin.getMidiVirtualParameterFromParameterIndex(0x100002));
    EXPECT_EQ(nullptr, plugin.getMidiVirtualParameterFromParameterIndex(0xFFFFF));
    EXPECT_EQ(nullptr, plugin.getMidiVirtualParameterFromParameterIndex(-1));

    // Index 0x100001 is the second probe. Besides reaching it, the message marks the preset as
    // modified, like an edit.
    plugin.receiveMidiParameterMessage(0x100001, 0.25f);
    ASSERT_EQ(1u, second.received.size());
    EXPECT_EQ(0.25f, second.received[0]);
    EXPECT_TRUE(plugin.getPresetContext()->modified.get());

    // Deleted through the base: the derived part is destroyed too.
    std::unique_ptr<MidiVirtualPluginParameter> owned(first);
    owned.reset();
    EXPECT_TRUE(destroyed);
}

TEST(MidiDuoVirtualPluginParameter, SpreadSurvivesASweepIntoALimit) {
    TestPlugin plugin(1);
    FloatPluginParameter first(&plugin, "First");
    FloatPluginParameter second(&plugin, "Second");
    first.setValue(0.4f, 0);
    second.setValue(0.6f, 0);
    MidiDuoVirtualPluginParameter duo(&plugin, "Duo", &first, &second);
    // The message sets the middle of the pair and each side keeps half of the distance, here 0.1.
    // So 0.9 gives 0.8 and 1.0.
    duo.receiveMessage(0.9f);
    EXPECT_NEAR(0.8f, first.getValue(), 1e-6f);
    EXPECT_NEAR(1.0f, second.getValue(), 1e-6f);
    // The second value would be 1.1 and stops at its limit, leaving the pair 0.1 apart. The
    // distance of 0.2 is still remembered, which is why the next message restores 0.4 and 0.6
    // rather than a narrower pair.
    duo.receiveMessage(1.0f);
    EXPECT_NEAR(0.9f, first.getValue(), 1e-6f);
    EXPECT_NEAR(1.0f, second.getValue(), 1e-6f);
    duo.receiveMessage(0.5f);
    EXPECT_NEAR(0.4f, first.getValue(), 1e-6f);
    EXPECT_NEAR(0.6f, second.getValue(), 1e-6f);
    // Moved apart by other means: the new distance is adopted.
    second.setValue(1.0f, 0);
    // The pair stood at 0.4 and 1.0, a distance of 0.6, so the middle 0.5 gives 0.2 and 0.8.
    duo.receiveMessage(0.5f);
    EXPECT_NEAR(0.2f, first.getValue(), 1e-6f);
    EXPECT_NEAR(0.8f, second.getValue(), 1e-6f);
}

} // namespace
