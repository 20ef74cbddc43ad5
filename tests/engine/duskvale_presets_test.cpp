// Whole-plug-in presets of the current and of the earlier version, "Dry Enabled" across loads,
// and component presets that belong to another section.
#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "engine/Beta1PresetLoader.h"
#include "engine/support/DuskvaleRig.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"
#include "plugin/presets/Preset.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using engine_test::DuskvaleRig;

namespace {

// Positions in an earlier-version file.
constexpr size_t cFeedback = 9, cFeedbackBalance = 10, cCross = 11, cCrossBalance = 12;
// Follows from the order in earlierDefaults(): 9 values up to the filter routing, 4 for feedback,
// 5 levels and pans, 14 for the filters and 12 for the LFOs come first, 44 in all.
constexpr size_t cReceiveMidi = 44;
// The slots fill the rest of the file: 21 slots of five values, positions 45 to 149.
constexpr size_t cFirstSlot = 45;
// Each side stores time, offset and sync in a row, so the right side starts at 3.
constexpr size_t cLeftDelayTime = 0, cRightDelayTime = 3;
// The order of a slot's five values in the file, which is also the order of today's parameter
// indices from 56 on.
enum SlotPart : size_t { cSource = 0, cLevel = 1, cBypassed = 2, cInverted = 3, cTarget = 4 };

// For example, the target of slot 3 is at 45 + 5 * 2 + 4 = 59.
size_t slotValue(int slot, SlotPart part) { // slot from 1
    return cFirstSlot + 5 * size_t(slot - 1) + part;
}

// Writes a preset file byte by byte, without the plug-in's own writer: tag, version, count, then
// the values. The count is a separate argument, so a file can claim more values than it holds.
void writeFile(const std::string& path, const std::string& tag, int version, int count,
               const std::vector<float>& values) {
    std::vector<uint8_t> bytes(tag.begin(), tag.end());
    // Appends 32 bits with the lowest byte first, whatever the machine's own byte order: 1 becomes
    // 01 00 00 00.
    auto word = [&bytes](uint32_t w) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    };
    word(uint32_t(version));
    word(uint32_t(count));
    // The bit pattern is stored, not a converted number, so a NaN also gets into the file as one.
    for (float v : values)
        word(std::bit_cast<uint32_t>(v));
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before a Preset reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A snapshot of all values in index order; two of them compared with == show whether a load
// changed anything.
std::vector<float> values(const DuskvalePlugin& plugin) {
    std::vector<float> v;
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        v.push_back(plugin.getParameter(i)->getValue());
    return v;
}

class DuskvalePresets : public ::testing::Test {
protected:
    // An earlier-version file that sets every value to its parameter's default.
    std::vector<float> earlierDefaults() {
        // The order of the add() calls is the file format itself. Moving one shifts the positions
        // named at the top.
        std::vector<float> v;
        auto add = [&](const AbstractPluginParameter& p) { v.push_back(p.getDefault()); };
        DuskvalePlugin& p = *rig;
        for (DelayParameterSet* set : {&p.delayLeft, &p.delayRight}) {
            add(set->delayTime);
            add(set->delayOffset);
            add(set->sync);
        }
        add(p.delayLink);
        add(p.delayReadStyle);
        add(p.filterRouting);
        // Feedback and cross feedback were stored as a level and a balance each. No single
        // parameter of today matches them, so they start at 0.
        v.insert(v.end(), 4, 0.0f);
        for (const ModulationTargetParameter* t :
             {&p.inputLevel, &p.dryLevel, &p.dryPan, &p.wetLevel, &p.wetPan})
            add(*t);
        for (FilterParameterSet* set : {&p.filter1, &p.filter2}) {
            add(set->freq);
            add(set->pan);
            add(set->peak);
            add(set->characteristic);
            add(set->response);
            add(set->slope);
            add(set->enabled);
        }
        // The polarity is not added, because the earlier format had no such value.
        for (LFOParameterSet* set : {&p.lfo1Parameters, &p.lfo2Parameters}) {
            add(set->frequency);
            add(set->waveForm);
            add(set->balance);
            add(set->syncFreq);
            add(set->syncMode);
            add(set->midiTrigger);
        }
        add(p.receiveMidi);
        // 105 values are the first 21 slots. Their order in the file equals today's index order,
        // so they can be copied straight through.
        for (int i = 56; i < 56 + 105; ++i)
            add(*p.getParameter(i));
        // Guards the layout: 45 values before the slots and 105 in them. With another total the
        // named positions would be off.
        EXPECT_EQ(v.size(), 150u);
        return v;
    }
    // The files the tests write, in a home of the fixture's own.
    std::string filePath(const std::string& name) const { return home.path(name); }
    // Writes v as an earlier-version file and loads it into the plug-in. A negative count stands
    // for the real number of values; any other is written as given. Each call overwrites the same
    // file.
    bool loadEarlier(const std::vector<float>& v, int count = -1) {
        writeFile(filePath("Earlier.qmp"), "QDel", 1, count < 0 ? int(v.size()) : count, v);
        Preset preset(filePath("Earlier.qmp"));
        return rig->loadPreset(&preset);
    }
    ModulationSlotParameterSet& slot(int n) { return *rig->slotParameters.at(n - 1); } // from 1
    // Source, level, bypassed, inverted, target of a slot.
    std::vector<float> slotValues(int n) {
        ModulationSlotParameterSet& s = slot(n);
        return {s.source.getValue(), s.level.getValue(), s.bypassed.getValue(),
                s.inverted.getValue(), s.target.getValue()};
    }

