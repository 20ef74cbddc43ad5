#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace tools_test;

namespace {

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments; // "{tmp}" stands for the temporary folder
    const char* message;                // a part of the one line
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class PlughostErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every failure is one line naming what is wrong, a non-zero exit and no output file.
TEST_P(PlughostErrors, OneLineANonZeroExitAndNoOutput) {
    TemporaryHome home;
    std::ofstream(home.path("not-midi.mid")) << "this is no MIDI file\n";
    std::ofstream(home.path("bad-state")) << "PHst";
    const ErrorCase& c = GetParam();
    std::vector<std::string> arguments{"render"};
    for (std::string argument : c.arguments) {
        if (size_t at = argument.find("{tmp}"); at != std::string::npos)
            argument.replace(at, 5, home.root());
        arguments.push_back(argument);
    }
    std::string output = home.path("out.wav");
    arguments.push_back(output);
    RunResult result = runPlughost(arguments, home.root());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fileExists(output));
    EXPECT_FALSE(fileExists(output + ".plughost-part"));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PlughostErrors,
    ::testing::Values(
        ErrorCase{"MissingInput", {"{tmp}/missing.wav"}, "cannot read audio file"},
        ErrorCase{"UnknownParameter",
                  {"--set", "Warp Drive=1", "silence"},
                  "unknown parameter \"Warp Drive\""},
        ErrorCase{
            "UnknownParameterIndex", {"--set", "180=1", "silence"}, "no parameter with index 180"},
        ErrorCase{
            "ValueOutOfRange", {"--set", "Delay Left Feedback=1.5", "silence"}, "out of range"},
        ErrorCase{
            "ListValueOutOfRange", {"--set", "Filter 1 Slope=96dB", "silence"}, "out of range"},
        ErrorCase{"AutomatedValueOutOfRange",
                  {"--automate", "Dry Level@1=-1", "silence"},
                  "out of range"},
        ErrorCase{"UnreadableMidiFile",
                  {"--midi", "{tmp}/not-midi.mid", "silence"},
                  "cannot read MIDI file"},
        ErrorCase{
            "MissingMidiFile", {"--midi", "{tmp}/none.mid", "silence"}, "cannot open MIDI file"},
        ErrorCase{"BundleThatDoesNotLoad",
                  {"--bundle", "{tmp}/Nothing.bundle", "silence"},
                  "cannot load bundle"},
        ErrorCase{
            "MissingState", {"--state-in", "{tmp}/none", "silence"}, "cannot open state file"},
        ErrorCase{"BrokenState",
                  {"--state-in", "{tmp}/bad-state", "silence"},
                  "is not a plughost state file"},
        ErrorCase{"UnknownOption", {"--warp", "9", "silence"}, "unknown option --warp"},
        ErrorCase{"UnknownSignal", {"sine:-3"}, "sine frequency"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

} // namespace
