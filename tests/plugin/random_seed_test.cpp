/*
 * Checks how a text turns into a seed and that the seed from the environment reaches rand(). A
 * table drives parseRandomSeed directly; the second test compares the draws after building a
 * plugin with those after a plain srand of the same number.
 */
#include "plugin/RandomSeed.h"
#include "plugin/support/TestPlugin.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using plugin_test::TestPlugin;

namespace {

struct SeedCase {
    const char* setting;
    // Empty when the text is refused; 0 can't mark that, since "0" is itself a seed.
    std::optional<unsigned> seed;
};

TEST(RandomSeed, OnlyADecimalUnsignedNumberFixesTheSeed) {
    const SeedCase cases[] = {
        {"1", 1u},
        {"0", 0u},
        {"0042", 42u},
        {"4294967295", 4294967295u},
        {"4294967296", {}},
        {"", {}},
        {nullptr, {}},
        {"-1", {}},
        {"+3", {}},
        {" 7", {}},
        {"7 ", {}},
        {"12a", {}},
        {"99999999999999999999999", {}},
        {"0x10", {}},
    };
    for (const SeedCase& c : cases)
        EXPECT_EQ(parseRandomSeed(c.setting), c.seed) << (c.setting ? c.setting : "(none)");
}

// Each instance seeds rand() as it is made: with the variable set, every instance starts the
// same sequence, whatever was drawn before.
TEST(RandomSeed, EveryInstanceStartsFromTheSeedTheEnvironmentFixes) {
    TemporaryHome home;
    home.setVariable("DUSKVALE_RANDOM_SEED", "1234");
    std::srand(1234);
    const int expected[3] = {std::rand(), std::rand(), std::rand()};
    for (int instance = 0; instance < 2; ++instance) {
        // Moves rand() off the expected sequence, so only seeding during construction can bring it
        // back.
        std::srand(99);
        TestPlugin plugin;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::rand(), expected[k]) << "instance " << instance << ", draw " << k;
    }
    home.setVariable("DUSKVALE_RANDOM_SEED", "77");
    EXPECT_EQ(pluginRandomSeed(), 77u);
}

} // namespace