    // Declared before the rig, so it is constructed first and destroyed last, and the directory is
    // there for the plug-in's whole life.
    TemporaryHome home;
    DuskvaleRig rig;
};

} // namespace

TEST_F(DuskvalePresets, TheFeedbackBalanceSplitsIntoTwoSides) {
    // A positive balance lowers the left side, a negative one the right, and the other side keeps
    // the full level. Level 0.8 with balance 0.5 gives 0.8 * (1 - 0.5) = 0.4 on the left and 0.8
    // on the right.
    struct Case {
        float level, balance;
        float left, right;
    };
    for (Case c :
         {Case{0.8f, 0.5f, 0.4f, 0.8f}, Case{0.8f, -0.5f, 0.8f, 0.4f}, Case{0.6f, 0.0f, 0.6f, 0.6f},
          Case{0.6f, 1.0f, 0.0f, 0.6f}, Case{2.0f, 0.0f, 1.0f, 1.0f}}) { // each side clamped
        SCOPED_TRACE(c.balance);
        std::vector<float> v = earlierDefaults();
        v[cFeedback] = c.level;
        v[cFeedbackBalance] = c.balance;
        v[cCross] = c.level;
        // The cross feedback gets the opposite balance, so its expected sides are swapped below.
        // Reading the wrong pair of positions would therefore show.
        v[cCrossBalance] = -c.balance;
        ASSERT_TRUE(loadEarlier(v));
        EXPECT_FLOAT_EQ(rig->delayLeft.feedback.getValue(), c.left);
        EXPECT_FLOAT_EQ(rig->delayRight.feedback.getValue(), c.right);
        EXPECT_FLOAT_EQ(rig->delayLeft.crossFeedback.getValue(), c.right);
        EXPECT_FLOAT_EQ(rig->delayRight.crossFeedback.getValue(), c.left);
    }
}

