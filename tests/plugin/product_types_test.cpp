/*
 * Takes typed parameters, whose values are enumerators, flags or small integers, through every
 * value in their range and then checks that the value reaches what is bound to it. A shared helper
 * sets limits and names and compares text, normalised round trip and typed value for each step.
 * Bindings are added only after that walk, so the last part of a test looks at delivery alone.
 * Most bound values are read after a call to process; the flag test uses updateValue instead.
 */
#include "plugin/ProductTypes.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/ToggleFloatPluginParameter.h"
#include "plugin/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plugin_test::TestPlugin;

namespace {

// The comma separates the names, so no single name may contain one.
std::vector<std::string> split(const char* names) {
    std::vector<std::string> parts;
    splitString(names, parts, ',');
    return parts;
}

// Limits and names as the engine sets them, then every value: its text, its normalised round
// trip and the T value the parameter stores.
template <class T, class P>
void checkParameter(P& p, T first, T last, T defaultValue, const char* names) {
    p.setLimits(first, last, defaultValue);
    p.setValueNames(names);
    std::vector<std::string> expected = split(names);
    int lo = static_cast<int>(first), hi = static_cast<int>(last);
    // There must be one name for each value, both ends included, or the loop below would index
    // past the list. A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(size_t(hi - lo + 1), expected.size());
    EXPECT_EQ(float(lo), p.getMin());
    EXPECT_EQ(float(hi), p.getMax());
    EXPECT_EQ(float(static_cast<int>(defaultValue)), p.getDefault());
    for (int i = lo; i <= hi; ++i) {
        EXPECT_EQ(expected[size_t(i - lo)], p.convertValueToString(float(i)));
        // The comparison is exact: after the trip through the normalised range the value must come
        // back as the same whole number, not merely close to it.
        EXPECT_EQ(float(i), p.convertNormalizedToNatural(p.convertNaturalToNormalized(float(i))));
        p.setValue(float(i), 0);
        EXPECT_EQ(static_cast<T>(i), p.getTValue());
    }
}

template <class T> void checkProperty(T first, T last, T defaultValue, const char* names) {
    TestPlugin plugin(1);
    Property<T> property;
    PropPluginParameter<T> p(&plugin, "P");
    checkParameter(p, first, last, defaultValue, names);
    p.addProperty(&property);
    p.setValue(float(static_cast<int>(last)), 0);
    // The property is read only after this call, which has to carry the parameter's value over to
    // it.
    plugin.process(nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(last, property.get());
}

TEST(ProductTypes, PropertyBoundTypes) {
    checkProperty(MidiTriggering::Off, MidiTriggering::On, MidiTriggering::Off,
                  cMidiTriggeringNames);
    checkProperty(DelaySync::Free, DelaySync::QuarterNote, DelaySync::Free, cDelaySyncNames);
    checkProperty(FilterRouting::Serial, FilterRouting::PerChannel, FilterRouting::Serial,
                  cFilterRoutingNames);
    checkProperty(DelayReadType::Tape, DelayReadType::Stretch, DelayReadType::Tape,
                  cDelayReadTypeNames);
    checkProperty(DelayLink::Separate, DelayLink::Linked, DelayLink::Separate, cDelayLinkNames);
    checkProperty(GenericPlugin::MidiState(0), GenericPlugin::MidiState(1),
                  GenericPlugin::MidiState(0), "Off,On");
    checkProperty(false, true, false, "Off,On");
    // Unlike the cases above, the default is not the first value, so a parameter that simply took
    // its minimum as the default would fail here.
    checkProperty(0, 4, 1, "0,1,2,3,4");
}

TEST(ProductTypes, IndexedTypes) {
    TestPlugin plugin(1);
    IndexedPluginParameter<SyncMode> mode(&plugin, "Sync Mode");
    checkParameter(mode, SyncMode::Free, SyncMode::SyncTriplets, SyncMode::Free, cSyncModeNames);
    IndexedPluginParameter<SyncFreq> freq(&plugin, "Sync Freq");
    checkParameter(freq, SyncFreq::Bars16, SyncFreq::Bar1_64, cSyncFreqDefault, cSyncFreqNames);
    // The literal number and text catch a reordering that the walk above would let through, as it
    // would still pass if enumerators and names moved together.
    EXPECT_EQ(2.0f, freq.getDefault());
    EXPECT_EQ("4 bars", freq.convertValueToString(freq.getDefault()));
}

TEST(ProductTypes, FeedbackInvertIsASignToggle) {
    TestPlugin plugin(1);
    FloatParameter sign(plugin.getEnvironment(), 1);
    sign.setLimits(-1, 1, 0);
    ToggleFloatPluginParameter<FeedbackInvert> p(&plugin, "Feedback Phase");
    checkParameter(p, FeedbackInvert::Normal, FeedbackInvert::Inverted, FeedbackInvert::Normal,
                   cFeedbackInvertNames);
    p.setValueTable(cFeedbackInvertTable);
    p.addParameter(&sign);
    // Inverted must give -1 and Normal 1. Going through both in turn shows that the table is
    // applied in each direction and that the sign returns.
    p = FeedbackInvert::Inverted;
    plugin.process(nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(-1.0f, sign.getTarget());
    p = FeedbackInvert::Normal;
    plugin.process(nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(1.0f, sign.getTarget());
}

TEST(ProductTypes, FlagToggle) {
    TestPlugin plugin(1);
    FloatParameter gain(plugin.getEnvironment(), 0);
    ToggleFloatPluginParameter<bool> p(&plugin, "Dry On");
    checkParameter(p, false, true, true, "Off,On");
    p.addParameter(&gain);
    // The walk ended on true, so that is the value passed on here. With no value table set, true
    // arrives as a target of 1.
    p.updateValue(0);
    EXPECT_EQ(1.0f, gain.getTarget());
}

} // namespace
