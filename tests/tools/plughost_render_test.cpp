#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"
#include "tools/support/SmfBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace tools_test;

namespace {

constexpr size_t cImpulseFrame = 44100; // the impulse's default second
constexpr size_t cDelayFrames = 15435;  // 350 ms at 44.1 kHz

// Only the delayed signal is heard: dry signal and both filters off.
const std::vector<std::string> cWetOnly = {"--set", "Dry Enabled=Disabled",
                                           "--set", "Filter 1 Enabled=Disabled",
                                           "--set", "Filter 2 Enabled=Disabled"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<size_t> nonZeroFrames(const std::vector<float>& channel, size_t end) {
    std::vector<size_t> frames;
    for (size_t i = 0; i < std::min(end, channel.size()); ++i)
        if (channel[i] != 0.0f)
            frames.push_back(i);
    return frames;
}

class PlughostRender : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return home.path(name); }
    RunResult run(const std::vector<std::string>& arguments) {
        return runPlughost(arguments, home.root());
    }
    // Renders and reads the output back; fails the test when plughost fails.
    Audio render(const std::vector<std::string>& arguments, const std::string& name) {
        RunResult result = run(std::vector<std::string>{"render"} + arguments +
                               std::vector<std::string>{path(name)});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readAudio(path(name));
    }

    TemporaryHome home;
};

// The impulse comes back once per round of feedback, each time as one sample, at exactly the
// delay time, whatever the host's block sizes.
TEST_F(PlughostRender, AnImpulseReturnsAsOneSampleAfterTheDelayAtEveryBlockSize) {
    const auto feedback = std::vector<std::string>{"--set", "Delay Left Feedback=0.5", "--set",
                                                   "Delay Right Feedback=0.5"};
    Audio first;
    for (const char* block : {"512", "1", "64", "random"}) {
        SCOPED_TRACE(block);
        Audio out = render(std::vector<std::string>{"--block", block} + cWetOnly + feedback +
                               std::vector<std::string>{"impulse"},
                           std::string("impulse-") + block + ".wav");
        ASSERT_EQ(out.rate, 44100);
        ASSERT_EQ(out.channels.size(), 2u);
        ASSERT_EQ(out.frames(), size_t(7 * 44100)); // 4 s and the 3 s tail
        for (const auto& channel : out.channels) {
            EXPECT_EQ(nonZeroFrames(channel, cImpulseFrame + 2 * cDelayFrames),
                      std::vector<size_t>{cImpulseFrame + cDelayFrames});
            EXPECT_GT(channel[cImpulseFrame + cDelayFrames], 0.5f);
            // The feedback's round: the next echo, one sample again.
            float second = channel[cImpulseFrame + 2 * cDelayFrames];
            EXPECT_GT(second, 0.0f);
            EXPECT_LT(second, channel[cImpulseFrame + cDelayFrames]);
            EXPECT_EQ(channel[cImpulseFrame + 2 * cDelayFrames + 1], 0.0f);
        }
        if (first.channels.empty())
            first = out;
        else
            EXPECT_EQ(out.channels, first.channels);
    }
}

TEST_F(PlughostRender, TheBypassPassesTheInputThroughBitForBit) {
    Audio input = noise(2, 3 * 44100, 7);
    writeAudio(path("noise.wav"), input);
    Audio whole = render({"--bypass", "0-3", "--tail", "0", path("noise.wav")}, "whole.wav");
    EXPECT_EQ(whole.channels, input.channels);

    // A stretch of bypass inside a render: exactly its frames are the input's.
    Audio part = render({"--bypass", "1-2", "--tail", "0", path("noise.wav")}, "part.wav");
    ASSERT_EQ(part.frames(), input.frames());
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 44100; i < 2 * 44100; ++i)
            ASSERT_EQ(part.channels[c][i], input.channels[c][i]) << c << " " << i;
        EXPECT_NE(part.channels[c][44099], input.channels[c][44099]);
        // Processing resumes after the stretch. Its first frames may equal the input: the dry
        // signal passes unchanged while the filtered wet path is still exactly silent.
        bool processed = false;
        for (size_t i = 2 * 44100; i < 3 * 44100 && !processed; ++i)
            processed = part.channels[c][i] != input.channels[c][i];
        EXPECT_TRUE(processed) << c;
    }
}