TEST_F(DuskvalePresets, DelayTimesKeepTheEarlierScale) {
    for (float v : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(v);
        std::vector<float> file = earlierDefaults();
        file[cLeftDelayTime] = v;
        // The right side gets the mirrored value, so a mix-up of left and right fails at both ends
        // of the range.
        file[cRightDelayTime] = 1.0f - v;
        ASSERT_TRUE(loadEarlier(file));
        // The earlier scale in milliseconds: from 25 to 2500 along the pot meter curve. The
        // tolerance is relative because the times differ by a factor of 100.
        float left = 25.0f + 2475.0f * potMeterCurve(v);
        float right = 25.0f + 2475.0f * potMeterCurve(1.0f - v);
        EXPECT_NEAR(rig->delayLeft.delayTime.transform.getDisplayValue(), left, left * 1e-5f);
        EXPECT_NEAR(rig->delayRight.delayTime.transform.getDisplayValue(), right, right * 1e-5f);
    }
    // These use the state left by the last round, v = 1. The literal ends hold without relying on
    // potMeterCurve().
    EXPECT_NEAR(rig->delayLeft.delayTime.transform.getDisplayValue(), 2500.0f, 0.03f);
    EXPECT_NEAR(rig->delayRight.delayTime.transform.getDisplayValue(), 25.0f, 1e-3f);
}

// Values are source or target index + 1, 0 for none. An earlier target 21 + k was the level of
// slot k + 1; the earlier format had 21 slots.
TEST_F(DuskvalePresets, SourcesAndTargetsInTodaysNumbering) {
    struct Case {
        float source, target;
        float newSource, newTarget;
    };
    // One load covers all cases, case i in slot i + 1, and the 16 cases fit into the 21 slots.
    // Target values 5 and 7 are left out, since they create copies in free slots and have their
    // own test.
    const Case cases[] = {
        {1, 1, 1, 1},   // LFO 1 on Delay Time Left
        {2, 3, 2, 6},   // LFO 2 on Delay Time Right
        {3, 2, 4, 2},   // Pitch Bend on Delay Offset Left
        {4, 4, 5, 7},   // Mod Wheel on Delay Offset Right
        {6, 6, 1, 0},   // an unknown source is LFO 1; earlier target 5 has no successor
        {1, 8, 1, 0},   // nor has earlier target 7
        {1, 9, 1, 11},  // Filter 1 Freq
        {1, 16, 1, 18}, // LFO 2 Freq
        {1, 17, 1, 23}, // Input Level
        {1, 21, 1, 27}, // Wet Pan
        {1, 22, 1, 28}, // the level of slot 1
        {1, 23, 1, 29}, // the level of slot 2
        {1, 42, 1, 48}, // the level of slot 21
        {1, 43, 1, 0},  // beyond the earlier slots: none
        {1, 60, 1, 0},  // beyond every target: none
        {0, 0, 0, 0},
    };
    std::vector<float> v = earlierDefaults();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        v[slotValue(i + 1, cSource)] = cases[i].source;
        v[slotValue(i + 1, cTarget)] = cases[i].target;
    }
    ASSERT_TRUE(loadEarlier(v));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(slot(i + 1).source.getValue(), cases[i].newSource) << "slot " << i + 1;
        EXPECT_EQ(slot(i + 1).target.getValue(), cases[i].newTarget) << "slot " << i + 1;
    }
    // The functions take plain indices, without the + 1 of the stored values. An unknown target
    // becomes -1, stored as 0 for none, while an unknown source becomes 0, stored as 1 for LFO 1.
    EXPECT_EQ(convertBeta1TargetIndex(-1), -1);
    EXPECT_EQ(convertBeta1TargetIndex(1000000), -1);
    EXPECT_EQ(convertBeta1SourceIndex(-7), 0);
}

