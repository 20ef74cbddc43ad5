/*
 * Checks the matrix model itself, without a plugin: when a slot is valid, how its modulation range
 * is derived, and how a target's static value turns into a signal. Edits go through the internal
 * controller and act at once, one setter at a time. Validity is stored in the slot when an edit
 * evaluates it, so it depends on the order of edits, whereas the controller's isSlotValid applies
 * the rule to the current state. A slot's level is itself a target, which lets slots modulate one
 * another; loops and chained ranges both arise from that.
 */
#include "plugin/modmatrix/ModulationMatrix.h"
#include "plugin/modmatrix/ModulationMatrixController.h"
#include "plugin/support/modmatrix_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace modmatrix_test;

namespace {

// The product's matrix with a constant signal on every source.
class ModMatrixModelTest : public ::testing::Test {
protected:
    // The controller belongs to the matrix and is fetched in the initializer list, so the
    // controller member must stay declared after the matrix.
    ModMatrixModelTest()
        : environment(256), matrix(&environment, cSources, cTargets, cClasses, cSlots),
          controller(matrix.getInternalController()) {
        configureProductMatrix(matrix);
        signals = connectSignals(matrix, 1.0f);
    }

    // The source goes first, so the slot is half-set in between and its validity is settled by the
    // target.
    void connect(int slot, int source, int target) {
        controller->setSlotSource(slot, source);
        controller->setSlotTarget(slot, target);
    }

    // The next block of a target's static value.
    const float* staticBlock(int target, int n, bool& constant) {
        // The constant flag is read after the pull, so that it describes the block returned. The
        // result points into that block and is not a copy.
        wave::Producer* source = matrix.getTarget(target)->getStaticValueSource();
        const wave::Block* block = pullSlice(environment, source, n);
        constant = source->isConstant();
        return block->getData();
    }