// A time in the range may be written with an exponent, whose sign is no dash of the range.
TEST_F(PlughostRender, ABypassRangeTakesTimesWithExponents) {
    const std::vector<std::string> quick = {"--length", "0.5", "--tail", "0", "noise"};
    const struct {
        const char* range;
        const char* plain;
    } cases[] = {{"1e-05-0.3", "0.00001-0.3"}, {"1E-1-2.5e-1", "0.1-0.25"}, {"0-3e-1", "0-0.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        Audio given = render(std::vector<std::string>{"--bypass", c.range} + quick, "given.wav");
        Audio plain = render(std::vector<std::string>{"--bypass", c.plain} + quick, "plain.wav");
        ASSERT_EQ(given.frames(), 22050u);
        EXPECT_EQ(given.channels, plain.channels);
    }
}

TEST_F(PlughostRender, MonoToStereoEqualsStereoWithTheInputOnBothChannels) {
    writeAudio(path("mono.wav"), noise(1, 2 * 44100, 11));
    const std::vector<std::string> settings = {
        "--set", "Delay Left Feedback=0.6",    "--set",  "Delay Right Cross Feedback=0.3",
        "--set", "Delay Right Delay Time=0.1", "--tail", "1"};
    Audio stereo = render(settings + std::vector<std::string>{"--type", "QDsk", path("mono.wav")},
                          "stereo.wav");
    Audio mono = render(settings + std::vector<std::string>{"--type", "QDs1", path("mono.wav")},
                        "mono-out.wav");
    ASSERT_EQ(stereo.frames(), size_t(3 * 44100));
    EXPECT_EQ(mono.channels, stereo.channels);
    EXPECT_NE(stereo.channels[0], stereo.channels[1]);
}

TEST_F(PlughostRender, ASavedStateRestoredRendersIdentically) {
    const std::vector<std::string> settings = {
        "--set", "Delay Left Feedback=0.7",        "--set", "Delay Right Delay Time=0.2",
        "--set", "Filter 1 Response=HP",           "--set", "35=1",
        "--set", "Delay Buffer Read Style=Stretch"};
    Audio saved = render(settings + std::vector<std::string>{"--state-out", path("state"), "noise"},
                         "saved.wav");
    ASSERT_TRUE(fileExists(path("state")));
    Audio restored = render({"--state-in", path("state"), "noise"}, "restored.wav");
    Audio plain = render({"noise"}, "plain.wav");
    ASSERT_FALSE(saved.channels.empty());
    EXPECT_EQ(restored.channels, saved.channels);
    EXPECT_NE(plain.channels, saved.channels);
}

// At 100 bpm a quarter note, the "Note" value, lasts 600 ms: 26460 frames. The meter does
// not change the beat.
TEST_F(PlughostRender, TempoSyncPutsNoteEchoesAtTheBeat) {
    for (const char* meter : {"4/4", "6/8"}) {
        SCOPED_TRACE(meter);
        Audio out = render(std::vector<std::string>{"--tempo", "100", "--meter", meter, "--set",
                                                    "Delay Left Sync=Note", "--set",
                                                    "Delay Right Sync=Note", "--tail", "1"} +
                               cWetOnly + std::vector<std::string>{"impulse"},
                           "sync.wav");
        for (const auto& channel : out.channels)
            EXPECT_EQ(nonZeroFrames(channel, channel.size()),
                      std::vector<size_t>{cImpulseFrame + 26460});
    }
}

// Frames at which a sound starts after at least `gap` silent frames (or at frame 0).
std::vector<size_t> onsets(const std::vector<float>& channel, size_t gap) {
    std::vector<size_t> starts;
    size_t silent = gap;
    for (size_t i = 0; i < channel.size(); ++i) {
        if (channel[i] != 0.0f && silent >= gap)
            starts.push_back(i);
        silent = channel[i] == 0.0f ? silent + 1 : 0;
    }
    return starts;
}

// The built-in clicks sound once a beat, 60 / tempo seconds apart, each on the frame nearest its
// beat; the bypass hands them through unchanged.
TEST_F(PlughostRender, ClicksSoundOnceABeatAtTheTempo) {
    for (double tempo : {100.0, 137.0, 240.0}) {
        SCOPED_TRACE(tempo);
        const std::string tempoText = std::to_string(int(tempo));
        Audio out = render(
            {"--tempo", tempoText, "--length", "3", "--tail", "0", "--bypass", "0-3", "clicks"},
            "clicks.wav");
        ASSERT_EQ(out.frames(), size_t(3 * 44100));
        const double beat = 60.0 / tempo * 44100;
        std::vector<size_t> expected;
        for (int k = 0; k * beat < 3 * 44100; ++k)
            expected.push_back(size_t(std::llround(k * beat)));
        std::vector<size_t> heard = onsets(out.channels[0], 100);
        ASSERT_EQ(heard.size(), expected.size());
        for (size_t k = 0; k < heard.size(); ++k)
            EXPECT_NEAR(double(heard[k]), double(expected[k]), 1.0) << "click " << k;
    }
}

// A tempo-synced square LFO on the dry level of a steady input: the level rises once a cycle,
// halfway through it, counted from the song's start. At 44.1 kHz a cycle of 1/4 bar lasts a
// quarter note, 60 / tempo seconds; in every host block, of any size, it runs on unbroken. The
// level's glide puts the rise up to 3 frames late.
TEST_F(PlughostRender, ATempoSyncedLfoCyclesOnceANoteValueFromTheSongsStart) {
    Audio steady;
    steady.rate = 44100;
    steady.channels.assign(1, std::vector<float>(4 * 44100, 0.5f));
    writeAudio(path("steady.wav"), steady);
    const struct {
        double tempo;
        const char* length;
        double quarters; // a cycle's length
        const char* block;
    } cases[] = {
        {120, "1/4 bar", 1, "512"}, {137, "1/4 bar", 1, "random"}, {90, "1/2 bar", 2, "64"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tempo) + " bpm, " + c.length + ", blocks " + c.block);
        Audio out = render({"--tempo",         std::to_string(c.tempo),
                            "--block",         c.block,
                            "--set",           "LFO 1 WaveForm=Square",
                            "--set",           "LFO 1 SyncMode=Synchronized",
                            "--set",           std::string("LFO 1 SyncFreq=") + c.length,
                            "--set",           "Slot 1 Source=LFO 1",
                            "--set",           "Slot 1 Target=Dry Level",
                            "--set",           "Slot 1 Level=1",
                            "--set",           "Dry Level=0.5",
                            "--set",           "Wet Level=0",
                            "--tail",          "0",
                            path("steady.wav")},
                           "lfo.wav");
        ASSERT_EQ(out.frames(), steady.frames());
        const std::vector<float>& left = out.channels[0];
        const auto [low, high] = std::minmax_element(left.begin(), left.end());
        ASSERT_GT(*high - *low, 0.1f) << "the LFO does not reach the output";
        const float middle = (*low + *high) / 2;
        std::vector<size_t> rises;
        for (size_t i = 1; i < left.size(); ++i)
            if (left[i - 1] < middle && left[i] >= middle)
                rises.push_back(i);
        const double cycle = c.quarters * 60.0 / c.tempo * 44100;
        ASSERT_EQ(rises.size(), size_t(double(left.size()) / cycle + 0.5));
        for (size_t k = 0; k < rises.size(); ++k) {
            const double due = (double(k) + 0.5) * cycle;
            EXPECT_GE(double(rises[k]), due - 1.0) << "rise " << k;
            EXPECT_LE(double(rises[k]), due + 3.0) << "rise " << k;
        }
    }
}

