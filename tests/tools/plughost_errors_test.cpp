/*
 * Runs plughost with wrong arguments, damaged input files and outputs that cannot be written, and
 * checks how it fails. A table of cases drives one parameterised test: each case gets a fresh
 * temporary folder filled with the same damaged files, its arguments are completed with two output
 * paths, and the run must end with one matching line and an empty output folder. The separate
 * tests after it cover what the table cannot express: memory use, the order in which outputs are
 * written, a standard error that is full, and the help text, which must succeed.
 */
#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"
#include "tools/support/SmfBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tools_test;

namespace {

// One row of the table. The name becomes part of the test's name, so it has to be unique and made
// of letters and digits, as GoogleTest requires.
struct ErrorCase {
    const char* name;
    // These stand between the word "render" and the output paths that the test adds, so a case
    // ends with its input signal or file.
    std::vector<std::string> arguments; // "{tmp}" stands for the temporary folder
    const char* message;                // a part of the one line
};

// GoogleTest finds this by its name and argument type, and then prints the case's name instead of
// a dump of the struct's bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

// A delta time of 0, then the meta event FF 2F with length 0. Tracks that should fail for another
// reason end with it, so that a missing end is not what gets reported.
const Bytes cEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// The left side is taken by value, so constants such as cEndOfTrack can be joined without being
// changed.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A float WAV of 100 stereo frames (844 bytes) whose header claims `rate`.
Bytes forgedRateWav(const std::string& scratch, uint32_t rate) {
    // A real file is written first and then patched, so everything but the rate is as the writer
    // made it. The scratch file stays on disk; the caller decides whether to remove it.
    writeAudio(scratch, noise(2, 100, 3));
    std::string text = readText(scratch);
    Bytes bytes(text.begin(), text.end());
    // The rate lies 12 bytes after the start of "fmt ": 4 for the name, 4 for the chunk size, 2
    // for the format and 2 for the channel count. It is stored low byte first, so 4000 (0x0FA0)
    // becomes A0 0F 00 00.
    size_t fmt = text.find("fmt ");
    for (int i = 0; i < 4; ++i)
        bytes[fmt + 12 + size_t(i)] = static_cast<unsigned char>(rate >> (8 * i));
    return bytes;
}

// The files the cases read.
void writeFixtures(const TemporaryHome& home) {
    std::ofstream(home.path("not-midi.mid")) << "this is no MIDI file\n";
    std::ofstream(home.path("bad-state")) << "PHst";
    // State files and WAVs are in this list too, not just MIDI. The expected messages depend on
    // the byte layout: 14 bytes of file header and 8 of track header put the first event at byte
    // 22. So the five-byte number is reported at 22, and the stray 0x3C, which follows a delta of
    // one byte, at 23. The length 0xFFFFFFF0 is the 4294967280 of the huge track. In the sysex,
    // 0x81 0x00 means 1 * 128 + 0 = 128 bytes with one left. missing-track.mid announces two
    // tracks and holds one.
    const std::vector<std::pair<const char*, Bytes>> midi = {
        {"huge-track.mid", Bytes{'M', 'T', 'h', 'd', 0,   0,   0,   6,    0,    0,    0,
                                 1,   0,   96,  'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0} +
                               cEndOfTrack},
        {"no-end.mid", smf(0, 96, {{0x00, 0x90, 0x3C, 0x64}})},
        {"no-status.mid", smf(0, 96, {Bytes{0x00, 0x3C, 0x64} + cEndOfTrack})},
        {"long-number.mid",
         smf(0, 96, {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 1} + cEndOfTrack})},
        {"short-header.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}},
        {"format-2.mid", smf(2, 96, {cEndOfTrack})},
        {"bad-tempo.mid", smf(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1} + cEndOfTrack})},
        {"sysex-past-end.mid", smf(0, 96, {{0x00, 0xF0, 0x81, 0x00, 0xF7}})},
        {"missing-track.mid", smf(1, 2, 96, {cEndOfTrack})},
        {"data-as-status.mid", smf(0, 96, {Bytes{0x00, 0x90, 0x3C, 0x90} + cEndOfTrack})},
        {"empty-state", stateFile({})},
        {"foreign-state", stateFile({{"xxxx", {1, 2, 3, 4}}})},
        // The preset-name chunk with a size field below its 120 bytes.
        {"refused-state", stateFile({{"QMPr", Bytes(120, 0)}})},
        {"forged-rate.wav", forgedRateWav(home.path("scratch.wav"), 0x7FFFFFFF)},
        {"slow-rate.wav", forgedRateWav(home.path("scratch.wav"), 4000)},
    };
    for (const auto& [name, bytes] : midi)
        writeBytes(home.path(name), bytes);
    // Both forged WAVs are built through this file while the list above is initialised, so it can
    // go only now.
    std::remove(home.path("scratch.wav").c_str());
    // A valid file apart from its three channels, so the channel count is what the run must object
    // to.
    writeAudio(home.path("three.wav"), noise(3, 100, 4));
}