// One earlier feedback value served both sides, whereas today each side has its own target. A slot
// aimed at it keeps the left side, and a free slot takes over the right with the same source,
// level and switches.
TEST_F(DuskvalePresets, ASlotOnTheLeftFeedbackGetsACopyForTheRight) {
    std::vector<float> v = earlierDefaults();
    auto aim = [&v](int n, float source, float level, float bypassed, float inverted,
                    float target) {
        v[slotValue(n, cSource)] = source;
        v[slotValue(n, cLevel)] = level;
        v[slotValue(n, cBypassed)] = bypassed;
        v[slotValue(n, cInverted)] = inverted;
        v[slotValue(n, cTarget)] = target;
    };
    // Filter 1 Freq needs no copy; the slot is there so that the first copy cannot land in slot 1.
    aim(1, 1, 0.3f, 0, 0, 9); // in use
    aim(3, 2, 0.7f, 1, 1, 5); // earlier target 4: Feedback Left
    aim(5, 4, 0.2f, 0, 1, 7); // earlier target 6: Cross Feedback Left
    ASSERT_TRUE(loadEarlier(v));
    EXPECT_EQ(slotValues(3), (std::vector<float>{2, 0.7f, 1, 1, 3}));
    // Slot 2 is the first free one and takes the copy of slot 3. The next copy finds slots 1 to 3
    // taken and goes to slot 4. The source 4 of slot 5 is 5 in today's numbering.
    EXPECT_EQ(slotValues(2), (std::vector<float>{2, 0.7f, 1, 1, 8})); // Feedback Right
    EXPECT_EQ(slotValues(5), (std::vector<float>{5, 0.2f, 0, 1, 4}));
    EXPECT_EQ(slotValues(4), (std::vector<float>{5, 0.2f, 0, 1, 9})); // Cross Feedback Right
    // Slot 6 still has no source, so the slot aimed at Filter 1 Freq was not copied.
    EXPECT_EQ(slotValues(6)[0], 0.0f);
}

TEST_F(DuskvalePresets, WithEverySlotInUseOnlyThreeCopiesFit) {
    std::vector<float> v = earlierDefaults();
    for (int n = 1; n <= 21; ++n) {
        v[slotValue(n, cSource)] = 1;
        // The level marks where a copy came from: slot 22 must show 0.1 from slot 1 and slot 24
        // must show 0.3 from slot 3.
        v[slotValue(n, cLevel)] = 0.1f * float(n % 10);
        v[slotValue(n, cTarget)] = n <= 4 ? 5 : 9;
    }
    // The file fills 21 slots, which leaves 22 to 24 free for the copies that slots 1 to 4 ask
    // for.
    ASSERT_TRUE(loadEarlier(v));
    for (int n = 22; n <= 24; ++n)
        EXPECT_EQ(slotValues(n), (std::vector<float>{1, 0.1f * float(n - 21), 0, 0, 8})) << n;
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(slot(n).target.getValue(), 3.0f) << n; // the fourth copy is dropped
}

TEST_F(DuskvalePresets, WhatTheEarlierFormatLackedTakesDefaultsOrKeepsItsValue) {
    DuskvalePlugin& p = *rig;
    // Parameters the earlier format did not have and that a load must reset, so that an old preset
    // sounds the same whatever was set before it.
    std::vector<AbstractPluginParameter*> defaulted = {
        &p.delayLeft.panning,           &p.delayRight.panning,      &p.feedbackLink,
        &p.lfo1Parameters.polarity,     &p.lfo2Parameters.polarity, &p.egParameters.threshold,
        &p.egParameters.midiTriggering, &p.egParameters.attack,     &p.egParameters.decay,
        &p.egParameters.sustain,        &p.egParameters.release};
    // The earlier format ended at slot 21. With no feedback target in this file, no copy lands in
    // these three either.
    for (int n = 22; n <= 24; ++n)
        for (AbstractPluginParameter* q : std::vector<AbstractPluginParameter*>{
                 &slot(n).source, &slot(n).level, &slot(n).bypassed, &slot(n).inverted,
                 &slot(n).target})
            defaulted.push_back(q);
    // Also absent from the earlier format, but a load leaves these as they are.
    std::vector<AbstractPluginParameter*> kept = {&p.feedbackLeftInvert, &p.feedbackRightInvert,
                                                  &p.autoMuteSelfOsc, &p.dryEnabled};
    // Moves each value off its default, or the check after the load would prove nothing. A default
    // at the maximum goes to the minimum: the right panning from 1 to -1, the left from -1 to 1.
    for (AbstractPluginParameter* q : defaulted)
        q->setValue(q->getDefault() == q->getMax() ? q->getMin() : q->getMax(), 0);
    for (AbstractPluginParameter* q : kept)
        q->setValue(q->getDefault() == q->getMax() ? q->getMin() : q->getMax(), 0);
    // Read back after the change, so the comparison is with the moved values and not with the
    // defaults.
    std::vector<float> keptBefore;
    for (AbstractPluginParameter* q : kept)
        keptBefore.push_back(q->getValue());
    std::vector<float> v = earlierDefaults();
    v[cReceiveMidi] = 1.0f; // stored presets keep their index
    ASSERT_TRUE(loadEarlier(v));
    for (AbstractPluginParameter* q : defaulted)
        EXPECT_EQ(q->getValue(), q->getDefault()) << q->getName();
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]->getValue(), keptBefore[i]) << kept[i]->getName();
    // The stored 1 arrives as 1, with no inversion on the way.
    EXPECT_EQ(p.receiveMidi.getValue(), 1.0f);
}

