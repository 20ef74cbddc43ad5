/*
 * Runs a long random sequence of controller edits against a plugin, renders after every edit and
 * compares the whole matrix with the parameters. Edits go through the controller to the
 * parameters, and the render carries them into the matrix, so the checks must come after it. A
 * separate search through the slot graph, written without the matrix's own loop detection,
 * confirms that no valid slot feeds back into itself. A recording adapter counts the host
 * notifications of grouped edits, and an allocation counter watches the render.
 */
#include "dsp/Curves.h"
#include "plugin/support/TestPlugin.h"
#include "plugin/support/modmatrix_support.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace modmatrix_test;

namespace {

// The targets that a slot's target (directly or through the levels of valid slots) feeds back
// into, counting valid slots only.
std::vector<int> validClosure(ModulationMatrix& matrix, int slot) {
    // Doubles as the visited set, which is what ends the search if the slots do form a loop.
    std::vector<int> list;
    std::vector<int> pending = {matrix.getSlot(slot)->getLevelTargetIndex()};
    // A slot is influenced by its own level target and by the targets its source depends on. The
    // source is looked up by index, so only slots with a source may be passed, which valid ones
    // have.
    auto addSlot = [&](const ModulationMatrix::Slot* s) {
        pending.push_back(s->getLevelTargetIndex());
        for (int t : matrix.getSource(s->getSourceIndex())->getTargetDependencies())
            pending.push_back(t);
    };
    // Pushes the level target a second time; the visited check drops the duplicate.
    addSlot(matrix.getSlot(slot));
    while (!pending.empty()) {
        int t = pending.back();
        pending.pop_back();
        if (std::find(list.begin(), list.end(), t) != list.end())
            continue;
        list.push_back(t);
        // Walks backwards: every valid slot that modulates t passes on its own influences as well.
        for (int j = 0; j < matrix.getNumSlots(); ++j) {
            const ModulationMatrix::Slot* s = matrix.getSlot(j);
            if (s->isValid() && s->getTargetIndex() == t)
                addSlot(s);
        }
    }
    return list;
}

// After each edit and process, the matrix holds exactly what the parameters say, its valid
// slots form no loop and contribute at their own ranges, and process allocates nothing.
TEST(ModMatrixRandomEdits, MatrixFollowsItsParametersThroughALongRun) {
    MatrixPlugin plugin;
    plugin_test::RecordingAdapter adapter;
    plugin.registerPluginAdapter(&adapter);
    ModMatrixParamController* controller = plugin.getModMatrixController();
    ModulationMatrix& matrix = *plugin.matrix;
    // The fixed seed makes a failing step number repeatable with the same standard library.
    std::mt19937 random(20240611u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Few sources and targets, so that slots share them, meet each other's levels and loop.
    const int targets[] = {cDelayTimeLeft,
                           cDryLevel,
                           cFilter1Freq,
                           cFilter1Pan,
                           cLfo1Freq,
                           cLfo2Freq,
                           cAttack,
                           cSustain,
                           levelTargetOf(0),
                           levelTargetOf(1),
                           levelTargetOf(2),
                           levelTargetOf(5),
                           -1};
    // Edits stay within slots 0 to 7 so that they collide often. The checks below still cover all
    // slots, which shows that the others are left alone.
    auto anySlot = [&] { return pick(0, 7); };
    // The last entry, -1, disconnects the target.
    auto anyTarget = [&] { return targets[pick(0, int(std::size(targets)) - 1)]; };

    int validSeen = 0, invalidSeen = 0;
    for (int step = 0; step < 3000; ++step) {
        size_t changesBefore = adapter.changes.size();
        bool grouped = false;
        switch (pick(0, 9)) {
        case 0:
            controller->setSlotSource(anySlot(), pick(-1, 4));
            break;
        case 1:
            controller->setSlotTarget(anySlot(), anyTarget());
            break;
        case 2:
            controller->setSlotLevel(anySlot(), float(pick(0, 100)) / 100.0f);
            break;
        case 3:
            controller->setSlotBypassed(anySlot(), pick(0, 3) == 0);
            break;
        case 4:
            controller->setSlotInverted(anySlot(), pick(0, 1) == 1);
            break;
        case 5:
            controller->makeConnection(anySlot(), pick(0, 4), anyTarget());
            grouped = true;
            break;
        case 6:
            controller->clearSlot(anySlot());
            grouped = true;
            break;
        case 7:
            // Both picks can name the same slot, so moving a slot onto itself is covered too.
            controller->moveSlot(anySlot(), anySlot());
            grouped = true;
            break;
        case 8: {
            // The explicit group around the swap must still produce at most one notification.
            controller->beginUpdate();
            controller->swapSlot(anySlot(), anySlot());
            controller->endUpdate();
            grouped = true;
            break;
        }
        default: {
            // A negative result means that none of slots 0 to 7 is free; the step then edits
            // nothing but is still rendered and checked.
            int slot = controller->selectFreeSlot(0, 7);
            if (slot >= 0)
                controller->makeConnection(slot, pick(0, 4), anyTarget());
            grouped = true;
            break;
        }
        }
        if (grouped) { // a group tells the host at most once, and then with -1
            ASSERT_LE(adapter.changes.size(), changesBefore + 1) << "step " << step;
            for (size_t i = changesBefore; i < adapter.changes.size(); ++i)
                ASSERT_EQ(-1, adapter.changes[i]) << "step " << step;
        }

        // Started after the edit, so that allocations made by the controller do not count.
        allocation_counter::start();
        plugin.render(pick(1, 300));
        ASSERT_EQ(0, allocation_counter::stop()) << "step " << step;

        for (int i = 0; i < cSlots; ++i) {
            const ModulationMatrix::Slot* slot = matrix.getSlot(i);
            const ModulationSlotParameterSet* p = plugin.parameters.at(i);
            ASSERT_EQ(controller->getSlotSource(i), slot->getSourceIndex())
                << "step " << step << " slot " << i;
            ASSERT_EQ(controller->getSlotTarget(i), slot->getTargetIndex())
                << "step " << step << " slot " << i;
            ASSERT_EQ(p->bypassed.getTValue(), slot->isBypassed())
                << "step " << step << " slot " << i;
            ASSERT_EQ(p->inverted.getTValue(), slot->isInverted())
                << "step " << step << " slot " << i;
            // Exact comparison is right here: both sides apply the same curve to the same float.
            ASSERT_EQ(potMeterCurve(p->level.getValue()),
                      matrix.getTarget(levelTargetOf(i))->getRawStaticValue())
                << "step " << step << " slot " << i;
            if (!slot->isValid()) {
                // Empty slots are left out, so the count covers slots that have some setting but
                // do not work, such as those that would close a loop.
                invalidSeen += slot->isEmpty() ? 0 : 1;
                continue;
            }
            ++validSeen;
            ASSERT_TRUE(slot->isGlobal()) << "every source has a global input";
            std::vector<int> closure = validClosure(matrix, i);
            // The target must not be among the targets that influence the slot, or its output
            // would feed its own input.
            ASSERT_EQ(closure.end(),
                      std::find(closure.begin(), closure.end(), slot->getTargetIndex()))
                << "step " << step << ": valid slot " << i << " closes a loop";
            const ModulationMatrix::Target* target = matrix.getTarget(slot->getTargetIndex());
            // The range depends on the class of the source, so a new source alone can change the
            // expected multiplier.
            float range =
                target->getModulationRange(matrix.getSource(slot->getSourceIndex())->getClass());
            ASSERT_EQ(slot->isInverted() ? -range : range,
                      matrix.getTarget(levelTargetOf(i))->getMultiplier())
                << "step " << step << " slot " << i;
        }
        for (int t = 0; t < cTargets; ++t)
            ASSERT_TRUE(matrix.getTarget(t)->isGlobalOnly());
    }
    // The run met working slots and loops alike.
    EXPECT_GT(validSeen, 3000);
    // Both counters add up per slot and per step. The two minimums keep the run from passing
    // without having exercised either kind.
    EXPECT_GT(invalidSeen, 300);
}

} // namespace
