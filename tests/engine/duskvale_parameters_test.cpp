// The host parameter list is a stored format: presets and the host's saved projects depend on
// every index. A new instance is checked against the whole list.
#include "engine/DuskvalePlugin.h"

#include "engine/ParameterFunctions.h"
#include "engine/ParameterHints.h"
#include "engine/support/DuskvaleRig.h"
#include "plugin/presets/ParameterCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using engine_test::DuskvaleRig;

namespace {

// The enum values are held as plain ints so that a table row can be compared with
// int(p->getType()).
constexpr int F = AbstractPluginParameter::cTypeFloat;
constexpr int L = AbstractPluginParameter::cTypeIndexed;
constexpr float cDelayTimeDefault = 0.29122f;    // shows 350 ms
constexpr float cLFOFrequencyDefault = 0.24800f; // gives 1 Hz

// For an indexed parameter, min and max are the first and last choice, both included: Delay Left
// Sync with 0 to 4 has five choices, and a slope from 1 to 3 has three and no choice 0.
struct Row {
    int index;
    const char* name;
    int type;
    float min;
    float max;
    float defaultValue;
};

// Indices 0 .. 55 and 176 .. 179; the slots follow their own rule.
const Row cRows[] = {
    {0, "Delay Left Delay Time", F, 0, 1, cDelayTimeDefault},
    {1, "Delay Left Delay Offset", F, -1, 1, 0},
    {2, "Delay Left Sync", L, 0, 4, 0},
    {3, "Delay Left Feedback", F, 0, 1, 0},
    {4, "Delay Left Cross Feedback", F, 0, 1, 0},
    {5, "Delay Left Panning", F, -1, 1, -1},
    {6, "Delay Right Delay Time", F, 0, 1, cDelayTimeDefault},
    {7, "Delay Right Delay Offset", F, -1, 1, 0},
    {8, "Delay Right Sync", L, 0, 4, 0},
    {9, "Delay Right Feedback", F, 0, 1, 0},
    {10, "Delay Right Cross Feedback", F, 0, 1, 0},
    {11, "Delay Right Panning", F, -1, 1, 1},
    {12, "Feedback Link", L, 0, 1, 0},
    {13, "Delay Link", L, 0, 1, 0},
    {14, "Delay Buffer Read Style", L, 0, 1, 0},
    {15, "Filter 1 Freq", F, 0, 1, 1},
    {16, "Filter 1 Pan", F, -3.5f, 3.5f, 0},
    {17, "Filter 1 Peak", F, 0, 1, 0},
    {18, "Filter 1 Characteristic", L, 0, 5, 1},
    {19, "Filter 1 Response", L, 0, 2, 0},
    {20, "Filter 1 Slope", L, 1, 3, 1},
    {21, "Filter 1 Enabled", L, 0, 1, 1},
    {22, "Filter 2 Freq", F, 0, 1, 1},
    {23, "Filter 2 Pan", F, -3.5f, 3.5f, 0},
    {24, "Filter 2 Peak", F, 0, 1, 0},
    {25, "Filter 2 Characteristic", L, 0, 5, 1},
    {26, "Filter 2 Response", L, 0, 2, 0},
    {27, "Filter 2 Slope", L, 1, 3, 1},
    {28, "Filter 2 Enabled", L, 0, 1, 1},
    {29, "Filter Routing", L, 0, 2, 0},
    {30, "Input Level", F, -36, 36, 0},
    {31, "Dry Level", F, 0, 1, 1},
    {32, "Dry Pan", F, -1, 1, 0},
    {33, "Wet Level", F, 0, 1, 1},
    {34, "Wet Pan", F, -1, 1, 0},
    {35, "LFO 1 Frequency", F, 0, 1, cLFOFrequencyDefault},
    {36, "LFO 1 WaveForm", L, 0, 4, 0},
    {37, "LFO 1 Balance", F, 0, 1, 0.5f},
    {38, "LFO 1 SyncFreq", L, 0, 10, 2},
    {39, "LFO 1 SyncMode", L, 0, 3, 0},
    {40, "LFO 1 MIDI Trigger", L, 0, 1, 0},
    {41, "LFO 1 Polarity", L, 0, 1, 0},
    {42, "LFO 2 Frequency", F, 0, 1, cLFOFrequencyDefault},
    {43, "LFO 2 WaveForm", L, 0, 4, 0},
    {44, "LFO 2 Balance", F, 0, 1, 0.5f},
    {45, "LFO 2 SyncFreq", L, 0, 10, 2},
    {46, "LFO 2 SyncMode", L, 0, 3, 0},
    {47, "LFO 2 MIDI Trigger", L, 0, 1, 0},
    {48, "LFO 2 Polarity", L, 0, 1, 0},
    {49, "EG Threshold", F, 0, 1, 0.3f},
    {50, "EG Midi Triggering", L, 0, 1, 0},
    {51, "EG Attack", F, 0, 1, 0},
    {52, "EG Decay", F, 0, 1, 0},
    {53, "EG Sustain", F, 0, 1, 1},
    {54, "EG Release", F, 0, 1, 0},
    {55, "Receive Midi", L, 0, 1, 0},
    {176, "Feedback Left Invert", L, 0, 1, 0},
    {177, "Feedback Right Invert", L, 0, 1, 0},
    {178, "Auto Mute Self-Osc", L, 0, 1, 0},
    {179, "Dry Enabled", L, 0, 1, 1},
};

// GoogleTest builds a new fixture for each TEST_F, so every test starts with a plug-in at its
// defaults and a value set in one test cannot reach the next.
class DuskvaleParametersTest : public ::testing::Test {
protected:
    // The arrow goes to the plug-in, the dot to the rig's own helpers such as silence().
    DuskvaleRig rig;
};

} // namespace

