/*
 * Checks slot editing through the operations that the matrix controllers share: connecting,
 * clearing, moving, swapping, searching and listing. RecordingController shows which setters an
 * operation calls and in what order, while onBothControllers runs one scenario through the
 * plugin's parameter controller and through the matrix's internal controller. Parameter edits are
 * visible at once in the parameter controller's getters but reach the matrix slots only when the
 * plugin renders, so tests that look at the matrix render first. The internal controller changes
 * the matrix directly.
 */
#include "dsp/Curves.h"
#include "plugin/modmatrix/ModulationMatrixController.h"
#include "plugin/support/TestPlugin.h"
#include "plugin/support/modmatrix_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace modmatrix_test;
using plugin_test::RecordingAdapter;
using plugin_test::RecordingListener;

namespace {

// Keeps slot values in arrays and logs every call, to show what the shared operations do.
class RecordingController final : public ModulationMatrix::Controller {
public:
    // There is one entry for each slot of the matrix. The accessors do not check the index, so
    // callers must stay within 0 to getNumSlots() - 1.
    explicit RecordingController(ModulationMatrix* matrix)
        : Controller(matrix), values(size_t(matrix->getNumSlots())) {}

    void beginUpdate() override { log.push_back("begin"); }
    void endUpdate() override { log.push_back("end"); }
    bool getSlotBypassed(int slot) const override { return at(slot).bypassed; }
    bool getSlotInverted(int slot) const override { return at(slot).inverted; }
    float getSlotLevel(int slot) const override { return at(slot).level; }
    int getSlotSource(int slot) const override { return at(slot).source; }
    int getSlotTarget(int slot) const override { return at(slot).target; }
    // Like the other setters, this logs the call even when the value stays the same, so the log
    // shows what an operation calls and not merely what it changes.
    void setSlotBypassed(int slot, bool v) override {
        record("bypassed", slot, v);
        values[size_t(slot)].bypassed = v;
    }
    void setSlotInverted(int slot, bool v) override {
        record("inverted", slot, v);
        values[size_t(slot)].inverted = v;
    }
    void setSlotLevel(int slot, float v) override {
        record("level", slot, v);
        values[size_t(slot)].level = v;
    }
    void setSlotSource(int slot, int v) override {
        record("source", slot, float(v));
        values[size_t(slot)].source = v;
    }
    void setSlotTarget(int slot, int v) override {
        record("target", slot, float(v));
        values[size_t(slot)].target = v;
    }

    std::vector<std::string> log;

private:
    // The defaults describe an empty slot, where -1 stands for no source or no target.
    struct Values {
        int source = -1, target = -1;
        bool bypassed = false, inverted = false;
        float level = 0;
    };
    const Values& at(int slot) const { return values[size_t(slot)]; }
    // Switches and indices pass through float as well, and %g prints them without decimals: false
    // becomes "bypassed 3 0" and no source becomes "source 7 -1".
    void record(const char* what, int slot, float v) {
        log.push_back(std::string(what) + " " + std::to_string(slot) + " " + floatToStr(v, "%g"));
    }
    std::vector<Values> values;
};

std::string joined(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& entry : log)
        text += (text.empty() ? "" : ", ") + entry;
    return text;
}

// A configured matrix without a plugin around it, so edits through its internal controller take
// effect without rendering.
struct MatrixOnly {
    MatrixOnly() : environment(256), matrix(&environment, cSources, cTargets, cClasses, cSlots) {
        configureProductMatrix(matrix);
        signals = connectSignals(matrix, 1.0f);
    }
    // The matrix is constructed with the address of the environment, so the environment has to be
    // declared first; it is then also destroyed last.
    wave::Environment environment;
    ModulationMatrix matrix;
    std::vector<std::unique_ptr<TestSignal>> signals;
};

TEST(ModMatrixController, ConnectionsAndClearingSetEverySwitchInOneGroup) {
    MatrixOnly rig;
    RecordingController controller(&rig.matrix);
    // A connection writes all five values, with level 0.5 and both switches off, so nothing of the
    // slot's former content survives. The begin and end calls enclose the setters and let a
    // controller treat them as one change.
    controller.makeConnection(3, 1, 5);
    EXPECT_EQ("begin, source 3 1, target 3 5, level 3 0.5, bypassed 3 0, inverted 3 0, end",
              joined(controller.log));
    controller.log.clear();
    // Clearing makes the same calls in another order, with the level last and set to 0. Slot 7 was
    // empty already, yet every setter is still called.
    controller.clearSlot(7);
    EXPECT_EQ("begin, source 7 -1, target 7 -1, bypassed 7 0, inverted 7 0, level 7 0, end",
              joined(controller.log));
    EXPECT_TRUE(controller.isSlotFree(7));
    EXPECT_FALSE(controller.isSlotFree(3));
    EXPECT_EQ(cSlots, controller.getNumSlots());
}