TEST_F(PlughostRender, AProgramChangeSelectsAFactoryPreset) {
    Audio plain = render({"--length", "1", "--tail", "0", "clicks"}, "plain.wav");
    Audio other = render({"--program", "1", "--length", "1", "--tail", "0", "clicks"}, "p1.wav");
    ASSERT_EQ(other.frames(), plain.frames());
    EXPECT_NE(other.channels, plain.channels);
}

// A Standard MIDI File's program change at its start selects the preset --program selects;
// --program makes its change before frame 0, so only the parameters' first glides (well within
// a quarter of a second) differ.
TEST_F(PlughostRender, MidiFromAFileReachesThePlugin) {
    const unsigned char smf[] = {'M', 'T', 'h',  'd',  0,    0,    0,    6,    0,   0,
                                 0,   1,   0x01, 0xE0, 'M',  'T',  'r',  'k',  0,   0,
                                 0,   7,   0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F, 0x00};
    std::ofstream(path("program.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(smf), sizeof(smf));
    const std::vector<std::string> signal = {"--length", "1", "--tail", "0", "clicks"};
    Audio fromFile =
        render(std::vector<std::string>{"--midi", path("program.mid")} + signal, "midi.wav");
    Audio fromOption = render(std::vector<std::string>{"--program", "1"} + signal, "program.wav");
    Audio plain = render(signal, "plain.wav");
    ASSERT_FALSE(fromFile.channels.empty());
    ASSERT_EQ(fromFile.frames(), fromOption.frames());
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 44100 / 4; i < fromFile.frames(); ++i)
            ASSERT_EQ(fromFile.channels[c][i], fromOption.channels[c][i]) << i;
    EXPECT_NE(fromFile.channels, plain.channels);
}

// Events far beyond the render (a delta of 2^28 - 1 ticks at the slowest tempo) are left out,
// not wrapped round to its start.
TEST_F(PlughostRender, MidiEventsAtExtremeTimesLieBeyondTheRender) {
    writeBytes(path("far.mid"),
               smf(0, 1, {{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x01, 0x00, 0xFF, 0x2F, 0x00}}));
    const std::vector<std::string> signal = {"--length", "1", "--tail", "0", "clicks"};
    Audio far = render(std::vector<std::string>{"--midi", path("far.mid")} + signal, "far.wav");
    Audio plain = render(signal, "plain.wav");
    ASSERT_FALSE(far.channels.empty());
    EXPECT_EQ(far.channels, plain.channels);
}

// The program is selected before frame 0, so --set applies on top of it: with the wet level at
// 0 only the dry impulse is heard, none of the preset's echoes.
TEST_F(PlughostRender, SettingsApplyOnTopOfTheProgram) {
    Audio preset = render({"--program", "3", "--tail", "1", "impulse"}, "preset.wav");
    Audio dry =
        render({"--program", "3", "--set", "Wet Level=0", "--tail", "1", "impulse"}, "dry.wav");
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_GT(nonZeroFrames(preset.channels[c], preset.frames()).size(), 1000u);
        EXPECT_EQ(nonZeroFrames(dry.channels[c], dry.frames()), std::vector<size_t>{cImpulseFrame});
    }
}