TEST_F(DuskvalePresets, AShortEarlierFileLeavesTheRestAtTheirDefaults) {
    // Both values are moved off their defaults first, so that the load has something to reset.
    rig.set(rig->inputLevel, 12.0f);
    rig.set(rig->delayLeft.feedback, 0.9f);
    std::vector<float> v = earlierDefaults();
    v[cLeftDelayTime] = 1.0f;
    // Positions 0 to 8 remain. The header's count becomes 9 as well, so the file is short but
    // consistent, unlike the cut files in the next test, which hold fewer values than they claim.
    v.resize(9); // up to Filter Routing
    ASSERT_TRUE(loadEarlier(v));
    EXPECT_NEAR(rig->delayLeft.delayTime.transform.getDisplayValue(), 2500.0f, 0.03f);
    EXPECT_EQ(rig->inputLevel.getValue(), rig->inputLevel.getDefault());
    EXPECT_EQ(rig->delayLeft.feedback.getValue(), 0.0f); // the missing level counts as 0
}

// A file is checked whole before anything changes: nothing of a broken file is applied, whether
// it is cut short in the current format or in the earlier one.
TEST_F(DuskvalePresets, ABrokenFileChangesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> current(180, 0.5f);
    std::vector<float> earlier = earlierDefaults();
    earlier[cFeedback] = 0.7f;
    struct Case {
        const char* what;
        std::string tag;
        int version;
        int count;
        std::vector<float> values;
    };
    // Every file has one flaw, and where there are values before it they are valid. A loader that
    // applied values while reading would be caught.
    const Case cases[] = {
        {"current, cut short", "QDsk", 2, 180,
         std::vector<float>(current.begin(), current.begin() + 100)},
        {"current, a value not a number", "QDsk", 2, 2, {0.5f, nan}},
        {"earlier, cut short", "QDel", 1, 150,
         std::vector<float>(earlier.begin(), earlier.end() - 1)},
        {"earlier, a value not a number", "QDel", 1, 150,
         [&] {
             std::vector<float> v = earlier;
             // Position 100 is the source of slot 12, well behind the delay and filter values that
             // a careless load would already have applied.
             v[100] = nan;
             return v;
         }()},
        {"earlier tag, current version", "QDel", 2, 150, earlier},
        {"a later version", "QDsk", 3, 180, current},
        {"another plug-in", "QXyz", 2, 180, current},
        {"a component preset", "QDsk", 1, 14, std::vector<float>(14, 0.5f)},
    };
    // Differs from the default and from the 0.5 and 0.7 in the files, so a partial load would show
    // in the snapshot.
    rig.set(rig->delayLeft.feedback, 0.25f);
    // Some audio is processed so that the change has gone through the engine before the snapshot
    // is taken.
    rig.silence(256);
    const std::vector<float> before = values(*rig);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(filePath("Broken.qmp"), c.tag, c.version, c.count, c.values);
        Preset preset(filePath("Broken.qmp"));
        EXPECT_FALSE(rig->loadPreset(&preset));
        EXPECT_EQ(values(*rig), before);
    }
    // A path that no test step has written: a file that cannot be opened must also fail without
    // changes.
    Preset missing(filePath("Missing.qmp"));
    EXPECT_FALSE(rig->loadPreset(&missing));
    EXPECT_EQ(values(*rig), before);
}