TEST(ModMatrixController, ParameterControllerTellsTheHostOncePerConnection) {
    MatrixPlugin plugin;
    RecordingAdapter adapter;
    RecordingListener listener;
    plugin.registerPluginAdapter(&adapter);
    plugin.setListener(&listener);
    ModMatrixParamController* controller = plugin.getModMatrixController();

    controller->makeConnection(3, 1, 5);
    // Several parameters change, but the host gets a single notice with index -1 in place of one
    // notice for each parameter.
    EXPECT_EQ(std::vector<int>{-1}, adapter.changes);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{cEventParameterChange, -1}}), listener.events);
    EXPECT_EQ(1, controller->getSlotSource(3));
    EXPECT_EQ(5, controller->getSlotTarget(3));
    EXPECT_EQ(0.5f, controller->getSlotLevel(3));
    EXPECT_FALSE(controller->getSlotBypassed(3));
    EXPECT_FALSE(controller->getSlotInverted(3));

    // Every connection forms its own group, so two more calls bring the total to three notices.
    controller->makeConnection(0, cLfo1, cDryLevel);
    controller->makeConnection(1, cLfo2, cWetLevel);
    EXPECT_EQ((std::vector<int>{-1, -1, -1}), adapter.changes);

    adapter.changes.clear();
    listener.events.clear();
    controller->clearSlot(10); // already free: no setter changes anything
    EXPECT_TRUE(adapter.changes.empty());
    EXPECT_TRUE(listener.events.empty());

    // Until this block runs, the matrix slots do not hold the values that the getters above
    // returned.
    plugin.render(64);
    const ModulationMatrix::Slot* slot = plugin.matrix->getSlot(3);
    EXPECT_EQ(1, slot->getSourceIndex());
    EXPECT_EQ(5, slot->getTargetIndex());
    // The level parameter passes through potMeterCurve on its way to the slot's level target, so
    // the raw value must be compared with the curve's result and not with 0.5.
    EXPECT_EQ(potMeterCurve(0.5f), plugin.matrix->getTarget(levelTargetOf(3))->getRawStaticValue());
    EXPECT_TRUE(slot->isValid());
    // The listener was declared after the plugin and is destroyed before it, so it is detached
    // here.
    plugin.setListener(nullptr);
}

// Runs a scenario on both controllers: the parameter one (then applied by process) and the
// matrix's own. check reads the result through the controller's getters.
void onBothControllers(
    const std::function<void(ModulationMatrix::Controller&)>& scenario,
    const std::function<void(ModulationMatrix::Controller&, const char*)>& check) {
    {
        // The result is checked twice here: from the parameters before anything is rendered, and
        // from the matrix after one block has applied them. Both have to agree.
        MatrixPlugin plugin;
        ModMatrixParamController* controller = plugin.getModMatrixController();
        scenario(*controller);
        check(*controller, "parameters");
        plugin.render(64);
        check(*plugin.matrix->getInternalController(), "matrix after process");
    }
    // The same scenario on a bare matrix, where every setter acts immediately. Scenarios must
    // therefore not depend on when their edits are applied.
    MatrixOnly rig;
    scenario(*rig.matrix.getInternalController());
    check(*rig.matrix.getInternalController(), "matrix");
}

struct SlotContent {
    int source, target;
    float level;
};

void expectSlot(ModulationMatrix::Controller& c, int slot, SlotContent content, const char* where) {
    EXPECT_EQ(content.source, c.getSlotSource(slot)) << where << ", slot " << slot;
    EXPECT_EQ(content.target, c.getSlotTarget(slot)) << where << ", slot " << slot;
}

