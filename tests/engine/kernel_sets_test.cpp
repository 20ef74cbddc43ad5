// The kernels' two builds: which one runs, and that both give the engine's output to the bit.
// The suite runs this program's engine tests a second time with DUSKVALE_KERNELS=sse2.
#include "dsp/kernels/KernelSet.h"
#include "engine/support/OutputHashes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

std::string sourceDir() {
    const char* dir = std::getenv("DUSKVALE_SOURCE_DIR");
    return dir ? std::string(dir)
               : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

// Puts back the set the process started with.
struct KernelSetRestorer {
    KernelSet start = activeKernelSet();
    ~KernelSetRestorer() { useKernelSet(start); }
};

struct ChoiceCase {
    const char* setting;
    bool avx2;
    KernelSet expected;
};

TEST(KernelSets, TheSettingForcesTheBaselineAndTheProcessorBoundsTheRest) {
    const ChoiceCase cases[] = {
        {nullptr, true, KernelSet::Avx2}, {nullptr, false, KernelSet::Sse2},
        {"sse2", true, KernelSet::Sse2},  {"sse2", false, KernelSet::Sse2},
        {"", true, KernelSet::Avx2},      {"avx2", false, KernelSet::Sse2},
        {"SSE", true, KernelSet::Avx2},   {"avx2", true, KernelSet::Avx2},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(chooseKernelSet(c.setting, c.avx2), c.expected)
            << (c.setting ? c.setting : "(unset)") << (c.avx2 ? " with" : " without") << " AVX2";
}

TEST(KernelSets, TheProcessStartsWithTheSetItsEnvironmentChooses) {
    const char* setting = std::getenv("DUSKVALE_KERNELS");
    const bool forced = setting && std::strcmp(setting, "sse2") == 0;
    EXPECT_EQ(activeKernelSet(), forced || !processorHasAvx2() ? KernelSet::Sse2 : KernelSet::Avx2)
        << "DUSKVALE_KERNELS=" << (setting ? setting : "(unset)") << ", running "
        << kernelSetName(activeKernelSet());
}

// A few configurations that reach every dispatched loop: four-lane units at each slope, every
// response, moving filter frequencies, the Tape and Stretch reads and the ring's limiter.
TEST(KernelSets, BothSetsRenderTheSameBits) {
    if (!processorHasAvx2())
        GTEST_SKIP() << "this processor runs the baseline only";
    const std::set<std::string> names = {"defaults",           "feedback_maximum",
                                         "filter_char2_bp",    "filter_routing_serial",
                                         "grid_b_44100_7",     "grid_c_96000_random",
                                         "grid_d_48000_1024",  "tape_time_moves",
                                         "stretch_time_moves", "filter_self_oscillation"};
    engine_test::ShippedCharacteristics characteristics;
    KernelSetRestorer restore;
    int compared = 0;
    for (const engine_test::OutputHashCase& c :
         engine_test::outputHashCases(sourceDir() + "/resources/presets")) {
        if (!names.count(c.name))
            continue;
        useKernelSet(KernelSet::Sse2);
        const uint64_t baseline = engine_test::renderOutputHash(c);
        useKernelSet(KernelSet::Avx2);
        EXPECT_EQ(engine_test::renderOutputHash(c), baseline) << c.name;
        ++compared;
    }
    EXPECT_EQ(compared, int(names.size()));
}

} // namespace