// The 60 rows and the 120 slot parameters (24 slots of five) make up the 180. A parameter added,
// removed or moved breaks this test, just as it would break stored projects.
TEST_F(DuskvaleParametersTest, ExposesExactlyTheListedParameters) {
    // Asserted first: with a wrong count the lookups below would make no sense.
    ASSERT_EQ(rig->getNumParameters(), 180);
    for (const Row& row : cRows) {
        SCOPED_TRACE(row.name);
        AbstractPluginParameter* p = rig->getParameter(row.index);
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getIndex(), row.index);
        EXPECT_EQ(p->getName(), row.name);
        EXPECT_EQ(int(p->getType()), row.type);
        EXPECT_EQ(p->getMin(), row.min);
        EXPECT_EQ(p->getMax(), row.max);
        // The table gives the delay time and LFO frequency defaults rounded to five decimals,
        // hence a tolerance here, while the range ends are compared exactly.
        EXPECT_NEAR(p->getDefault(), row.defaultValue, 1e-5f);
        EXPECT_EQ(p->getValue(), p->getDefault()); // a new instance sits at its defaults
        EXPECT_FALSE(p->getHint().empty());
    }
}

// Checks indices 56 to 175, the gap that cRows leaves, by computing each slot's index, name, type
// and range.
TEST_F(DuskvaleParametersTest, SlotParametersFollowTheirRule) {
    const char* suffixes[5] = {"Source", "Level", "Bypassed", "Inverted", "Target"};
    const int types[5] = {L, F, L, L, L};
    // Source and Target hold the choice's index plus 1, with 0 for none. The maxima are therefore
    // the numbers of choices: 8 sources and 51 targets.
    const float maxima[5] = {8, 1, 1, 1, 51};
    for (int n = 1; n <= 24; ++n) {
        for (int k = 0; k < 5; ++k) {
            // Slot 1 starts at 56 and each slot takes five indices. The last one is slot 24's
            // Target: 56 + 5 * 23 + 4 = 175, just below the row for 176.
            int index = 56 + 5 * (n - 1) + k;
            AbstractPluginParameter* p = rig->getParameter(index);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->getName(), "Slot " + std::to_string(n) + " " + suffixes[k]) << index;
            EXPECT_EQ(int(p->getType()), types[k]) << index;
            EXPECT_EQ(p->getMin(), 0.0f) << index;
            EXPECT_EQ(p->getMax(), maxima[k]) << index;
        }
    }
    // Two indices written out as literals, so that the formula above is not its own only witness:
    // 105 = 56 + 5 * 9 + 4 and 172 = 56 + 5 * 23 + 1.
    EXPECT_EQ(rig->getParameter(105)->getName(), "Slot 10 Target");
    EXPECT_EQ(rig->getParameter(172)->getName(), "Slot 24 Level");
    // Value 0 means no source or target, and the control then shows a placeholder text.
    EXPECT_EQ(rig->getParameter(56)->getValueAsString(), "< Source >");
    EXPECT_EQ(rig->getParameter(60)->getValueAsString(), "< Target >");
    // The top value of each list must name its last entry; a name missing from the list would
    // shift or empty this text.
    EXPECT_EQ(rig->getParameter(56)->convertValueToString(8), "Keyboard Track");
    EXPECT_EQ(rig->getParameter(60)->convertValueToString(51), "Slot 24 Level");
}