TEST(ModMatrixController, MoveSlotShiftsTheContentsBetween) {
    const SlotContent P{cLfo1, cDryLevel, 0.2f}, Q{cLfo2, cWetLevel, 0.4f},
        R{cModWheel, cFilter1Freq, 0.6f};
    onBothControllers(
        [&](ModulationMatrix::Controller& c) {
            int slot = 0;
            for (const SlotContent& s : {P, Q, R}) {
                c.makeConnection(slot, s.source, s.target);
                c.setSlotLevel(slot, s.level);
                // P alone is inverted, which shows whether the switch travels with its content.
                c.setSlotInverted(slot, slot == 0);
                ++slot;
            }
            c.makeConnection(5, cVelocity, levelTargetOf(0)); // S modulates P's level
            // Slots 0, 1, 2 go from P, Q, R to Q, R, P. Slot 5 lies outside the moved range, but
            // its target has to change from the level of slot 0 to that of slot 2, or it would
            // modulate Q instead of P.
            c.moveSlot(0, 2);
        },
        [&](ModulationMatrix::Controller& c, const char* where) {
            expectSlot(c, 0, Q, where);
            expectSlot(c, 1, R, where);
            expectSlot(c, 2, P, where);
            EXPECT_TRUE(c.getSlotInverted(2)) << where;
            EXPECT_FALSE(c.getSlotInverted(0)) << where;
            EXPECT_EQ(levelTargetOf(2), c.getSlotTarget(5)) << where << ": S follows P";
            EXPECT_TRUE(c.isSlotValid(5)) << where;
        });

    // Downwards: the content at 2 lands at 0.
    MatrixOnly rig;
    ModulationMatrix::Controller& c = *rig.matrix.getInternalController();
    c.makeConnection(0, cLfo1, cDryLevel);
    c.makeConnection(1, cLfo2, cWetLevel);
    c.makeConnection(2, cModWheel, cFilter1Freq);
    // Slots 0 and 1 each shift up by one to make room, which keeps their order.
    c.moveSlot(2, 0);
    EXPECT_EQ(cModWheel, c.getSlotSource(0));
    EXPECT_EQ(cLfo1, c.getSlotSource(1));
    EXPECT_EQ(cLfo2, c.getSlotSource(2));
}

TEST(ModMatrixController, MoveSlotIsOneGroupForTheHost) {
    MatrixPlugin plugin;
    ModMatrixParamController* controller = plugin.getModMatrixController();
    controller->makeConnection(0, cLfo1, cDryLevel);
    controller->makeConnection(1, cLfo2, cWetLevel);
    // The adapter is registered after the two connections, so their notices are not counted.
    RecordingAdapter adapter;
    plugin.registerPluginAdapter(&adapter);
    controller->moveSlot(0, 1);
    EXPECT_EQ(std::vector<int>{-1}, adapter.changes);
    // Moving a slot onto itself is no change: the list still holds the one entry of the move
    // before.
    controller->moveSlot(1, 1);
    EXPECT_EQ(std::vector<int>{-1}, adapter.changes);
}

TEST(ModMatrixController, SwapKeepsALevelModulationWithItsContent) {
    struct Case {
        const char* name;
        int modulator, modulated; // the modulator aims at the modulated slot's level
    };
    // In the first case slot 0 aims at the level of slot 1. After the swap that content sits in
    // slot 1 and must aim at the level of slot 0. Were the target index copied unchanged, slot 1
    // would aim at its own level and become invalid. The second case is the mirror image.
    for (const Case& k : {Case{"a modulates b", 0, 1}, Case{"b modulates a", 1, 0}}) {
        onBothControllers(
            [&](ModulationMatrix::Controller& c) {
                c.makeConnection(k.modulated, cLfo1, cDryLevel);
                c.makeConnection(k.modulator, cModWheel, levelTargetOf(k.modulated));
                c.setSlotLevel(k.modulator, 0.8f);
                c.swapSlot(0, 1);
            },
            [&](ModulationMatrix::Controller& c, const char* where) {
                // The modulator's content now sits in the other slot and still aims at the
                // level of the content it modulated.
                int modulator = k.modulated, modulated = k.modulator;
                EXPECT_EQ(cModWheel, c.getSlotSource(modulator)) << k.name << ", " << where;
                EXPECT_EQ(levelTargetOf(modulated), c.getSlotTarget(modulator))
                    << k.name << ", " << where;
                EXPECT_EQ(cLfo1, c.getSlotSource(modulated)) << k.name << ", " << where;
                EXPECT_EQ(cDryLevel, c.getSlotTarget(modulated)) << k.name << ", " << where;
                // Valid slots on both sides show that neither ended up modulating itself.
                EXPECT_TRUE(c.isSlotValid(0)) << k.name << ", " << where;
                EXPECT_TRUE(c.isSlotValid(1)) << k.name << ", " << where;
            });
    }
}