TEST_F(PlughostRender, AListValueIsGivenByNameOrByIndex) {
    const std::vector<std::string> signal = {"--length", "1", "--tail", "0", "noise"};
    Audio byName =
        render(std::vector<std::string>{"--set", "Filter 1 Slope=48dB"} + signal, "name.wav");
    Audio byIndex =
        render(std::vector<std::string>{"--set", "Filter 1 Slope=2"} + signal, "index.wav");
    Audio plain = render(signal, "plain.wav");
    ASSERT_FALSE(byName.channels.empty());
    EXPECT_EQ(byIndex.channels, byName.channels);
    EXPECT_NE(plain.channels, byName.channels);
}

// Links planted at the names a writer might use for its temporary files are never followed:
// their targets keep their contents. A link at an output's own name stays, and the file it
// leads to takes the output.
TEST_F(PlughostRender, OutputsAreNeverWrittenThroughALink) {
    std::ofstream(path("victim")) << "precious";
    for (const char* name : {"out.wav.plughost-part", "state.plughost-part"})
        std::filesystem::create_symlink(path("victim"), path(name));
    std::filesystem::create_symlink(path("kept.wav"), path("out.wav"));
    std::filesystem::create_symlink(path("kept-state"), path("state"));
    RunResult result = run({"render", "--length", "0.1", "--tail", "0", "--state-out",
                            path("state"), "noise", path("out.wav")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readText(path("victim")), "precious");
    for (const char* name : {"out.wav", "state"})
        EXPECT_TRUE(std::filesystem::is_symlink(path(name))) << name;
    EXPECT_EQ(readAudio(path("kept.wav")).frames(), size_t(4410));
    EXPECT_EQ(readText(path("kept-state")).rfind("PHst", 0), 0u);
}

// Automation lands at its time: the dry signal is heard until 2 s and, once its level has
// glided down, no more.
TEST_F(PlughostRender, AutomationTakesEffectAtItsTime) {
    writeAudio(path("noise.wav"), noise(2, 3 * 44100, 5));
    Audio out = render(
        {"--set", "Wet Level=0", "--automate", "Dry Level@2=0", "--tail", "0", path("noise.wav")},
        "automated.wav");
    Audio input = readAudio(path("noise.wav"));
    ASSERT_EQ(out.frames(), input.frames());
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 44100; i < 2 * 44100; ++i)
            ASSERT_NEAR(out.channels[c][i], input.channels[c][i], 1e-6f) << i;
        for (size_t i = 2 * 44100 + 44100 / 5; i < 3 * 44100; ++i)
            ASSERT_EQ(out.channels[c][i], 0.0f) << i;
    }
}

