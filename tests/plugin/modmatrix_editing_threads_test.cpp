/*
 * Has one thread edit slots at random through the parameter controller while another renders
 * blocks, then compares the parameters with the matrix, slot by slot. The two views may differ
 * while both threads run, so the comparison waits until the audio thread has ended and a last
 * block has applied what was still pending.
 */
#include "dsp/Curves.h"
#include "plugin/support/modmatrix_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace modmatrix_test;

namespace {

// The editor edits slots through the parameter controller while the audio thread processes;
// once both are done and one more process has run, the matrix holds what the parameters say.
TEST(ModMatrixThreads, EditorEditsWhileTheAudioThreadProcesses) {
    MatrixPlugin plugin;
    ModMatrixParamController* controller = plugin.getModMatrixController();
    std::atomic<bool> done{false};
    std::atomic<int> processed{0};
    std::thread audio([&] {
        while (!done.load()) {
            plugin.render(128);
            processed.fetch_add(1);
        }
    });

    // The fixed seed repeats the same edits on every run; how they interleave with the blocks
    // still varies.
    std::mt19937 random(77u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int step = 0; step < 1500; ++step) {
        int slot = pick(0, 7);
        switch (pick(0, 5)) {
        case 0:
            controller->makeConnection(slot, pick(0, 7), pick(-1, cTargets - 1));
            break;
        case 1:
            controller->setSlotLevel(slot, float(pick(0, 100)) / 100.0f);
            break;
        case 2:
            controller->setSlotInverted(slot, pick(0, 1) == 1);
            break;
        case 3:
            controller->setSlotBypassed(slot, pick(0, 3) == 0);
            break;
        case 4:
            controller->moveSlot(slot, pick(0, 7));
            break;
        default:
            controller->isSlotValid(slot) ? controller->clearSlot(slot)
                                          : (void)controller->selectFreeSlot(0, 7);
        }
        if (step % 100 == 0) // let the audio thread keep up with the queue now and then
            for (int seen = processed.load(); processed.load() < seen + 2;)
                std::this_thread::yield();
    }
    done.store(true);
    audio.join();
    // Edits made after the audio thread's last block are applied here.
    plugin.render(64);

    for (int i = 0; i < cSlots; ++i) {
        const ModulationMatrix::Slot* slot = plugin.matrix->getSlot(i);
        EXPECT_EQ(controller->getSlotSource(i), slot->getSourceIndex()) << i;
        EXPECT_EQ(controller->getSlotTarget(i), slot->getTargetIndex()) << i;
        EXPECT_EQ(controller->getSlotBypassed(i), slot->isBypassed()) << i;
        EXPECT_EQ(controller->getSlotInverted(i), slot->isInverted()) << i;
        // Levels reach the matrix through the curve, so the parameter is converted before
        // comparing.
        EXPECT_EQ(potMeterCurve(controller->getSlotLevel(i)),
                  plugin.matrix->getTarget(levelTargetOf(i))->getRawStaticValue())
            << i;
    }
}

} // namespace