TEST(ModMatrixController, FreeSlotSearch) {
    struct Case {
        const char* name;
        std::function<void(ModulationMatrix::Controller&)> setup;
        int first, last, expected;
    };
    // Fills slots 0 to 7 with working connections, so that a case has to spoil just the slots it
    // is about.
    auto fillBank = [](ModulationMatrix::Controller& c) {
        for (int i = 0; i < 8; ++i)
            c.makeConnection(i, cLfo1, cDryLevel);
    };
    // An empty slot is preferred wherever it lies in the range. Without one, the first slot that
    // is not valid is taken, be it bypassed, half-set or part of a loop, and -1 means that every
    // slot in the range works. Both ends are inclusive, a range with first above last yields -1,
    // and a last index beyond the matrix is accepted.
    const Case cases[] = {
        {"every slot valid", fillBank, 0, 7, -1},
        {"bypassed 5, empty 6",
         [&](ModulationMatrix::Controller& c) {
             fillBank(c);
             c.setSlotBypassed(5, true);
             c.clearSlot(6);
         },
         0, 7, 6},
        {"bypassed 5, nothing empty",
         [&](ModulationMatrix::Controller& c) {
             fillBank(c);
             c.setSlotBypassed(5, true);
         },
         0, 7, 5},
        {"an empty slot beats an earlier loop",
         [&](ModulationMatrix::Controller& c) {
             fillBank(c);
             // An LFO aimed at its own rate makes slot 2 invalid, yet the empty slot 4 is chosen
             // although it comes later.
             c.setSlotTarget(2, cLfo1Freq);
             c.clearSlot(4);
         },
         0, 7, 4},
        {"half-set",
         [&](ModulationMatrix::Controller& c) {
             fillBank(c);
             // The source stays, so the slot is not empty, but without a target it is not valid
             // either.
             c.setSlotTarget(3, -1);
         },
         0, 7, 3},
        {"empty range", fillBank, 4, 3, -1},
        {"the next bank", fillBank, 8, 15, 8},
        {"past the last slot", fillBank, 20, 40, 20},
    };
    for (const Case& c : cases) {
        MatrixPlugin plugin; // the parameter controller: nothing applied yet
        ModMatrixParamController* controller = plugin.getModMatrixController();
        c.setup(*controller);
        EXPECT_EQ(c.expected, controller->selectFreeSlot(c.first, c.last)) << c.name;
    }
}

TEST(ModMatrixController, SlotListsInIndexOrderOrInAssignmentOrder) {
    MatrixPlugin plugin;
    ModMatrixParamController* controller = plugin.getModMatrixController();
    controller->makeConnection(3, cLfo1, cDryLevel);
    // Rendering between the connections makes the matrix see slot 3 assigned before slot 1; its
    // list keeps that order, while the parameter controller lists by index.
    plugin.render(16);
    controller->makeConnection(1, cLfo2, cDryLevel);
    plugin.render(16);
    // The leftover 99 shows that the list is replaced and not appended to.
    std::vector<int> slots = {99};
    controller->getTargetSlots(cDryLevel, slots);
    EXPECT_EQ((std::vector<int>{1, 3}), slots);
    plugin.matrix->getInternalController()->getTargetSlots(cDryLevel, slots);
    EXPECT_EQ((std::vector<int>{3, 1}), slots);
    controller->getSourceSlots(cLfo2, slots);
    EXPECT_EQ(std::vector<int>{1}, slots);
    EXPECT_TRUE(controller->hasSourceSlots(cLfo1));
    EXPECT_FALSE(controller->hasSourceSlots(cEg));
}

TEST(ModMatrixController, ParameterControllerJudgesValuesTheEngineHasNotApplied) {
    MatrixPlugin plugin;
    ModMatrixParamController* controller = plugin.getModMatrixController();
    controller->setSlotSource(0, cLfo1);
    controller->setSlotTarget(0, cDryLevel);
    // The parameter controller works out validity from the parameter values, so it is already true
    // here while the matrix slot is still empty.
    EXPECT_TRUE(controller->isSlotValid(0));
    EXPECT_FALSE(plugin.matrix->getSlot(0)->isValid());
    EXPECT_EQ(-1, plugin.matrix->getSlot(0)->getSourceIndex());
    plugin.render(16);
    EXPECT_TRUE(plugin.matrix->getSlot(0)->isValid());

    // A loop closed in two steps: the matrix keeps the first slot working, the editor's view
    // marks both.
    controller->makeConnection(1, cLfo1, cLfo2Freq);
    plugin.render(16);
    controller->makeConnection(2, cLfo2, cLfo1Freq);
    plugin.render(16);
    // Slot 1 was valid when it was connected, and closing the loop later does not take its flag
    // away. Slot 2 is the one refused. The controller judges both afresh and finds each of them in
    // the loop.
    EXPECT_TRUE(plugin.matrix->getSlot(1)->isValid());
    EXPECT_FALSE(plugin.matrix->getSlot(2)->isValid());
    EXPECT_FALSE(controller->isSlotValid(1));
    EXPECT_FALSE(controller->isSlotValid(2));
}

} // namespace
