/*
 * Checks the path from host parameters to the modulation matrix: a parameter or the controller is
 * written first, and the matrix takes the value over when the plugin renders or updates its
 * parameters. The tests therefore read parameters straight after an edit but render before they
 * look at a slot or target. Source and target parameters hold the matrix index plus one, so 0
 * means unconnected and reaches the matrix as -1. Further tests cover the preset layout of the
 * slots, the argument checks of the parameter set, and plugins whose matrix is absent or of
 * another size.
 */
#include "dsp/Curves.h"
#include "plugin/modmatrix/ModulationTargetParameter.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"
#include "plugin/support/modmatrix_support.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace modmatrix_test;

namespace {

// An engine that only registers parameters: enough for the parameter sets' own checks.
class BarePlugin : public ModulationMatrixPlugin {
public:
    BarePlugin() : ModulationMatrixPlugin(2) {}
    std::string getIdentifier() const override { return "TBAR"; }
    ModulationMatrix* getModulationMatrix() override { return matrix.get(); }
    // Null until a test assigns it, so parameters can exist before the matrix they drive.
    std::unique_ptr<ModulationMatrix> matrix;
};

// Indexed by a parameter's offset inside its slot, so this order must match the registration
// order. Section presets use another one.
const char* const cParts[] = {"Source", "Level", "Bypassed", "Inverted", "Target"};

// The host index is slot * 5 + part, both counted from 0, while names count slots from 1: slot 2,
// part 4 is index 14 and must be called "Slot 3 Target".
TEST(ModMatrixPlugin, EverySlotIsFiveHostParametersInRegistrationOrder) {
    MatrixPlugin plugin;
    ASSERT_EQ(cSlots * 5, plugin.getNumParameters());
    for (int slot = 0; slot < cSlots; ++slot)
        for (int part = 0; part < 5; ++part)
            EXPECT_EQ("Slot " + std::to_string(slot + 1) + " " + cParts[part],
                      plugin.getParameter(slot * 5 + part)->getName());
    const ModulationSlotParameterSet* last = plugin.parameters.at(cSlots - 1);
    // Target is registered last within its slot, so the last slot's target has the highest index
    // of all.
    EXPECT_EQ(cSlots * 5 - 1, last->target.getIndex());
    EXPECT_EQ(levelTargetOf(cSlots - 1), last->level.getTargetIndex());
}

// The extra value 0 is why the maximum equals the number of sources or targets and not that number
// minus one.
TEST(ModMatrixPlugin, SourceAndTargetStoreTheIndexPlusOne) {
    MatrixPlugin plugin;
    ModulationSlotParameterSet* slot = plugin.parameters.at(0);
    EXPECT_EQ(0.0f, slot->source.getValue());
    EXPECT_EQ("< Source >", slot->source.getValueAsString());
    EXPECT_EQ("< Target >", slot->target.getValueAsString());
    EXPECT_EQ(float(cSources), slot->source.getMax());
    EXPECT_EQ(float(cTargets), slot->target.getMax());
    EXPECT_EQ("Keyboard Track", slot->source.convertValueToString(8));
    EXPECT_EQ("Slot 24 Level", slot->target.convertValueToString(51));
    // With eight sources, 8 is the last stored value. Text conversion throws beyond it, whereas
    // assigning a value that is too large clamps.
    EXPECT_THROW(slot->source.convertValueToString(9), std::out_of_range);
    EXPECT_EQ("Normal", slot->bypassed.getValueAsString());
    EXPECT_EQ("Bypassed", slot->bypassed.convertValueToString(1));
    EXPECT_EQ("Inverted", slot->inverted.convertValueToString(1));
    EXPECT_EQ(1.0f, slot->source.convertNaturalToNormalized(8));

    // Assignment takes the stored form: 3 means source index 2.
    slot->source = 3;
    slot->target = cDryLevel + 1;
    EXPECT_EQ("EG", slot->source.getValueAsString());
    plugin.render(16);
    EXPECT_EQ(cEg, plugin.matrix->getSlot(0)->getSourceIndex());
    EXPECT_EQ(cDryLevel, plugin.matrix->getSlot(0)->getTargetIndex());
    slot->source = 0;
    plugin.render(16);
    EXPECT_EQ(-1, plugin.matrix->getSlot(0)->getSourceIndex());
    slot->source = 1000; // clamped by the parameter: the last source
    plugin.render(16);
    EXPECT_EQ(cSources - 1, plugin.matrix->getSlot(0)->getSourceIndex());
}

// The controller takes matrix indices and does the plus-one shift itself, so source 4 is stored as
// 5.
TEST(ModMatrixPlugin, ControllerWritesParametersAtOnce) {
    MatrixPlugin plugin;
    ModMatrixParamController* controller = plugin.getModMatrixController();
    EXPECT_EQ(controller, plugin.getModMatrixController());
    controller->setSlotTarget(5, 7);
    // Overwrites the 7 just set: -1 is stored as -1 + 1 = 0, the unconnected value.
    controller->setSlotTarget(5, -1);
    EXPECT_EQ("Slot 6 Target", plugin.parameters.at(5)->target.getName());
    EXPECT_EQ(0.0f, plugin.parameters.at(5)->target.getValue());
    controller->setSlotSource(2, 4);
    // The getter reads the parameter, not the matrix: it already gives 4 while the matrix slot
    // still says -1.
    EXPECT_EQ(4, controller->getSlotSource(2));
    EXPECT_EQ(5.0f, plugin.parameters.at(2)->source.getValue());
    EXPECT_EQ(-1, plugin.matrix->getSlot(2)->getSourceIndex()) << "not before the audio thread";
    controller->setSlotBypassed(2, true);
    controller->setSlotInverted(2, true);
    EXPECT_TRUE(plugin.parameters.at(2)->bypassed.getTValue());
    EXPECT_TRUE(plugin.parameters.at(2)->inverted.getTValue());
    plugin.render(16);
    EXPECT_EQ(4, plugin.matrix->getSlot(2)->getSourceIndex());
    EXPECT_TRUE(plugin.matrix->getSlot(2)->isBypassed());
    EXPECT_TRUE(plugin.matrix->getSlot(2)->isInverted());
    EXPECT_THROW(controller->getSlotSource(cSlots), std::out_of_range);
}

// The parameter keeps the linear knob position. The matrix value and the displayed text are both
// curved, while the controller returns the position.
TEST(ModMatrixPlugin, LevelKnobGoesThroughThePotMeterCurve) {
    MatrixPlugin plugin;
    ModulationTargetParameter& level = plugin.parameters.at(0)->level;
    level = 0.5f;
    plugin.render(16);
    const ModulationMatrix::Target* target = plugin.matrix->getTarget(levelTargetOf(0));
    EXPECT_EQ(potMeterCurve(0.5f), target->getRawStaticValue());
    // Guards the check above: if the curve left 0.5 unchanged, a missing conversion would go
    // unnoticed.
    EXPECT_NE(0.5f, target->getRawStaticValue());
    EXPECT_EQ(floatToStr(potMeterCurve(0.5f), "%.3f"), level.getValueAsString());
    EXPECT_EQ(0.5f, plugin.getModMatrixController()->getSlotLevel(0));
}

TEST(ModMatrixPlugin, TargetParameterSetsTheStaticValue) {
    MatrixPlugin plugin;
    ModulationTargetParameter delay(&plugin, "Delay Left Delay Time", cDelayTimeLeft);
    // The range maps the normalized value linearly: 0.5 gives 10 + 0.5 * (5000 - 10) = 2505.
    delay.transform.setRange(10, 5000);
    delay.transform.setDisplayUnit("ms");
    delay = 0.5f;
    plugin.render(16);
    EXPECT_FLOAT_EQ(2505.0f, plugin.matrix->getTarget(cDelayTimeLeft)->getRawStaticValue());
    EXPECT_EQ("2505.000 ms", delay.getValueAsString());
    // It glides rather than jumps.
    EXPECT_GT(plugin.matrix->getTarget(cDelayTimeLeft)->getStaticValue().getRampLength(), 0);
}

TEST(ModMatrixPlugin, SectionPresetOrderDiffersFromTheParameterOrder) {
    MatrixPlugin plugin;
    ParameterCollection collection(&plugin);
    plugin.parameters.addToCollection(&collection);
    // Asserted first because the loop below indexes the collection up to this count.
    ASSERT_EQ(cSlots * 5, collection.getNumParameters());
    const char* const order[] = {"Source", "Target", "Inverted", "Bypassed", "Level"};
    for (int slot = 0; slot < cSlots; ++slot)
        for (int part = 0; part < 5; ++part)
            EXPECT_EQ("Slot " + std::to_string(slot + 1) + " " + order[part],
                      collection.getParameter(slot * 5 + part)->getName());
}

// Slots are set up through the controller, saved, checked in the raw file bytes, cleared and
// loaded again, so a fault that saving and loading share still shows up in the bytes.
TEST(ModMatrixPlugin, SectionPresetStoresFiveValuesPerSlotAndLoadsBack) {
    MatrixPlugin plugin;
    ModMatrixParamController* controller = plugin.getModMatrixController();
    controller->makeConnection(0, cLfo2, cDryLevel);
    controller->setSlotInverted(0, true);
    controller->setSlotLevel(0, 0.25f);
    // Slot 1 modulates the level of slot 0, so the file also holds a target index from the range
    // of slot levels.
    controller->makeConnection(1, cModWheel, levelTargetOf(0));
    controller->setSlotBypassed(1, true);
    ParameterCollection collection(&plugin);
    plugin.parameters.addToCollection(&collection);
    Preset preset(plugin.home.path("Slots.qmc"));
    ASSERT_TRUE(collection.savePreset(&preset, 1));

    // The values close the file: per slot source + 1, target + 1, inverted, bypassed, level.
    const std::vector<uint8_t> bytes = readFileBytes(preset.getPath());
    const size_t count = size_t(cSlots) * 5;
    // Without this guard the subtraction below could wrap around on a short file.
    ASSERT_GE(bytes.size(), count * 4);
    std::vector<float> values(count);
    // Counting back from the end keeps the test independent of the length of whatever precedes the
    // values.
    std::memcpy(values.data(), bytes.data() + bytes.size() - count * 4, count * 4);
    // The level is stored as the knob position 0.25, not as the curved value that the matrix
    // receives.
    EXPECT_EQ((std::vector<float>{2, cDryLevel + 1, 1, 0, 0.25f}),
              std::vector<float>(values.begin(), values.begin() + 5));
    // The level of slot 1 was never set, so 0.5 is the parameter's default.
    EXPECT_EQ((std::vector<float>{5, float(levelTargetOf(0) + 1), 0, 1, 0.5f}),
              std::vector<float>(values.begin() + 5, values.begin() + 10));

    // Clearing and rendering empties both the parameters and the matrix, so the values found after
    // loading can only come from the file.
    controller->clearSlot(0);
    controller->clearSlot(1);
    plugin.render(16);
    ASSERT_TRUE(collection.loadPreset(&preset, 1));
    EXPECT_EQ(cLfo2, controller->getSlotSource(0));
    EXPECT_EQ(cDryLevel, controller->getSlotTarget(0));
    EXPECT_TRUE(controller->getSlotInverted(0));
    EXPECT_EQ(0.25f, controller->getSlotLevel(0));
    EXPECT_EQ(levelTargetOf(0), controller->getSlotTarget(1));
    EXPECT_TRUE(controller->getSlotBypassed(1));
    // Loading changes the parameters; the matrix follows with this render.
    plugin.render(16);
    EXPECT_EQ(levelTargetOf(0), plugin.matrix->getSlot(1)->getTargetIndex());
    EXPECT_TRUE(plugin.matrix->getSlot(0)->isInverted());
    EXPECT_EQ(potMeterCurve(0.25f),
              plugin.matrix->getTarget(levelTargetOf(0))->getRawStaticValue());
}

TEST(ModMatrixPlugin, ParameterSetRejectsListsTheMatrixCannotHold) {
    struct Case {
        const char* name;
        int sources;
        std::string sourceNames;
        int targets;
        std::string targetNames;
        int slots, firstLevel;
    };
    // The third case uses 23 slots so that the levels still fit (27 + 23 = 50) and the surplus
    // name is what gets rejected. In the fourth, 27 + 25 = 52 runs past 51 targets.
    const Case cases[] = {
        {"empty source list", 8, "", 51, targetNames(), 24, 27},
        {"more source names than sources", 7, sourceNames(), 51, targetNames(), 24, 27},
        {"more target names than targets", 8, sourceNames(), 50, targetNames(), 23, 27},
        {"level targets past the targets", 8, sourceNames(), 51, targetNames(), 25, 27},
        {"negative first level target", 8, sourceNames(), 51, targetNames(), 24, -1},
    };
    for (const Case& c : cases) {
        // A fresh plugin per case, so that the count of 0 below shows the constructor checks its
        // arguments before it registers anything.
        BarePlugin plugin;
        EXPECT_THROW(ModulationMatrixParameterSet(&plugin, c.sources, c.sourceNames, c.targets,
                                                  c.targetNames, c.slots, c.firstLevel),
                     std::invalid_argument)
            << c.name;
        EXPECT_EQ(0, plugin.getNumParameters()) << c.name << ": nothing registered";
        EXPECT_EQ(nullptr, plugin.getModMatrixParams()) << c.name;
    }

    BarePlugin plugin; // an empty target text still names "< Target >" and one empty name
    // The levels take targets 1 and 2, which just fit into 3. The parameter's maximum follows the
    // number of names, here one, and not the number of targets.
    ModulationMatrixParameterSet set(&plugin, 2, "A,B", 3, "", 2, 1);
    EXPECT_EQ(&set, plugin.getModMatrixParams());
    EXPECT_EQ(1.0f, set.at(0)->target.getMax());
    EXPECT_EQ("", set.at(1)->target.convertValueToString(1));
    EXPECT_EQ(2.0f, set.at(1)->source.getMax());
    EXPECT_THROW(set.at(2), std::out_of_range);
    EXPECT_THROW(set.at(-1), std::out_of_range);
}

TEST(ModMatrixPlugin, ControllerNeedsTheSetAndAMatchingMatrix) {
    BarePlugin plugin;
    EXPECT_THROW(plugin.getModMatrixController(), std::logic_error);
    // Constructing the set also makes it known to the plugin, so the next failure is due to the
    // matrix alone.
    ModulationMatrixParameterSet set(&plugin, 2, "A,B", 4, "W,X,Y,Z", 2, 2);
    EXPECT_THROW(plugin.getModMatrixController(), std::logic_error) << "no matrix yet";
    wave::Environment environment(64);
    plugin.matrix = std::make_unique<ModulationMatrix>(&environment, 2, 4, 1, 3);
    EXPECT_THROW(plugin.getModMatrixController(), std::invalid_argument) << "3 slots against 2";
    // A refused matrix leaves nothing behind: the same getter succeeds once the slot counts agree.
    plugin.matrix = std::make_unique<ModulationMatrix>(&environment, 2, 4, 1, 2);
    EXPECT_NE(nullptr, plugin.getModMatrixController());
    // The environment is declared after the plugin and so destroyed before it. The matrix must go
    // first, or it would outlive the environment it was built on.
    plugin.matrix.reset();
}

TEST(ModMatrixPlugin, UpdatesBeforeTheMatrixExistsAreIgnored) {
    BarePlugin plugin;
    ModulationMatrixParameterSet set(&plugin, 2, "A,B", 4, "W,X,Y,Z", 2, 2);
    set.at(0)->source = 2;
    set.at(0)->level = 0.7f;
    plugin.updateParameters(); // no matrix: nothing to reach, nothing breaks
    wave::Environment environment(64);
    plugin.matrix = std::make_unique<ModulationMatrix>(&environment, 1, 4, 1, 1);
    // The set starts its levels at target 2, so slot 0 of the matrix has to use the same one.
    plugin.matrix->getSlot(0)->setLevelTargetIndex(2);
    plugin.updateParameters(); // slot 1 is beyond this matrix; source 2 -> index 1 is beyond it
    EXPECT_EQ(-1, plugin.matrix->getSlot(0)->getSourceIndex());
    // The level was written before the matrix existed and still arrives, so the earlier update
    // without a matrix did not use the change up.
    EXPECT_FLOAT_EQ(potMeterCurve(0.7f), plugin.matrix->getTarget(2)->getRawStaticValue());
    plugin.matrix.reset();
}

} // namespace