// Holds no state of its own: the folder and the files are made inside the test body, so no case
// sees what another left behind.
class PlughostErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every failure is one line naming what is wrong, a non-zero exit and neither output file nor
// any temporary file beside them.
TEST_P(PlughostErrors, OneLineANonZeroExitAndNoOutput) {
    TemporaryHome home;
    writeFixtures(home);
    // The outputs get a folder of their own, away from the damaged inputs, so that the final check
    // can simply ask for an empty folder.
    std::filesystem::create_directory(home.path("out"));
    const ErrorCase& c = GetParam();
    std::vector<std::string> arguments{"render"};
    // A copy, because the table's own strings must keep their "{tmp}".
    for (std::string argument : c.arguments) {
        // Replaces the first "{tmp}" in an argument, whose 5 characters give the length below; a
        // second one in the same argument would stay as it is.
        if (size_t at = argument.find("{tmp}"); at != std::string::npos)
            argument.replace(at, 5, home.root());
        arguments.push_back(argument);
    }
    // The WAV path follows the case's input as the last positional argument, and a state file is
    // asked for as well. {"--midi", "{tmp}/none.mid", "silence"} thus runs as: render --midi
    // <home>/none.mid silence <home>/out/out.wav --state-out <home>/out/state.
    arguments.push_back(home.path("out/out.wav"));
    arguments.push_back("--state-out");
    arguments.push_back(home.path("out/state"));
    RunResult result = runPlughost(arguments, home.root());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_LT(result.exitCode, 128) << "killed by a signal";
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(folderEntries(home.path("out")), std::vector<std::string>{});
}