    wave::Environment environment;
    ModulationMatrix matrix;
    ModulationMatrix::InternalController* controller;
    std::vector<std::unique_ptr<TestSignal>> signals;
};

TEST(ModMatrixModel, NewMatrixHasEmptySlotsAndDefaultTargets) {
    wave::Environment environment(64);
    // A small matrix that is left unconfigured, with 3 sources, 5 targets, 2 target classes and 4
    // slots, so what follows are the bare defaults.
    ModulationMatrix matrix(&environment, 3, 5, 2, 4);
    for (int i = 0; i < 4; ++i) {
        const ModulationMatrix::Slot* slot = matrix.getSlot(i);
        EXPECT_EQ(i, slot->getIndex());
        EXPECT_TRUE(slot->isEmpty());
        EXPECT_FALSE(slot->isValid());
        EXPECT_FALSE(slot->isGlobal());
        EXPECT_FALSE(slot->isBypassed());
        EXPECT_FALSE(slot->isInverted());
        EXPECT_EQ(-1, slot->getLevelTargetIndex());
    }
    for (int t = 0; t < 5; ++t) {
        const ModulationMatrix::Target* target = matrix.getTarget(t);
        EXPECT_TRUE(target->isGlobalOnly());
        EXPECT_EQ(nullptr, target->getClass());
        EXPECT_EQ(0.0f, target->getMinimum());
        EXPECT_EQ(1.0f, target->getMaximum());
        EXPECT_EQ(1.0f, target->getMultiplier());
        EXPECT_EQ(0.0f, target->getStaticValue().getMinimum());
        EXPECT_EQ(1.0f, target->getStaticValue().getMaximum());
    }
    // Starting at -1 shows that getLimits writes all three values.
    float min = -1, max = -1, range = -1;
    matrix.getTargetClass(0)->getLimits(min, max, range);
    EXPECT_EQ(0.0f, min);
    EXPECT_EQ(1.0f, max);
    EXPECT_EQ(0.0f, range);
    // No range was set for source class 3, so the fallback of 1 is returned even though the class
    // reports a range of 0.
    EXPECT_EQ(1.0f, matrix.getTargetClass(0)->getModulationRange(3));
    EXPECT_EQ(ModulationMatrix::TargetClass::cKindControl, matrix.getTargetClass(1)->getKind());
    EXPECT_FALSE(matrix.isSourceGlobal(0));
    EXPECT_TRUE(matrix.getActiveVoices().empty());
}

// One edit of a slot: source, then target, then the bypass switch.
struct Edit {
    // An index of -1 leaves the source or target unset. All three setters run for every edit, also
    // when a value stays the same.
    int slot, source, target;
    bool bypassed;
};

// The two answers differ when a later edit closes a loop through a slot that was already working:
// its flag stays true while the rule now says false.
struct Validity {
    int slot;
    bool inMatrix; // the flag the matrix's history left
    bool fresh;    // the rule evaluated now
};

struct ValidityCase {
    const char* name;
    int withoutLevelTarget; // a slot whose level target is taken away first, or -1
    std::vector<Edit> edits;
    std::vector<Validity> expected;
};

TEST_F(ModMatrixModelTest, ValidityTable) {
    const int L0 = levelTargetOf(0), L1 = levelTargetOf(1);
    // A slot needs a source, a target and a level target, must not be bypassed, and must not lead
    // back to itself. With LFO 1 on the rate of LFO 2 in slot 0, slot 1 closes the loop by putting
    // LFO 2 on the rate of LFO 1. Slot 1 is refused, and slot 0 keeps its flag but fails a fresh
    // check. Bypassing a partner, before or after, does not open the loop. The EG fails on its
    // attack and also on its sustain.
    const ValidityCase cases[] = {
        {"empty slot", -1, {}, {{0, false, false}}},
        {"source without target", -1, {{0, cLfo1, -1, false}}, {{0, false, false}}},
        {"target without source", -1, {{0, -1, cDryLevel, false}}, {{0, false, false}}},
        {"no level target", 0, {{0, cLfo1, cDryLevel, false}}, {{0, false, false}}},
        {"bypassed", -1, {{0, cLfo1, cDryLevel, true}}, {{0, false, false}}},
        {"working slot", -1, {{0, cLfo1, cDryLevel, false}}, {{0, true, true}}},
        {"aimed at its own level", -1, {{0, cModWheel, L0, false}}, {{0, false, false}}},
        {"LFO on its own rate", -1, {{0, cLfo1, cLfo1Freq, false}}, {{0, false, false}}},
        {"LFO on the other LFO's rate", -1, {{0, cLfo1, cLfo2Freq, false}}, {{0, true, true}}},
        {"EG on its attack", -1, {{0, cEg, cAttack, false}}, {{0, false, false}}},
        {"EG on its sustain", -1, {{0, cEg, cSustain, false}}, {{0, false, false}}},
        {"on another slot's level",
         -1,
         {{0, cLfo1, cDryLevel, false}, {1, cModWheel, L0, false}},
         {{0, true, true}, {1, true, true}}},
        {"each on the other's level",
         -1,
         {{0, cModWheel, L1, false}, {1, cModWheel, L0, false}},
         {{0, true, false}, {1, false, false}}},
        {"source dependency through the LFOs",
         -1,
         {{0, cLfo1, cLfo2Freq, false}, {1, cLfo2, cLfo1Freq, false}},
         {{0, true, false}, {1, false, false}}},
        {"bypassed partner still counts",
         -1,
         {{0, cLfo1, cLfo2Freq, true}, {1, cLfo2, cLfo1Freq, false}},
         {{0, false, false}, {1, false, false}}},
        {"partner bypassed afterwards",
         -1,
         {{0, cLfo1, cLfo2Freq, false}, {1, cLfo2, cLfo1Freq, false}, {0, cLfo1, cLfo2Freq, true}},
         {{0, false, false}, {1, false, false}}},
        {"source dependency through a level",
         -1,
         {{0, cLfo1, L1, false}, {1, cModWheel, cLfo1Freq, false}},
         {{0, true, false}, {1, false, false}}},
    };
    for (const ValidityCase& c : cases) {
        // Flags depend on the edits made so far, so each case starts with a matrix of its own and
        // leaves the fixture's alone.
        wave::Environment env(256);
        ModulationMatrix m(&env, cSources, cTargets, cClasses, cSlots);
        configureProductMatrix(m);
        auto inputs = connectSignals(m, 1.0f);
        // The level target is removed before the edits, so the slot is never evaluated with one.
        if (c.withoutLevelTarget >= 0)
            m.getSlot(c.withoutLevelTarget)->setLevelTargetIndex(-1);
        ModulationMatrix::InternalController* ic = m.getInternalController();
        for (const Edit& e : c.edits) {
            ic->setSlotSource(e.slot, e.source);
            ic->setSlotTarget(e.slot, e.target);
            // The bypass comes last, so a bypassed slot has been connected first and its
            // connection still counts for the slots edited after it.
            ic->setSlotBypassed(e.slot, e.bypassed);
        }
        for (const Validity& v : c.expected) {
            // isValid reads the stored flag, while isSlotValid evaluates the rule again from the
            // current connections.
            EXPECT_EQ(v.inMatrix, m.getSlot(v.slot)->isValid()) << c.name << ", slot " << v.slot;
            EXPECT_EQ(v.fresh, ic->isSlotValid(v.slot)) << c.name << ", slot " << v.slot;
        }
    }
}

TEST_F(ModMatrixModelTest, ClosureOfTheLastCheckIsKept) {
    connect(0, cLfo1, cLfo2Freq);
    connect(1, cLfo2, cDryLevel);
    // This call also records the targets that slot 1 depends on, and isTargetValid below answers
    // from that record. Checking another slot in between would change the answers.
    EXPECT_TRUE(controller->isSlotValid(1));
    // Slot 1's closure: its level, LFO 2's rate, slot 0's level and LFO 1's rate.
    for (int t : {levelTargetOf(1), int(cLfo2Freq), levelTargetOf(0), int(cLfo1Freq)})
        EXPECT_FALSE(controller->isTargetValid(t)) << t;
    // The dry level feeds neither LFO, so slot 1 may aim at it without closing a loop.
    EXPECT_TRUE(controller->isTargetValid(cDryLevel));
}

TEST_F(ModMatrixModelTest, LoopOpenedByASourceChangeRevivesTheOtherSlotWithItsRange) {
    connect(0, cLfo1, cLfo2Freq); // A
    connect(1, cLfo2, cLfo1Freq); // B closes the loop
    // At full level the static value equals the whole range, which makes the last check below easy
    // to read.
    controller->setSlotLevel(1, 1.0f);
    ASSERT_TRUE(matrix.getSlot(0)->isValid());
    ASSERT_FALSE(matrix.getSlot(1)->isValid());

    controller->setSlotBypassed(0, true);
    EXPECT_FALSE(matrix.getSlot(1)->isValid()) << "a bypassed partner still closes the loop";
    controller->setSlotBypassed(0, false);

    // Slot 1 is not touched by this edit, yet it has to be evaluated again, because slot 0 was
    // what kept it invalid.
    controller->setSlotSource(0, cModWheel); // no dependencies: the loop opens
    EXPECT_TRUE(matrix.getSlot(0)->isValid());
    EXPECT_TRUE(matrix.getSlot(1)->isValid());
    // B contributes at its own range at once: an LFO on class 8 moves it by 25 per unit.
    EXPECT_FLOAT_EQ(25.0f, matrix.getTarget(levelTargetOf(1))->getMultiplier());
    // The level of 1.0 times the range of 25 gives 25. Had only the flag been restored, the slot
    // would be valid but still scaled by an outdated range.
    EXPECT_FLOAT_EQ(25.0f, matrix.getTarget(levelTargetOf(1))->getStaticValue().getTarget());
}

TEST_F(ModMatrixModelTest, SettingTheCurrentSourceEvaluatesNothing) {
    connect(0, cLfo1, cLfo2Freq);
    connect(1, cLfo2, cLfo1Freq);
    ASSERT_TRUE(matrix.getSlot(0)->isValid()); // by history; afresh it would not be
    // Both links of the loop are in place now, so any new evaluation would turn slot 0 invalid. A
    // flag that stays true shows that setting the current value returns early.
    controller->setSlotSource(0, cLfo1);
    controller->setSlotTarget(0, cLfo2Freq);
    EXPECT_TRUE(matrix.getSlot(0)->isValid());
}

TEST_F(ModMatrixModelTest, InversionCascadesThroughTheSlotsOnItsLevel) {
    const int L0 = levelTargetOf(0), L1 = levelTargetOf(1), L2 = levelTargetOf(2);
    connect(0, cLfo1, cDelayTimeLeft); // class 1, LFO range 500
    controller->setSlotLevel(0, 0.5f);
    connect(1, cModWheel, L0); // class 0 default range 1, measured in slot 0's range
    connect(2, cVelocity, L1); // class 0 velocity range 2, measured in slot 1's range
    // Each range is the slot's own range times that of the slot it modulates: 500 for slot 0, 1 *
    // 500 for slot 1 and 2 * 500 for slot 2.
    EXPECT_FLOAT_EQ(500.0f, matrix.getTarget(L0)->getMultiplier());
    EXPECT_FLOAT_EQ(500.0f, matrix.getTarget(L1)->getMultiplier());
    EXPECT_FLOAT_EQ(1000.0f, matrix.getTarget(L2)->getMultiplier());
    EXPECT_EQ(0.0f, matrix.getTarget(L0)->getMinimum());
    EXPECT_EQ(500.0f, matrix.getTarget(L0)->getMaximum());

    // One switch changes the sign along the whole chain. The limits of slot 0 turn from 0..500
    // into -500..0, with the minimum still below the maximum.
    controller->setSlotInverted(0, true);
    const ModulationMatrix::Target* level = matrix.getTarget(L0);
    EXPECT_EQ(-500.0f, level->getMinimum());
    EXPECT_EQ(0.0f, level->getMaximum());
    EXPECT_EQ(-500.0f, level->getStaticValue().getMinimum());
    EXPECT_EQ(0.0f, level->getStaticValue().getMaximum());
    bool constant = false;
    const float* block = staticBlock(L0, 64, constant);
    EXPECT_TRUE(constant) << "the inverted level jumps, it does not glide";
    // The level of 0.5 times the inverted range of -500.
    EXPECT_FLOAT_EQ(-250.0f, block[0]);
    EXPECT_FLOAT_EQ(-500.0f, matrix.getTarget(L1)->getMultiplier());
    // Slot 2 is two steps away from the inverted slot: 2 * -500 = -1000.
    EXPECT_FLOAT_EQ(-1000.0f, matrix.getTarget(L2)->getMultiplier());
    EXPECT_EQ(-1000.0f, matrix.getTarget(L2)->getMinimum());

    // Two inversions cancel out: slot 1 gets -1 * -500 = 500, and slot 2 follows with 2 * 500 =
    // 1000.
    controller->setSlotInverted(1, true); // slot 1 turns upward again, slot 2 with it
    EXPECT_FLOAT_EQ(500.0f, matrix.getTarget(L1)->getMultiplier());
    EXPECT_FLOAT_EQ(1000.0f, matrix.getTarget(L2)->getMultiplier());
}

TEST_F(ModMatrixModelTest, FirstRangeOfASourceClassWins) {
    ModulationMatrix::TargetClass* c = matrix.getTargetClass(4);
    c->setModulationRange(2, 5);
    // The second value for the same source class is ignored, so the range stays 5. Source class 3
    // was never given one and falls back to 1.
    c->setModulationRange(2, 7);
    EXPECT_EQ(5.0f, c->getModulationRange(2));
    EXPECT_EQ(1.0f, c->getModulationRange(3));
}

TEST_F(ModMatrixModelTest, RangesWithoutSourceClassOrTargetClass) {
    matrix.setSourceClass(cModWheel, -1);
    // The default of 4990 is the width of the target's limits, 5000 - 10.
    connect(0, cModWheel, cDelayTimeLeft); // a class-less source takes the class default, 4990
    EXPECT_FLOAT_EQ(4990.0f, matrix.getTarget(levelTargetOf(0))->getMultiplier());
    connect(1, cPitchBend, cFeedbackLeft); // a target without class: its multiplier alone
    EXPECT_FLOAT_EQ(1.0f, matrix.getTarget(levelTargetOf(1))->getMultiplier());
    EXPECT_FLOAT_EQ(1.0f, matrix.getTarget(cFeedbackLeft)->getModulationRange(2));
}

TEST_F(ModMatrixModelTest, ClassLimitsAreCopiedAndRangesReadLive) {
    // Taking the class away does not bring the default limits back: the target keeps the 10 and
    // 5000 it copied earlier.
    matrix.setTargetClass(cDelayTimeLeft, -1);
    EXPECT_EQ(nullptr, matrix.getTarget(cDelayTimeLeft)->getClass());
    EXPECT_EQ(10.0f, matrix.getTarget(cDelayTimeLeft)->getMinimum());
    EXPECT_EQ(5000.0f, matrix.getTarget(cDelayTimeLeft)->getMaximum());

    ModulationMatrix::TargetClass* c = matrix.getTargetClass(1);
    c->setLimits(0, 100, 0);
    EXPECT_EQ(10.0f, matrix.getTarget(5)->getMinimum()) << "limits were copied at assignment";
    EXPECT_EQ(5000.0f, matrix.getTarget(5)->getMaximum());

    // The range is still 4990 although the limits of the class are now 0 to 100.
    connect(0, cModWheel, 5); // the default range, 4990
    EXPECT_FLOAT_EQ(4990.0f, matrix.getTarget(levelTargetOf(0))->getMultiplier());
    // Changing the class does not by itself update slots that are already connected, which is why
    // the multiplier below is unchanged at first.
    c->setModulationRange(3, 100);
    EXPECT_FLOAT_EQ(4990.0f, matrix.getTarget(levelTargetOf(0))->getMultiplier());
    controller->setSlotInverted(0, true); // the next level-range update reads the class again
    // The new range of 100 is picked up together with the sign of the inversion.
    EXPECT_FLOAT_EQ(-100.0f, matrix.getTarget(levelTargetOf(0))->getMultiplier());
}

TEST_F(ModMatrixModelTest, StaticValueGlidesOrJumps) {
    ModulationMatrix::Target* target = matrix.getTarget(cDryLevel);
    bool constant = false;
    staticBlock(cDryLevel, 64, constant); // a ramp needs the clock to have started
    target->setStaticValue(0.8f, ModulationMatrix::cInterpolationGlide);
    staticBlock(cDryLevel, 64, constant);
    // A glide spreads the change over the block, so the samples differ from one another.
    EXPECT_FALSE(constant);
    // The raw value is the destination and is stored at once, whatever the signal has reached.
    EXPECT_EQ(0.8f, target->getRawStaticValue());

    target->setStaticValue(0.3f, ModulationMatrix::cInterpolationJump);
    const float* block = staticBlock(cDryLevel, 64, constant);
    EXPECT_TRUE(constant);
    EXPECT_FLOAT_EQ(0.3f, block[0]);

    target->setStaticValue(2.0f, ModulationMatrix::cInterpolationJump);
    block = staticBlock(cDryLevel, 64, constant);
    EXPECT_EQ(1.0f, block[0]) << "clamped to the target's limits";

    ModulationMatrix::Target* level = matrix.getTarget(levelTargetOf(0));
    // A negative multiplier mirrors the raw value: 0.25 * -4 = -1.
    level->setMultiplier(-4.0f);
    level->setStaticValue(0.25f, ModulationMatrix::cInterpolationJump);
    block = staticBlock(levelTargetOf(0), 64, constant);
    EXPECT_FLOAT_EQ(-1.0f, block[0]) << "raw value x multiplier";
    // This setter takes the value after multiplication, so -3 comes out as it is, and the raw
    // value of 0.25 is left alone.
    level->setStaticParameterValue(-3.0f, ModulationMatrix::cInterpolationJump);
    block = staticBlock(levelTargetOf(0), 64, constant);
    EXPECT_FLOAT_EQ(-3.0f, block[0]);
    EXPECT_EQ(0.25f, level->getRawStaticValue());
}

TEST_F(ModMatrixModelTest, CopiesTakeValuesButNotTheirRole) {
    ModulationMatrix::Target& original = *matrix.getTarget(cDelayTimeLeft);
    original.setStaticValue(300.0f, ModulationMatrix::cInterpolationJump);
    // Connecting before the copy is made gives the target one assigned slot, which the copy is
    // then expected to repeat.
    connect(0, cLfo1, cDelayTimeLeft);
    // The copy takes the limits, the raw value and the slot assignments. The class and the
    // multiplier fall back to their defaults, and the static value gets a source of its own, so
    // the two signals are independent.
    ModulationMatrix::Target copy(original);
    EXPECT_EQ(nullptr, copy.getClass());
    EXPECT_TRUE(copy.isGlobalOnly());
    EXPECT_EQ(1.0f, copy.getMultiplier());
    EXPECT_EQ(10.0f, copy.getMinimum());
    EXPECT_EQ(300.0f, copy.getRawStaticValue());
    EXPECT_EQ(1, copy.getNumAssignedSlots());
    EXPECT_NE(original.getStaticValueSource(), copy.getStaticValueSource());

    ModulationMatrix::Target assigned(&environment);
    assigned.setMultiplier(2.0f);
    // Assignment differs from copy construction in that the class comes along. Target 1 has no
    // slots, hence the count of 0.
    assigned = *matrix.getTarget(1); // class 2: -0.5 .. 2
    EXPECT_EQ(matrix.getTargetClass(2), assigned.getClass());
    EXPECT_EQ(-0.5f, assigned.getMinimum());
    EXPECT_EQ(0, assigned.getNumAssignedSlots());

    // A copied source keeps its class and its assigned slot but loses its target dependencies, so
    // it would not take part in the search for loops.
    ModulationMatrix::Source source(*matrix.getSource(cLfo1));
    EXPECT_EQ(0, source.getClass());
    EXPECT_TRUE(source.getTargetDependencies().empty());
    EXPECT_EQ(1, source.getNumAssignedSlots());
}

TEST_F(ModMatrixModelTest, ConfigurationChecksItsIndices) {
    EXPECT_THROW(matrix.getSlot(0)->setLevelTargetIndex(cTargets), std::out_of_range);
    // For a level target -1 is a legal value meaning none, so the first index refused on the low
    // side is -2. The count itself is the first one refused on the high side.
    EXPECT_THROW(matrix.getSlot(0)->setLevelTargetIndex(-2), std::out_of_range);
    EXPECT_THROW(matrix.setGlobalSourceInput(cSources, nullptr), std::out_of_range);
    EXPECT_THROW(matrix.setSourceClass(-1, 0), std::out_of_range);
    EXPECT_THROW(matrix.setTargetClass(cTargets, 0), std::out_of_range);
    EXPECT_THROW(matrix.setTargetClass(0, cClasses), std::out_of_range);
    EXPECT_THROW(matrix.getGlobalTargetController(cTargets), std::out_of_range);
    // A negative count is a bad argument and not a bad index, hence the other exception type.
    EXPECT_THROW(ModulationMatrix(&environment, 1, -1, 1, 1), std::invalid_argument);
    // The two failed calls at the top left the slot's level target as it was.
    EXPECT_EQ(levelTargetOf(0), matrix.getSlot(0)->getLevelTargetIndex());
}

TEST_F(ModMatrixModelTest, IndicesOutsideTheMatrixMeanNone) {
    connect(0, cLfo1, cDryLevel);
    // Unlike the configuration calls, the slot setters do not throw. An index outside the matrix
    // is treated as -1, so the slot becomes empty.
    controller->setSlotSource(0, cSources);
    controller->setSlotTarget(0, 1000);
    EXPECT_TRUE(matrix.getSlot(0)->isEmpty());
    // The former source and target must drop the slot from their lists as well, or they would go
    // on counting a connection that is gone.
    EXPECT_EQ(0, matrix.getSource(cLfo1)->getNumAssignedSlots());
    EXPECT_EQ(0, matrix.getTarget(cDryLevel)->getNumAssignedSlots());
}

TEST_F(ModMatrixModelTest, SlotListsKeepTheOrderOfAssignment) {
    connect(3, cLfo1, cDryLevel);
    connect(1, cLfo1, cDryLevel);
    connect(2, cLfo2, cDryLevel);
    std::vector<int> slots;
    // The order 3, 1, 2 follows the calls above and not the slot numbers. Each query replaces the
    // content of the vector.
    controller->getTargetSlots(cDryLevel, slots);
    EXPECT_EQ((std::vector<int>{3, 1, 2}), slots);
    controller->getSourceSlots(cLfo1, slots);
    EXPECT_EQ((std::vector<int>{3, 1}), slots);
    // Leaving a target removes just this slot from its list; the remaining ones keep their
    // relative order.
    controller->setSlotTarget(3, cWetLevel);
    controller->getTargetSlots(cDryLevel, slots);
    EXPECT_EQ((std::vector<int>{1, 2}), slots);
    // Slots 1 and 2 still work, so the target counts as modulated after slot 3 has left.
    EXPECT_TRUE(matrix.getTarget(cDryLevel)->hasValidAssignedSlots());
}

} // namespace