// "Dry Enabled" is not saved or loaded with presets.
TEST_F(DuskvalePresets, DryEnabledKeepsItsValueAcrossLoads) {
    // Both values are tried, since a load that forced a fixed value could pass with one of them.
    for (float saved : {0.0f, 1.0f}) {
        SCOPED_TRACE(saved);
        rig.set(rig->dryEnabled, saved);
        rig.set(rig->wetLevel, 0.25f);
        Preset preset(filePath("Dry.qmp"));
        ASSERT_TRUE(rig->getParameters().savePreset(&preset, 2));
        // Flipped after saving, so that restoring the saved value would be noticed.
        rig.set(rig->dryEnabled, 1.0f - saved);
        rig.set(rig->wetLevel, 0.75f);
        ASSERT_TRUE(rig->loadPreset(&preset));
        // The wet level proves that the load took effect; without it, an unchanged Dry Enabled
        // would mean little.
        EXPECT_EQ(rig->wetLevel.getValue(), 0.25f);
        EXPECT_EQ(rig->dryEnabled.getValue(), 1.0f - saved);
        // The same must hold for the earlier format, which has no place for this parameter.
        ASSERT_TRUE(loadEarlier(earlierDefaults()));
        EXPECT_EQ(rig->dryEnabled.getValue(), 1.0f - saved);
    }
}

// Component presets of every section have the same tag and version: the count tells them apart,
// except for the LFO and EG sections, which both hold six values.
TEST_F(DuskvalePresets, AComponentPresetOfAnotherSectionIsRefused) {
    auto collection = [&](int c) { return rig->getCollection(c); };
    rig.set(rig->delayLeft.feedback, 0.6f);
    Preset delays(filePath("Echo.delays"));
    ASSERT_TRUE(collection(DuskvalePlugin::cCollectionDelays)->savePreset(&delays, 1));
    const std::vector<float> before = values(*rig);
    // The delays hold 14 values, these sections 15, 6, 6 and 120, so the count alone refuses each
    // load. The snapshot shows that a refused load writes nothing.
    for (int c : {DuskvalePlugin::cCollectionFilters, DuskvalePlugin::cCollectionLFO1,
                  DuskvalePlugin::cCollectionEG, DuskvalePlugin::cCollectionSlots}) {
        EXPECT_FALSE(collection(c)->loadPreset(&delays, 1)) << c;
        EXPECT_EQ(values(*rig), before) << c;
    }
    // One LFO's preset loads into the other.
    rig.set(rig->lfo1Parameters.waveForm, 2.0f);
    // Waveform and balance are both set to something other than their defaults (0 and 0.5), so a
    // match in LFO 2 can come from the preset alone.
    rig.set(rig->lfo1Parameters.balance, 0.2f);
    Preset lfo(filePath("Wobble.lfo"));
    ASSERT_TRUE(collection(DuskvalePlugin::cCollectionLFO1)->savePreset(&lfo, 1));
    ASSERT_TRUE(collection(DuskvalePlugin::cCollectionLFO2)->loadPreset(&lfo, 1));
    EXPECT_EQ(rig->lfo2Parameters.waveForm.getValue(), 2.0f);
    EXPECT_EQ(rig->lfo2Parameters.balance.getValue(), 0.2f);
    // Tag, version and count all match, so the load succeeds. A change that tells the two sections
    // apart has to update this line.
    EXPECT_TRUE(collection(DuskvalePlugin::cCollectionEG)->loadPreset(&lfo, 1)); // cannot tell
}