TEST_F(DuskvaleParametersTest, HostQueries) {
    // The same four characters open a preset file of the current version, so changing them would
    // make saved presets unreadable.
    EXPECT_EQ(rig->getIdentifier(), "QDsk");
    EXPECT_EQ(rig->getCategory(), 3);
    EXPECT_EQ(rig->getType(), 1);
    EXPECT_FALSE(rig->hasSideChain());
    EXPECT_EQ(rig->getInterfaceWidth(), 640);
    EXPECT_EQ(rig->getInterfaceHeight(), 513);
    EXPECT_EQ(rig->getChannelCount(), 2);
}

// Pins the texts and the engine values that control positions turn into. The transform gives what
// the engine uses, getValueAsString() what the user reads.
TEST_F(DuskvaleParametersTest, DefaultsShowWhatTheControlsPromise) {
    EXPECT_EQ(rig->delayLeft.delayTime.getValueAsString(), "350.0 ms");
    EXPECT_EQ(rig->delayRight.delayTime.getValueAsString(), "350.0 ms");
    // The rounded default passes through the frequency curve, so 1 Hz is met within float rounding
    // and not bit for bit.
    EXPECT_FLOAT_EQ(rig->lfo1Parameters.frequency.transform.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(rig->lfo2Parameters.frequency.transform.getValue(), 1.0f);
    EXPECT_EQ(rig->filter1.freq.transform.getValue(), 16.2064f);
    EXPECT_EQ(rig->filter1.characteristic.getValueAsString(), "Gentle");
    EXPECT_EQ(rig->filter1.slope.getValueAsString(), "12dB");
    EXPECT_EQ(rig->filter1.slope.convertValueToString(3), "48dB");
    // Input Level holds decibels directly and shows three decimals, while the sustain below holds
    // a 0 to 1 level and shows two.
    EXPECT_EQ(rig->inputLevel.getValueAsString(), "0.000 dB");
    EXPECT_EQ(rig->inputLevel.convertValueToString(12), "12.000 dB");
    // A level of 0 has no finite decibel value and needs a text of its own.
    EXPECT_EQ(rig->dryLevel.convertValueToString(0), "-INF dB");
    EXPECT_EQ(rig->egParameters.sustain.getValueAsString(), "0.00 dB");
    // Pan runs from -3.5 to 3.5 inside but is shown divided by 3.5, so the left end reads -1.000.
    EXPECT_EQ(rig->filter1.pan.convertValueToString(-3.5f), "-1.000");
    // The feedback control at its maximum of 1 gives a factor of 2, so the control's value is not
    // the gain itself.
    EXPECT_EQ(rig->delayLeft.feedback.transform.transform(1.0f), 2.0f);
    // The offset control is symmetric, its factor is not: -1 halves the delay time, 0 leaves it
    // and 1 doubles it.
    EXPECT_EQ(rig->delayLeft.delayOffset.transform.transform(-1.0f), 0.5f);
    EXPECT_EQ(rig->delayLeft.delayOffset.transform.transform(1.0f), 2.0f);
    EXPECT_EQ(rig->delayLeft.sync.convertValueToString(4), "Quarter Note");
    EXPECT_EQ(rig->lfo1Parameters.syncFreq.getValueAsString(), "4 bars");
    EXPECT_EQ(rig->delayReadStyle.getValueAsString(), "Tape");
    EXPECT_EQ(rig->filterRouting.convertValueToString(2), "Per Channel");
    // Value 0 reads "Enabled" here, the reverse of Dry Enabled on the next line, whose default of
    // 1 reads the same. Presets store the raw value, so the two must not be brought into line.
    EXPECT_EQ(rig->receiveMidi.getValueAsString(), "Enabled");
    EXPECT_EQ(rig->dryEnabled.getValueAsString(), "Enabled");
    EXPECT_EQ(rig->lfo1Parameters.polarity.convertValueToString(1), "Mono-polar");
}

TEST_F(DuskvaleParametersTest, HintTextsAreSharedWhereTheControlsShareThem) {
    EXPECT_EQ(rig->lfo1Parameters.syncFreq.getHint(), rig->lfo1Parameters.frequency.getHint());
    EXPECT_EQ(rig->dryLevel.getHint(), rig->dryPan.getHint());
    EXPECT_EQ(rig->feedbackLeftInvert.getHint(), std::string(cHintDelayPhaseInvert));
    // Wrapping the constant in std::string makes EXPECT_EQ compare the text; two character
    // pointers would be compared by address.
    EXPECT_EQ(std::string(cHintMidiState),
              "Using the Midi State button, you can enable or disable MIDI for the plug-in.");
    // The tip has to start after a blank line, so the search includes both line breaks.
    EXPECT_NE(std::string(cHintDelayTimeKnob).find("\n\nTip: You can adjust both delay time"),
              std::string::npos);
}

// A collection's order and size matter beyond this test: component presets are told apart by their
// number of values.
TEST_F(DuskvaleParametersTest, CollectionsHoldTheirParametersInOrder) {
    struct Expected {
        int collection;
        std::vector<int> indices;
    };
    // The delays skip index 12, the feedback link, and so hold 14 parameters. Both LFO lists end
    // before the polarity (41 and 48), which leaves six each, as many as the EG has.
    std::vector<Expected> table = {
        {DuskvalePlugin::cCollectionDelays, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14}},
        {DuskvalePlugin::cCollectionFilters,
         {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {DuskvalePlugin::cCollectionLFO1, {35, 36, 37, 38, 39, 40}},
        {DuskvalePlugin::cCollectionLFO2, {42, 43, 44, 45, 46, 47}},
        {DuskvalePlugin::cCollectionEG, {49, 50, 51, 52, 53, 54}},
    };
    for (const Expected& e : table) {
        ParameterCollection* c = rig->getCollection(e.collection);
        // A shorter collection must stop the test here, before the loop asks for a position it
        // lacks.
        ASSERT_EQ(c->getNumParameters(), int(e.indices.size())) << e.collection;
        for (size_t i = 0; i < e.indices.size(); ++i)
            EXPECT_EQ(c->getParameter(int(i))->getIndex(), e.indices[i]) << e.collection;
    }
    // Slots: per slot Source, Target, Inverted, Bypassed, Level.
    ParameterCollection* slots = rig->getCollection(DuskvalePlugin::cCollectionSlots);
    ASSERT_EQ(slots->getNumParameters(), 120);
    for (int s = 0; s < 24; ++s) {
        int b = 56 + 5 * s;
        // The collection's order differs from the index order. Slot 1 gives 56, 60, 59, 58, 57.
        const int order[5] = {b, b + 4, b + 3, b + 2, b + 1};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(slots->getParameter(5 * s + k)->getIndex(), order[k]);
    }
    // In no collection: the links' feedback half, the mix, MIDI, polarities, inverts, switches.
    for (int index : {12, 30, 31, 32, 33, 34, 41, 48, 55, 176, 177, 178, 179})
        for (int c = 0; c < cNumComponents; ++c) {
            // Every collection is searched in full, so one of these parameters turning up anywhere
            // fails the test.
            ParameterCollection* collection = rig->getCollection(c);
            for (int i = 0; i < collection->getNumParameters(); ++i)
                EXPECT_NE(collection->getParameter(i)->getIndex(), index);
        }
}

TEST_F(DuskvaleParametersTest, EnabledWritesTheRawValueIntoEveryRegisteredMix) {
    const auto& mixes = rig->filter1.enabled.getMixParameters();
    // Asserted because the loops below would pass without checking anything if the list were
    // empty.
    ASSERT_EQ(mixes.size(), 4u); // feedback and wet pairs of both channels
    // The default is 1, so 0 comes first to make a real change; going back to 1 then proves the
    // other direction.
    rig->filter1.enabled.setValue(0.0f, 0);
    // A set value reaches the engine through the queue, so some audio has to be processed before
    // the mixes can show it.
    rig.silence(256);
    for (FloatParameter* mix : mixes)
        EXPECT_EQ(mix->getTarget(), 0.0f);
    rig->filter1.enabled.setValue(1.0f, 0);
    rig.silence(256);
    for (FloatParameter* mix : mixes)
        EXPECT_EQ(mix->getTarget(), 1.0f);
}

TEST(DuskvaleParameterFunctionsTest, TargetNames) {
    std::string names = getModulationTargetValues();
    EXPECT_TRUE(names.starts_with("Delay Time Left,Delay Offset Left,Feedback Left,"));
    EXPECT_NE(names.find(",Wet Pan,Slot 1 Level,Slot 2 Level,"), std::string::npos);
    // Names are separated by commas, so there is one more name than commas. The total of 51 must
    // match the maximum of the slots' Target: 27 names up to Wet Pan, then 24 slot levels.
    EXPECT_EQ(std::count(names.begin(), names.end(), ',') + 1, 51);
    // The last 14 characters include the comma, which shows that the final name is complete.
    EXPECT_EQ(names.substr(names.size() - 14), ",Slot 24 Level");
}

TEST(DuskvaleParameterFunctionsTest, ValueFunctions) {
    // The factor is 1 / 3.5 in float. Repeating the same product here allows an exact comparison.
    EXPECT_EQ(displayFilterPan(3.5f), 0.2857143f * 3.5f);
    EXPECT_EQ(delayOffsetToFactor(0.0f), 1.0f);
    EXPECT_EQ(delayOffsetToFactor(-1.0f), 0.5f);
    // Factor to offset and back must return the factor over the whole range from 0.5 to 2, within
    // float rounding.
    for (float f : {0.5f, 0.75f, 1.0f, 1.333f, 1.5f, 2.0f})
        EXPECT_NEAR(delayOffsetToFactor(delayFactorToOffset(f)), f, 1e-6f);
    // Four points on a steep curve: half of the control's travel reaches 0.03, and the last
    // fiftieth covers the upper half from 0.5 to 1.
    EXPECT_EQ(LFOFrequencyCurve(0.0f), 0.0f);
    EXPECT_NEAR(LFOFrequencyCurve(0.5f), 0.03f, 1e-7f);
    EXPECT_NEAR(LFOFrequencyCurve(0.98f), 0.5f, 1e-6f);
    EXPECT_NEAR(LFOFrequencyCurve(1.0f), 1.0f, 1e-5f);
}
