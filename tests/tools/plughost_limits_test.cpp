// The values at the ends of what the options take, and the render's own start, render as any
// other value does, into a plain WAV file.

#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tools_test;

namespace {

struct Accepted {
    const char* name;
    std::vector<std::string> options;
    int rate; // of the output
};

void PrintTo(const Accepted& c, std::ostream* out) {
    *out << c.name;
}

class PlughostAcceptedValues : public ::testing::TestWithParam<Accepted> {};

TEST_P(PlughostAcceptedValues, RenderIntoAPlainWavFile) {
    TemporaryHome home;
    std::vector<std::string> arguments = {"render", "--length", "0.05", "--tail", "0"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.insert(arguments.end(), {"clicks", home.path("out.wav")});
    RunResult result = runPlughost(arguments, home.root());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Audio out = readAudio(home.path("out.wav"));
    EXPECT_EQ(out.rate, GetParam().rate);
    EXPECT_EQ(out.frames(), size_t(std::llround(0.05 * GetParam().rate)));
    // Below 4 GB a WAV is plain RIFF, which every reader opens; RF64 only beyond.
    const std::string bytes = readText(home.path("out.wav"));
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PlughostAcceptedValues,
    ::testing::Values(Accepted{"Defaults", {}, 44100},
                      Accepted{"HighestRate", {"--rate", "384000"}, 384000},
                      Accepted{"LowestRate", {"--rate", "8000"}, 8000},
                      Accepted{"LargestBlock", {"--block", "8192"}, 44100},
                      Accepted{"SmallestBlock", {"--block", "1"}, 44100},
                      Accepted{"SlowestTempo", {"--tempo", "1"}, 44100},
                      Accepted{"FastestTempo", {"--tempo", "999"}, 44100},
                      Accepted{"AutomationAtTheStart", {"--automate", "Dry Level@0=0.5"}, 44100},
                      Accepted{"BypassOfTheWholeRender", {"--bypass", "0-0.05"}, 44100}),
    [](const ::testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

} // namespace
