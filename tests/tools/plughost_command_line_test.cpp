// Command lines that cannot run as asked: an output without a name, given twice or sharing its
// file with another output, and values that would write escape sequences to the terminal.
// Each is refused in one line of printable text before anything is written.

#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using namespace tools_test;

namespace {

struct CommandLine {
    const char* name;
    std::vector<std::string> arguments; // "{tmp}" stands for the temporary folder
    const char* message;                // a part of the line, as shown
};

void PrintTo(const CommandLine& c, std::ostream* out) {
    *out << c.name;
}

class PlughostCommandLine : public ::testing::TestWithParam<CommandLine> {};

// Runs plughost with the arguments ("{tmp}" standing for a temporary folder) and expects the
// refusal: status 2, one line of printable text holding message, nothing written.
void expectRefused(const std::vector<std::string>& given, const std::string& message) {
    TemporaryHome home;
    // A script whose name holds a terminal's title sequence, with a bad line in it.
    const std::string script = home.path("bad\x1b]0;owned\x07.txt");
    writeBytes(script, {'j', 'u', 'm', 'p', ' ', '1', ' ', '1', '\n'});
    const std::vector<std::string> before = folderEntries(home.root());
    std::vector<std::string> arguments;
    for (std::string argument : given) {
        if (size_t at = argument.find("{tmp}"); at != std::string::npos)
            argument.replace(at, 5, home.root());
        arguments.push_back(argument);
    }
    RunResult result = runPlughost(arguments, home.root());
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(std::all_of(result.err.begin(), result.err.end(), [](char c) {
        return c == '\n' || (c >= 0x20 && c < 0x7f);
    })) << result.err;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    std::vector<std::string> after = folderEntries(home.root());
    after.erase(
        std::remove_if(after.begin(), after.end(),
                       [](const std::string& name) { return name.rfind("plughost.", 0) == 0; }),
        after.end());
    EXPECT_EQ(after, before);
}

TEST_P(PlughostCommandLine, IsRefusedInOneLineOfPrintableTextWritingNothing) {
    expectRefused(GetParam().arguments, GetParam().message);
}

// Every whole-number option takes decimal digits alone, within its range: an empty text, spaces,
// signs, another base or a value beyond any integer is refused, never read as 0 or wrapped.
TEST(PlughostCommandLine, EveryWholeNumberOptionTakesDigitsAloneInItsRange) {
    struct Option {
        std::string name;
        std::string what; // as the line names it
        std::string range;
        std::string before, after; // around the text in the option's value
    };
    const std::vector<Option> options{
        {"--rate", "--rate", "8000 to 384000", "", ""},
        {"--block", "--block", "1 to 8192", "", ""},
        {"--program", "--program", "0 to 2097151", "", ""},
        {"--meter", "--meter numerator", "1 to 64", "", "/4"},
        {"--meter", "--meter denominator", "1 to 64", "4/", ""},
    };
    for (const Option& option : options)
        for (const std::string text : {"", " 1", "1 ", "+1", "-0", "0x1", "1.0", "4294967296",
                                       "99999999999999999999", "18446744073709551617"}) {
            SCOPED_TRACE(option.what + " \"" + text + "\"");
            expectRefused({"render", option.name, option.before + text + option.after, "silence",
                           "{tmp}/out.wav"},
                          option.what + " must be a whole number from " + option.range +
                              ", not \"" + text + "\"");
        }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, PlughostCommandLine,
    ::testing::Values(
        CommandLine{"EmptyStateOut",
                    {"render", "--state-out", "", "silence", "{tmp}/out.wav"},
                    "--state-out is an empty name"},
        CommandLine{"EmptyOutput", {"render", "silence", ""}, "OUTPUT is an empty name"},
        CommandLine{
            "EmptyScreenshot", {"editor", "--screenshot", ""}, "--screenshot is an empty name"},
        CommandLine{"EmptyEditorStateOut",
                    {"editor", "--screenshot", "{tmp}/shot.png", "--state-out", ""},
                    "--state-out is an empty name"},
        CommandLine{"StateOutTwice",
                    {"render", "--state-out", "{tmp}/a.bin", "--state-out", "{tmp}/b.bin",
                     "silence", "{tmp}/out.wav"},
                    "--state-out is given twice"},
        CommandLine{"ScreenshotTwice",
                    {"editor", "--screenshot", "{tmp}/a.png", "--screenshot", "{tmp}/b.png"},
                    "--screenshot is given twice"},
        CommandLine{"RenderOutputsOfOneName",
                    {"render", "--length", "0.05", "--tail", "0", "impulse:0.01", "{tmp}/same",
                     "--state-out", "{tmp}/same"},
                    "OUTPUT and --state-out name the same file"},
        CommandLine{"EditorOutputsOfOneName",
                    {"editor", "--screenshot", "{tmp}/x", "--state-out", "{tmp}/./x"},
                    "--screenshot and --state-out name the same file"},
        CommandLine{"EscapeAsANumber",
                    {"render", "--tempo", "\x1b[31m", "silence", "{tmp}/out.wav"},
                    "--tempo must be a number, not \"\\x1b[31m\""},
        CommandLine{"EscapeInAnOption",
                    {"render", "--warp\x07", "1", "silence", "{tmp}/out.wav"},
                    "unknown option --warp\\x07"},
        CommandLine{"EscapeInACommand", {"\x1b[2J"}, "unknown command \"\\x1b[2J\""},
        // Values that look like options, and options after "--": no usage, but what is wrong.
        CommandLine{"OptionAfterTheOptionsEnded",
                    {"render", "--", "--tempo", "100", "silence", "{tmp}/out.wav"},
                    "render takes INPUT and OUTPUT only: 2 operands too many, from \"silence\""},
        CommandLine{"DashHAsASetting",
                    {"render", "--set", "-h", "silence", "{tmp}/out.wav"},
                    "--set expects NAME=VALUE, not \"-h\""},
        CommandLine{"HelpAsANumber",
                    {"render", "--tempo", "--help", "silence", "{tmp}/out.wav"},
                    "--tempo must be a number, not \"--help\""},
        CommandLine{"EscapeInTheScriptsName",
                    {"editor", "--screenshot", "{tmp}/shot.png", "--script",
                     "{tmp}/bad\x1b]0;owned\x07.txt"},
                    "/bad\\x1b]0;owned\\x07.txt:1: unknown action \"jump\""}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

// An option's value is a value, whatever it looks like, and "--" ends the options: only where an
// option may stand does "-h" or "--help" ask for the usage. Each case runs in the temporary
// folder, so that the names it gives land there.
struct Value {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> written; // the names in the folder afterwards, sorted
    const char* message;              // a part of standard error
    const char* printed = "";         // a part of standard output
    std::string writtenStart = "";    // the first bytes of the first file written
};

void PrintTo(const Value& c, std::ostream* out) {
    *out << c.name;
}

class PlughostValues : public ::testing::TestWithParam<Value> {};

TEST_P(PlughostValues, AreNeverTakenForAskingForHelp) {
    TemporaryHome home;
    const std::string folder = home.path("run");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    RunResult result = runPlughost(GetParam().arguments, home.root());
    std::filesystem::current_path(previous);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_EQ(result.out.find("usage:"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(GetParam().printed), std::string::npos) << result.out;
    EXPECT_EQ(folderEntries(folder), GetParam().written);
    if (!GetParam().written.empty()) {
        EXPECT_EQ(readText(folder + "/" + GetParam().written.front())
                      .substr(0, GetParam().writtenStart.size()),
                  GetParam().writtenStart);
    }
}

const std::vector<std::string> cQuick = {"--length", "0.05", "--tail", "0"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlughostValues,
    ::testing::Values(
        Value{"StateOutNamedDashH",
              std::vector<std::string>{"render", "--state-out", "-h"} + cQuick +
                  std::vector<std::string>{"impulse:0.01", "out.wav"},
              0,
              {"-h", "out.wav"},
              "out.wav: 0.050 s"},
        Value{"ScreenshotNamedDashH",
              {"editor", "--screenshot", "-h"},
              0,
              {"-h"},
              "",
              "",
              "\x89PNG\r\n\x1a\n"},
        Value{"OutputNamedDashHAfterTheOptions",
              std::vector<std::string>{"render"} + cQuick +
                  std::vector<std::string>{"--", "impulse:0.01", "-h"},
              0,
              {"-h"},
              "-h: 0.050 s",
              "",
              "RIFF"},
        Value{"OutputNamedLikeAnOption",
              std::vector<std::string>{"render"} + cQuick +
                  std::vector<std::string>{"impulse:0.01", "--", "--help"},
              0,
              {"--help"},
              "--help: 0.050 s",
              "",
              "RIFF"},
        Value{"DashHAsAScript",
              {"editor", "--screenshot", "shot.png", "--script", "-h"},
              1,
              {},
              "cannot open script -h"},
        Value{"DashHAsABundle", {"info", "--bundle", "-h"}, 1, {}, "cannot load bundle -h"},
        Value{"InfoEndingItsOptions", {"info", "--"}, 0, {}, "", "Quellmark Duskvale"}),
    [](const ::testing::TestParamInfo<Value>& info) { return std::string(info.param.name); });

// Values just beyond what an option takes, a last option without its value and an output too
// many: refused, not read past the arguments or rendered with part of them ignored.
INSTANTIATE_TEST_SUITE_P(
    Limits, PlughostCommandLine,
    ::testing::Values(
        CommandLine{"RateAboveTheMaximum",
                    {"render", "--rate", "384001", "silence", "{tmp}/out.wav"},
                    "--rate must be a whole number from 8000 to 384000, not \"384001\""},
        CommandLine{"BlockAboveTheMaximum",
                    {"render", "--block", "8193", "silence", "{tmp}/out.wav"},
                    "--block must be a whole number from 1 to 8192, not \"8193\""},
        // A whole number is decimal digits alone, as a parameter's index is.
        CommandLine{"ProgramWithALeadingSpace",
                    {"render", "--program", " 3", "silence", "{tmp}/out.wav"},
                    "--program must be a whole number from 0 to 2097151, not \" 3\""},
        CommandLine{"ProgramWithAPlusSign",
                    {"render", "--program", "+3", "silence", "{tmp}/out.wav"},
                    "--program must be a whole number from 0 to 2097151, not \"+3\""},
        CommandLine{"TempoZero",
                    {"render", "--tempo", "0", "clicks", "{tmp}/out.wav"},
                    "--tempo must be from 1 to 999 beats per minute"},
        CommandLine{"TempoAboveTheMaximum",
                    {"render", "--tempo", "999.5", "clicks", "{tmp}/out.wav"},
                    "--tempo must be from 1 to 999 beats per minute"},
        CommandLine{"AutomationBeforeTheStart",
                    {"render", "--automate", "Dry Level@-0.01=0", "silence", "{tmp}/out.wav"},
                    "--automate time must not be negative"},
        CommandLine{"BypassFromBeforeTheStart",
                    {"render", "--bypass", "-1-0.05", "silence", "{tmp}/out.wav"},
                    "--bypass range \"-1-0.05\" must run forward from 0 or later"},
        CommandLine{"RenderOptionWithoutItsValue",
                    {"render", "silence", "{tmp}/out.wav", "--tempo"},
                    "--tempo needs a value"},
        CommandLine{"EditorOptionWithoutItsValue",
                    {"editor", "--screenshot", "{tmp}/shot.png", "--block"},
                    "--block needs a value"},
        CommandLine{
            "InfoOptionWithoutItsValue", {"info", "--bundle"}, "info takes only --bundle DIR"},
        CommandLine{"TwoOutputs",
                    {"render", "noise", "{tmp}/o1.wav", "{tmp}/o2.wav"},
                    "render takes INPUT and OUTPUT only: one operand too many, from \""},
        CommandLine{"NoOutput", {"render", "noise"}, "render needs INPUT and OUTPUT"}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

// A file name is no option: its escape bytes are shown too when the file cannot be read.
TEST(PlughostCommandLine, AnInputsNameIsShownEscaped) {
    TemporaryHome home;
    const std::string name = home.path("\x1b[2Jmissing.wav");
    RunResult result = runPlughost({"render", name, home.path("out.wav")}, home.root());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("/\\x1b[2Jmissing.wav: "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
}

} // namespace