TEST_F(PlughostRender, TheSummaryNamesPeakRmsAndSpeed) {
    RunResult result = run({"render", "--length", "1", "--tail", "0", "sine:440", path("s.wav")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("left   peak"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("right  peak"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("x real time"), std::string::npos) << result.err;
}

// A NaN passes unseen through a peak, and an infinity makes peak and RMS meaningless: the
// summary says plainly how many samples are not finite and where the first one is.
TEST_F(PlughostRender, TheSummarySaysSoWhenTheOutputIsNotFinite) {
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        SCOPED_TRACE(bad);
        Audio input = noise(2, 44100, 5);
        input.channels[0][22050] = bad;
        input.channels[1][22050] = bad;
        writeAudio(path("bad.wav"), input);
        RunResult result = run({"render", "--tail", "0", path("bad.wav"), path("out.wav")});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        Audio output = readAudio(path("out.wav"));
        ASSERT_EQ(output.frames(), 44100u);
        ASSERT_FALSE(std::isfinite(output.channels[0][22050]));
        EXPECT_NE(result.err.find(" samples are not finite (NaN or infinite), the first at 0.5"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("peak"), std::string::npos) << result.err;
    }
}

// Several samples that are not finite on a channel: the summary counts them all and gives the
// time of the first of them, whatever follows.
TEST_F(PlughostRender, TheSummaryGivesTheFirstOfSeveralSamplesThatAreNotFinite) {
    const float nan = std::nanf("");
    const struct {
        const char* name;
        std::vector<std::pair<size_t, float>> left, right; // frame and value
        const char* leftLine;
        const char* rightLine;
    } cases[] = {
        {"NaNsAtAQuarterAndAHalf",
         {{11025, nan}, {22050, nan}},
         {{11025, nan}, {22050, nan}},
         "left   2 of 44100 samples are not finite (NaN or infinite), the first at 0.250000 s\n",
         "right  2 of 44100 samples are not finite (NaN or infinite), the first at 0.250000 s\n"},
        {"EachKindOnEachChannel",
         {{4410, INFINITY}, {11025, nan}, {33075, -INFINITY}},
         {{22050, nan}, {22051, -INFINITY}, {40000, INFINITY}, {44099, nan}},
         "left   3 of 44100 samples are not finite (NaN or infinite), the first at 0.100000 s\n",
         "right  4 of 44100 samples are not finite (NaN or infinite), the first at 0.500000 s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Audio input = noise(2, 44100, 5);
        for (const auto& [frame, value] : c.left)
            input.channels[0][frame] = value;
        for (const auto& [frame, value] : c.right)
            input.channels[1][frame] = value;
        writeAudio(path("bad.wav"), input);
        RunResult result = run({"render", "--tail", "0", path("bad.wav"), path("out.wav")});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find(c.leftLine), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.rightLine), std::string::npos) << result.err;
    }
}

TEST_F(PlughostRender, InfoListsTheGroupTheTypesAndEveryControl) {
    RunResult result = run({"info", "--bundle", builtBundle()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* text :
         {"names: Quellmark Duskvale|Duskvale", "manufacturer: Quellmark (Quel)",
          "QDsk  stereo in, stereo out", "QDs1  mono in, stereo out",
          "   1    -  Master Bypass  on/off  off, on  default off",
          " 181  179  Dry Enabled  list  Disabled, Enabled",
          "   3  (0/3)      Dub/Filtered Dub Delay", "  17  (0/17)     Default Setting"})
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
}

} // namespace