// Several rows sit right at a limit: index 180 where 179 is the last, program 18 where 17 is, and
// 3600 s plus a tail of 1 s against one hour. Automation at 7 s in a render of 7 s shows that the
// end itself is already too late. Program 130 is reported as 1/2 because 130 = 1 * 128 + 2. The
// times 1e300 and 1e19 do not fit a signed 64-bit integer, so they have to be compared before any
// conversion to one. A changed message in plughost needs its row changed here.
INSTANTIATE_TEST_SUITE_P(
    Errors, PlughostErrors,
    ::testing::Values(
        ErrorCase{"MissingInput", {"{tmp}/missing.wav"}, "cannot read audio file"},
        ErrorCase{"UnknownParameter",
                  {"--set", "Warp Drive=1", "silence"},
                  "unknown parameter \"Warp Drive\""},
        ErrorCase{"UnknownParameterIndex",
                  {"--set", "180=1", "silence"},
                  "no parameter with index 180 (0 to 179)"},
        // An index is decimal digits alone; anything else is a name.
        ErrorCase{"SignedIndex", {"--set", "+3=1", "silence"}, "unknown parameter \"+3\""},
        ErrorCase{"IndexAfterABlank", {"--set", " 3=1", "silence"}, "unknown parameter \" 3\""},
        ErrorCase{"SignedListIndex",
                  {"--set", "Filter 1 Slope=+1", "silence"},
                  "out of range: one of (12dB, 24dB, 48dB)"},
        ErrorCase{
            "ValueOutOfRange", {"--set", "Delay Left Feedback=1.5", "silence"}, "out of range"},
        ErrorCase{"ListValueOutOfRange",
                  {"--set", "Filter 1 Slope=96dB", "silence"},
                  "out of range: one of (12dB, 24dB, 48dB) or an index from 0 to 2"},
        ErrorCase{"ListIndexOutOfRange",
                  {"--set", "Filter 1 Slope=3", "silence"},
                  "an index from 0 to 2"},
        ErrorCase{"AutomatedValueOutOfRange",
                  {"--automate", "Dry Level@1=-1", "silence"},
                  "out of range"},
        ErrorCase{"AutomationAfterTheRender",
                  {"--automate", "Dry Level@7=0", "silence"},
                  "--automate time 7 s lies beyond the end of the render (7 s"},
        ErrorCase{"AutomationAtAHugeTime",
                  {"--automate", "Dry Level@1e300=0", "silence"},
                  "--automate time 1e+300 s lies beyond the end"},
        ErrorCase{"AutomationAtNoNumber",
                  {"--automate", "Dry Level@nan=0", "silence"},
                  "--automate time must be a number"},
        ErrorCase{"BypassAfterTheRender",
                  {"--bypass", "8-9", "silence"},
                  "--bypass start 8 s lies beyond the end"},
        ErrorCase{"BypassEndingAfterTheRender",
                  {"--bypass", "1-1e19", "silence"},
                  "--bypass end 1e+19 s lies beyond the end"},
        ErrorCase{"ProgramBeyondTheStore",
                  {"--program", "18", "silence"},
                  "--program 18 (0/18): the plug-in has 18 programs, 0 to 17"},
        ErrorCase{"ProgramInABankBeyondTheStore",
                  {"--program", "130", "silence"},
                  "--program 130 (1/2): the plug-in has 18 programs"},
        ErrorCase{"RenderLongerThanAnHour",
                  {"--length", "3600", "--tail", "1", "silence"},
                  "plughost renders at most one hour"},
        ErrorCase{"ForgedSampleRate",
                  {"{tmp}/forged-rate.wav"},
                  "has a sample rate of 2147483647 Hz; plughost takes 8000 to 384000 Hz"},
        ErrorCase{
            "SampleRateBelowTheRange", {"{tmp}/slow-rate.wav"}, "has a sample rate of 4000 Hz"},
        ErrorCase{"ThreeChannels", {"{tmp}/three.wav"}, "has 3 channels"},
        ErrorCase{"UnreadableMidiFile",
                  {"--midi", "{tmp}/not-midi.mid", "silence"},
                  "cannot read MIDI file"},
        ErrorCase{"MidiTrackLongerThanTheFile",
                  {"--midi", "{tmp}/huge-track.mid", "silence"},
                  "huge-track.mid: byte 22: track 0 of 4294967280 bytes runs past the end"},
        ErrorCase{"MidiTrackWithoutItsEnd",
                  {"--midi", "{tmp}/no-end.mid", "silence"},
                  "track 0 ends without an end-of-track event"},
        ErrorCase{"MidiDataWithoutAStatus",
                  {"--midi", "{tmp}/no-status.mid", "silence"},
                  "byte 23: data byte 0x3C without a status"},
        ErrorCase{"MidiNumberOfFiveBytes",
                  {"--midi", "{tmp}/long-number.mid", "silence"},
                  "byte 22: a variable-length number longer than four bytes"},
        ErrorCase{"MidiHeaderCutShort",
                  {"--midi", "{tmp}/short-header.mid", "silence"},
                  "the header of 6 bytes runs past the end (2 left)"},
        ErrorCase{"MidiFormat2",
                  {"--midi", "{tmp}/format-2.mid", "silence"},
                  "format 2; only formats 0 and 1 are read"},
        ErrorCase{"MidiTempoOfTwoBytes",
                  {"--midi", "{tmp}/bad-tempo.mid", "silence"},
                  "a tempo event of 2 bytes, not 3"},
        ErrorCase{"MidiSysexPastTheEnd",
                  {"--midi", "{tmp}/sysex-past-end.mid", "silence"},
                  "a system-exclusive event of 128 bytes runs past the end"},
        ErrorCase{"MidiTrackMissing",
                  {"--midi", "{tmp}/missing-track.mid", "silence"},
                  "the file ends after 1 of 2 tracks"},
        ErrorCase{"MidiStatusInsideAMessage",
                  {"--midi", "{tmp}/data-as-status.mid", "silence"},
                  "status 0x90 where a data byte of 0x90 belongs"},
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
        ErrorCase{"StateOfNoChunks",
                  {"--state-in", "{tmp}/empty-state", "silence"},
                  "holds no chunk; it restores nothing"},
        ErrorCase{"StateOfAnotherPlugin",
                  {"--state-in", "{tmp}/foreign-state", "silence"},
                  "restores nothing: no chunk of the plug-in among xxxx"},
        ErrorCase{"StateChunkRefused",
                  {"--state-in", "{tmp}/refused-state", "silence"},
                  "the plug-in refused its chunk QMPr"},
        ErrorCase{"UnknownOption", {"--warp", "9", "silence"}, "unknown option --warp"},
        ErrorCase{"UnknownSignal", {"sine:-3"}, "sine frequency"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A header that claims a sample rate of 2^31 - 1 Hz is refused before anything is allocated
// for the render.
TEST(PlughostLimits, AForgedSampleRateIsRefusedWithLittleMemory) {
    TemporaryHome home;
    writeBytes(home.path("forged.wav"), forgedRateWav(home.path("scratch.wav"), 0x7FFFFFFF));
    RunResult result =
        runPlughost({"render", home.path("forged.wav"), home.path("out.wav")}, home.root());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("sample rate of 2147483647 Hz"), std::string::npos) << result.err;
    // A peak of 0 would mean that nothing was measured, and would pass the upper bound below
    // unnoticed.
    EXPECT_GT(result.peakKilobytes, 0);
    // 64 MiB. One second of a single float channel at the claimed rate would need 2147483647 * 4
    // bytes, about 8.6 GB, so a buffer sized from the header cannot stay below this.
    EXPECT_LT(result.peakKilobytes, 64 * 1024);
}

// The state is saved after the render, the WAV last: when the WAV cannot be written, the run
// leaves no state file either.
TEST(PlughostLimits, AFailedWavWriteLeavesNoStateFile) {
    // The state path is writable and the WAV's folder is missing, so the WAV is the one output
    // that can fail. The short length without a tail keeps the render brief.
    TemporaryHome home;
    RunResult result =
        runPlughost({"render", "--length", "0.1", "--tail", "0", "--state-out", home.path("state"),
                     "noise", home.path("no-such-folder/out.wav")},
                    home.root());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
    EXPECT_FALSE(fileExists(home.path("state")));
}

// The run's last line waits a second at most for a standard error that takes nothing, also when
// the line is longer than the room a pipe left almost full has (here one page): what fits is
// written, and the run ends.
TEST(PlughostLimits, ALongLastLineWaitsASecondAtMostForAStandardErrorLeftFull) {
    TemporaryHome home;
    // The background run sends its standard error to this name in the home folder, so a FIFO
    // created here beforehand takes the place of the ordinary file.
    const std::string err = home.path("plughost.err");
    ASSERT_EQ(0, mkfifo(err.c_str(), 0600));
    // The reading end comes first: a non-blocking open for writing fails with ENXIO while a FIFO
    // has no reader. Close-on-exec keeps both descriptors out of the plughost process.
    const int reader = open(err.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int filler = open(err.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    // 4096 bytes is PIPE_BUF on Linux, and a non-blocking write of at most that size goes in whole
    // or not at all. The loop below therefore stops with filled being exactly the number of bytes
    // in the pipe.
    const std::vector<char> page(4096, 'x');
    size_t filled = 0;
    while (write(filler, page.data(), page.size()) > 0)
        filled += page.size();
    std::vector<char> taken(page.size());
    // Makes room for exactly one page. filled is not reduced, as the run is expected to fill that
    // page again.
    ASSERT_EQ(ssize_t(page.size()), read(reader, taken.data(), taken.size()));

    std::vector<std::string> arguments{"render", "--set", "", "silence", home.path("out.wav")};
    // The unknown name alone has 6000 characters and the error line quotes it, so the line cannot
    // fit in the free 4096 bytes.
    arguments[2].assign(6000, 'w').append("=1");
    const auto started = std::chrono::steady_clock::now();
    BackgroundRun run(arguments, home.root());
    ASSERT_TRUE(run.started());
    // Against a run that never ends; the bound is checked below.
    for (siginfo_t exited{}; exited.si_pid == 0 &&
                             std::chrono::steady_clock::now() - started < std::chrono::seconds(60);)
        if (waitid(P_PID, id_t(run.processId()), &exited, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            exited.si_pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop polls every 10 ms, which adds little to the time. WNOWAIT left the ended process to
    // be collected, so finishWithin can still obtain its exit code.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Removing the name leaves the pipe itself alone: the open descriptors still reach what it
    // holds.
    std::remove(err.c_str()); // read here, not by the run's end
    const RunResult result = run.finishWithin(1);
    // Gathers the filler and the run's text together. The reader does not block, so an empty pipe
    // ends the loop even though the filler is still open.
    std::string said;
    char bytes[4096];
    for (ssize_t got; (got = read(reader, bytes, sizeof bytes)) > 0;)
        said.append(bytes, size_t(got));
    close(filler);
    close(reader);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_LE(seconds, 4); // a second, with a margin for a loaded machine
    // One page was taken out and one page of the message went in, so the total is unchanged. If 16
    // pages fitted, 65536 bytes come back, and the message starts after the 15 pages of filler
    // left, at 61440.
    ASSERT_EQ(filled, said.size());
    EXPECT_EQ(filled - page.size(),
              said.find("plughost: unknown parameter \"www", filled - page.size()));
}

TEST(PlughostLimits, HelpPrintsTheUsageAndSucceeds) {
    TemporaryHome home;
    // Help has to win wherever it stands: alone, as a command, after an option with its value, or
    // after an input whose output path is still missing. The first entry spells out its type so
    // that the plain lists after it can be read as the same.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--help"},
                                               {"help"},
                                               {"help", "render"},
                                               {"render", "--help"},
                                               {"render", "-h"},
                                               {"render", "--tempo", "100", "-h"},
                                               {"render", "clicks", "--help"},
                                               {"editor", "--screenshot", "shot.png", "-h"},
                                               {"info", "--help"}}) {
        RunResult result = runPlughost(arguments, home.root());
        EXPECT_EQ(result.exitCode, 0) << arguments.back();
        // rfind from position 0 can match only at the very start, so the usage must open the
        // output.
        EXPECT_EQ(result.out.rfind("usage: plughost", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("at most one hour"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

} // namespace
