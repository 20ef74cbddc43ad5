// Audio files as inputs as a new user hands them to plughost: empty ones, cut ones, ones libsndfile
// cannot read, and options that would not apply to them.

#include "support/OwnXServer.h"
#include "support/TemporaryHome.h"
#include "support/XDisplayLock.h"
#include "tools/support/EditorWindowX.h"
#include "tools/support/Plughost.h"
#include "tools/support/WindowSessions.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace tools_test;

namespace {

using Bytes = std::vector<unsigned char>;

// A 16-bit stereo PCM WAV at 44.1 kHz of 44 bytes whose data chunk is empty.
Bytes emptyWav() {
    return {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
            ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1,
            2,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
}

class PlughostAudioInputs : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return home.path(name); }
    RunResult run(const std::vector<std::string>& arguments) {
        return runPlughost(arguments, home.root());
    }
    static int lines(const std::string& text) {
        return int(std::count(text.begin(), text.end(), '\n'));
    }

    TemporaryHome home;
};

// An input of no frames plays as silence: the editor, which repeats its input, neither hangs
// nor spins; a render of it is as long as its tail.
TEST_F(PlughostAudioInputs, AnEmptyInputPlaysAsSilence) {
    writeBytes(path("empty.wav"), emptyWav());
    writeAudio(path("short.wav"), noise(1, 100, 9)); // repeated many times a block
    writeBytes(path("wait.txt"), {'w', 'a', 'i', 't', ' ', '5', '0', '\n'});
    for (const char* input : {"empty.wav", "short.wav"}) {
        SCOPED_TRACE(input);
        // Each run's outputs are its own.
        std::remove(path("shot.png").c_str());
        std::remove(path("state").c_str());
        BackgroundRun editor({"editor", "--block", "64", path(input), "--screenshot",
                              path("shot.png"), "--state-out", path("state"), "--script",
                              path("wait.txt")},
                             home.root());
        RunResult result = editor.finishWithin(60);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(fileExists(path("shot.png")));
        EXPECT_TRUE(fileExists(path("state")));
    }

    RunResult render = run({"render", "--tail", "0.1", path("empty.wav"), path("tail.wav")});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    Audio tail = readAudio(path("tail.wav"));
    EXPECT_EQ(tail.frames(), 4410u);
    for (const std::vector<float>& channel : tail.channels)
        EXPECT_EQ(*std::max_element(channel.begin(), channel.end()), 0.0f);
}

// In the window the audio thread plays an empty input as silence too, so the session ends as
// soon as the window closes, with its state written.
TEST_F(PlughostAudioInputs, AnEmptyInputInTheWindowEndsWhenTheWindowCloses) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        GTEST_SKIP() << "no X display (run the tests through scripts/with-xvfb)";
    const int lock = lockXDisplay(displayName);
    ASSERT_GE(lock, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    writeBytes(path("empty.wav"), emptyWav());
    BackgroundRun editor({"editor", path("empty.wav"), "--state-out", path("state")}, home.root());
    ShownWindow shown;
    EXPECT_TRUE(waitForEditorWindow(display, "Quellmark Duskvale", shown));
    if (shown.window)
        closeWindow(display, shown.window);
    RunResult result = editor.finishWithin(60);
    XCloseDisplay(display);
    close(lock);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fileExists(path("state")));
}

// A render of nothing at all writes an empty WAV and a summary without infinite numbers.
TEST_F(PlughostAudioInputs, ARenderOfNoFramesSaysSoWithoutInfinity) {
    writeBytes(path("empty.wav"), emptyWav());
    RunResult result = run({"render", "--tail", "0", path("empty.wav"), path("out.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readAudio(path("out.wav")).frames(), 0u);
    EXPECT_EQ(result.err.find("inf"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("out.wav: 0.000 s at 44100 Hz"), std::string::npos) << result.err;
}

// A FLAC file of `frames` frames of mono silence at 8 kHz, written a block at a time.
void writeSilentFlac(const std::string& path, long long frames) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    const std::vector<float> silence(65536, 0.0f);
    for (long long left = frames; file && left > 0; left -= 65536)
        sf_writef_float(file, silence.data(), std::min<long long>(left, 65536));
    sf_close(file);
}

// The FLAC file at `path` as a streaming encoder leaves it: STREAMINFO's 36-bit count of samples
// (the low 4 bits of byte 21 and bytes 22 to 25) is 0, the length open.
Bytes withOpenLength(const std::string& path) {
    const std::string text = readText(path);
    Bytes bytes(text.begin(), text.end());
    EXPECT_EQ(text.compare(0, 4, "fLaC"), 0);
    EXPECT_EQ(bytes.at(4) & 0x7f, 0) << "STREAMINFO comes first";
    bytes.at(21) &= 0xf0;
    std::fill(bytes.begin() + 22, bytes.begin() + 26, 0);
    return bytes;
}

// A FLAC stream whose length is left open plays to its end as the same stream with its length
// given does, and in the editor it starts again; one that goes on past the hour is refused.
TEST_F(PlughostAudioInputs, AFlacOfOpenLengthPlaysToItsEnd) {
    writeFlac(path("known.flac"), noise(2, 30000, 11));
    writeBytes(path("open.flac"), withOpenLength(path("known.flac")));
    for (const char* name : {"known", "open"}) {
        SCOPED_TRACE(name);
        RunResult result = run({"render", "--tail", "0", path(std::string(name) + ".flac"),
                                path(std::string(name) + ".wav")});
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    Audio known = readAudio(path("known.wav"));
    EXPECT_EQ(known.frames(), 30000u);
    EXPECT_EQ(readAudio(path("open.wav")).channels, known.channels);

    writeBytes(path("wait.txt"), {'w', 'a', 'i', 't', ' ', '1', '5', '0', '0', '\n'});
    RunResult editor = run({"editor", path("open.flac"), "--screenshot", path("shot.png"),
                            "--script", path("wait.txt")});
    EXPECT_EQ(editor.exitCode, 0) << editor.err;
    EXPECT_TRUE(fileExists(path("shot.png")));

    // Exactly the hour is taken: the editor opens it, counting its frames, without rendering it.
    writeSilentFlac(path("hour.flac"), 3600LL * 8000);
    writeBytes(path("hour.flac"), withOpenLength(path("hour.flac")));
    RunResult exact = run({"editor", path("hour.flac"), "--screenshot", path("hour.png")});
    EXPECT_EQ(exact.exitCode, 0) << exact.err;
    EXPECT_TRUE(fileExists(path("hour.png")));

    writeSilentFlac(path("hour.flac"), 3600LL * 8000 + 1);
    writeBytes(path("hour.flac"), withOpenLength(path("hour.flac")));
    RunResult hour = run({"render", "--tail", "0", path("hour.flac"), path("hour.wav")});
    EXPECT_EQ(hour.exitCode, 1);
    EXPECT_NE(hour.err.find("is longer than plughost's limit of one hour"), std::string::npos)
        << hour.err;
    EXPECT_FALSE(fileExists(path("hour.wav")));
}

// What libsndfile finds wrong reaches the user in plughost's words, naming the file.
TEST_F(PlughostAudioInputs, AnUnreadableFileIsDescribedInPlughostsWords) {
    writeBytes(path("text.wav"), Bytes{'n', 'o', ' ', 'a', 'u', 'd', 'i', 'o', '\n'});
    writeBytes(path("nothing.wav"), {});
    Bytes cut = emptyWav();
    cut.resize(30);
    writeBytes(path("cut.wav"), cut);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.wav", "No such file or directory"},
        {"text.wav", "it is not an audio file of a format plughost reads"},
        {"nothing.wav", "it is not an audio file of a format plughost reads"},
        {"cut.wav", "it is damaged or not an audio file plughost reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result = run({"render", path(c.name), path("out.wav")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err,
                  "plughost: cannot read audio file " + path(c.name) + ": " + c.reason + "\n");
        EXPECT_FALSE(fileExists(path("out.wav")));
    }
}

// A file cut short of the frames its header gives fails the render, saying where it ends, rather
// than rendering to the header's length with the last block read heard again.
TEST_F(PlughostAudioInputs, AFileCutShortOfItsHeadersLengthFails) {
    writeFlac(path("whole.flac"), noise(2, 44100, 6));
    const std::string whole = readText(path("whole.flac"));
    ASSERT_GT(whole.size(), 10000u);
    writeBytes(path("cut.flac"), Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)));
    RunResult result = run({"render", "--tail", "0", path("cut.flac"), path("out.wav")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(lines(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("audio file " + path("cut.flac") + " ends after "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(" of the 44100 frames its header gives"), std::string::npos)
        << result.err;
    EXPECT_FALSE(fileExists(path("out.wav")));
}

Bytes fileBytes(const std::string& path) {
    const std::string text = readText(path);
    return Bytes(text.begin(), text.end());
}

// The formats whose header gives the length of their data in bytes, each as a file of 1 s of
// stereo noise at 44.1 kHz takes it.
struct HeaderFormat {
    const char* name; // also the file's extension
    int format;
    size_t frameBytes;
};

const HeaderFormat cHeaderFormats[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4},
    {"rifx", SF_FORMAT_WAV | SF_FORMAT_PCM_24 | SF_ENDIAN_BIG, 6},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 4},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 4},
    {"aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 8}, // libsndfile writes float AIFF as AIFC
    {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 4},
    {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 4},
    {"dns", SF_FORMAT_AU | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 4}, // AU little-endian
};

void PrintTo(const HeaderFormat& format, std::ostream* out) {
    *out << format.name;
}

class PlughostCutAudio : public PlughostAudioInputs,
                         public ::testing::WithParamInterface<HeaderFormat> {};

// libsndfile counts only the frames such a file holds: one cut short (in half, inside a frame
// with most formats, or by its last frame) is refused saying where it ends, as a FLAC file is,
// rather than rendered shorter with status 0. It is refused as it is opened, before the plug-in
// is loaded: the line is the same where the bundle named is missing.
TEST_P(PlughostCutAudio, IsRefusedSayingWhereItEnds) {
    const HeaderFormat& f = GetParam();
    const std::string whole = path(std::string("whole.") + f.name);
    writeAudioAs(whole, noise(2, 44100, 8), f.format);
    const Bytes bytes = fileBytes(whole);
    ASSERT_GT(bytes.size(), 44100 * f.frameBytes);
    const size_t dataStart = bytes.size() - 44100 * f.frameBytes; // nothing follows the data
    ASSERT_EQ(run({"render", "--tail", "0", whole, path("out.wav")}).exitCode, 0);
    EXPECT_EQ(readAudio(path("out.wav")).frames(), 44100u);

    const std::string cut = path(std::string("cut.") + f.name);
    for (size_t length : {bytes.size() / 2, bytes.size() - f.frameBytes}) {
        SCOPED_TRACE(length);
        writeBytes(cut, Bytes(bytes.begin(), bytes.begin() + long(length)));
        std::remove(path("out.wav").c_str());
        RunResult result = run({"render", "--tail", "0", cut, path("out.wav")});
        EXPECT_EQ(result.exitCode, 1);
        const std::string line = "plughost: audio file " + cut + " ends after " +
                                 std::to_string((length - dataStart) / f.frameBytes) +
                                 " of the 44100 frames its header gives\n";
        EXPECT_EQ(result.err, line);
        EXPECT_FALSE(fileExists(path("out.wav")));
        result = run({"render", "--bundle", path("missing.bundle"), cut, path("out.wav")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, line);
    }
}

// The editor refuses a cut file before its window opens, rather than ending the session by
// itself once playback reaches the cut: no window is ever made on the display.
TEST_F(PlughostAudioInputs, ACutFileIsRefusedBeforeTheEditorsWindowOpens) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, display);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    writeAudioAs(path("whole.wav"), noise(2, 4 * 44100, 8), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const Bytes bytes = fileBytes(path("whole.wav"));
    writeBytes(path("cut.wav"), Bytes(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    const size_t held = (bytes.size() / 2 - (bytes.size() - 4 * 44100 * 4)) / 4;
    RunResult result;
    {
        DisplayVariable own(server.name());
        // A bound against a session that does not end, far above a run's time.
        result =
            BackgroundRun({"editor", "--state-out", path("state"), path("cut.wav")}, home.root())
                .finishWithin(60);
    }
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "plughost: audio file " + path("cut.wav") + " ends after " +
                              std::to_string(held) + " of the 176400 frames its header gives\n");
    EXPECT_FALSE(fileExists(path("state")));
    XSync(display, False);
    int windowsMade = 0;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        windowsMade += event.type == CreateNotify;
    }
    XCloseDisplay(display);
    EXPECT_EQ(windowsMade, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlughostCutAudio, ::testing::ValuesIn(cHeaderFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// A 32-bit size written into the header after the first `tag`, `after` bytes on.
struct HeaderPatch {
    const char* tag;
    size_t after;
    uint32_t value;
};

void patchHeader(Bytes& bytes, int format, const std::vector<HeaderPatch>& patches) {
    const bool bigEndian = (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV;
    for (const HeaderPatch& patch : patches) {
        auto at = std::search(bytes.begin(), bytes.end(), patch.tag, patch.tag + 4);
        ASSERT_LT(at + 4 + long(patch.after) + 4, bytes.end()) << patch.tag;
        at += 4 + long(patch.after);
        for (int i = 0; i < 4; ++i)
            at[bigEndian ? 3 - i : i] = (unsigned char)(patch.value >> (8 * i));
    }
}

struct UnmatchedHeader {
    const char* name;
    const char* extension;
    int format;
    int channels;
    size_t frames;
    std::vector<HeaderPatch> patches;
    bool dropLastByte;
};

void PrintTo(const UnmatchedHeader& header, std::ostream* out) {
    *out << header.name;
}

class PlughostUnmatchedHeader : public PlughostAudioInputs,
                                public ::testing::WithParamInterface<UnmatchedHeader> {};

// A header may state more than its file holds without the file being cut: a writer to a pipe
// leaves the length open (sox and arecord write a size of about 2 GiB, others all ones), and a
// chunk's size may count the pad byte that makes it even. Each plays the frames the file holds.
TEST_P(PlughostUnmatchedHeader, PlaysWhatTheFileHolds) {
    const UnmatchedHeader& c = GetParam();
    const std::string file = path(std::string("in.") + c.extension);
    writeAudioAs(file, noise(c.channels, c.frames, 9), c.format);
    Bytes bytes = fileBytes(file);
    ASSERT_NO_FATAL_FAILURE(patchHeader(bytes, c.format, c.patches));
    if (c.dropLastByte)
        bytes.pop_back();
    writeBytes(file, bytes);
    RunResult result = run({"render", "--tail", "0", file, path("out.wav")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readAudio(path("out.wav")).frames(), c.frames);
}

const UnmatchedHeader cUnmatchedHeaders[] = {
    {"WavFromSoxToAPipe",
     "wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     2,
     44100,
     {{"RIFF", 0, 0x7ffff024}, {"data", 0, 0x7ffff000}},
     false},
    {"WavFromArecordToAPipe",
     "wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     2,
     44100,
     {{"RIFF", 0, 0x80000024}, {"data", 0, 0x80000000}},
     false},
    {"WavOfDataLengthAllOnes",
     "wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     2,
     44100,
     {{"RIFF", 0, 0xffffffff}, {"data", 0, 0xffffffff}},
     false},
    {"AiffFromSoxToAPipe",
     "aiff",
     SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
     2,
     44100,
     {{"FORM", 0, 0x7f00004e}, {"COMM", 6, 0x7f000000 / 4}, {"SSND", 0, 0x7f000008}},
     false},
    {"AifcFromSoxToAPipe",
     "aifc",
     SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
     2,
     44100,
     {{"FORM", 0, 0x7f00004e}, {"COMM", 6, 0x7f000000 / 8}, {"SSND", 0, 0x7f000008}},
     false},
    {"AuFromSoxToAPipe",
     "au",
     SF_FORMAT_AU | SF_FORMAT_PCM_16,
     2,
     44100,
     {{".snd", 4, 0xffffffff}},
     false},
    // 8-bit mono of an odd number of frames: the size counts the pad byte the file ends without.
    {"WavCountingItsPadByte",
     "wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
     1,
     44101,
     {{"data", 0, 44102}},
     true},
    {"AiffCountingItsPadByte",
     "aiff",
     SF_FORMAT_AIFF | SF_FORMAT_PCM_S8,
     1,
     44101,
     {{"SSND", 0, 8 + 44102}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Headers, PlughostUnmatchedHeader, ::testing::ValuesIn(cUnmatchedHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

// A header that gives more than an hour for a file that holds a second is a cut file, and is
// refused as one, not as one too long: 1 GB of data (about 100 minutes), and 2.4 GB, a size a
// real file past 2 GiB has, not one a writer to a pipe leaves open.
TEST_F(PlughostAudioInputs, AHeaderBeyondAnHourOnAShortFileIsACut) {
    const struct {
        uint32_t dataBytes;
        const char* frames;
    } cases[] = {{0x40000000, "268435456"}, {0x90000000, "603979776"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const std::string file = path("in.wav");
        writeAudioAs(file, noise(2, 44100, 9), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        Bytes bytes = fileBytes(file);
        ASSERT_NO_FATAL_FAILURE(patchHeader(
            bytes, SF_FORMAT_WAV, {{"RIFF", 0, c.dataBytes + 36}, {"data", 0, c.dataBytes}}));
        writeBytes(file, bytes);
        RunResult result = run({"render", "--tail", "0", file, path("out.wav")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "plughost: audio file " + file + " ends after 44100 of the " +
                                  c.frames + " frames its header gives\n");
        EXPECT_FALSE(fileExists(path("out.wav")));
    }
}

// libsndfile reads no frame of an AU file whose data would end past 2 GiB, whole or not (sox
// writes the exact size of such a file): it is refused saying so, neither rendered as silence
// nor taken for a cut. One that ends just short of 2 GiB plays as any other.
TEST_F(PlughostAudioInputs, AnAuFileOf2GiBOrMoreIsRefusedSayingSo) {
    const std::string file = path("in.au");
    const std::string refused = "plughost: cannot read audio file " + file +
                                ": its header says it is 2 GiB or more, and plughost reads AU "
                                "files of less than 2 GiB\n";
    const struct {
        uint32_t dataBytes;
        bool whole; // the file holds them all (as holes, which read as zeros)
        bool plays;
    } cases[] = {{0x80000010, true, false},
                 {0x80000010, false, false},
                 {0xfffffffe, false, false},
                 {0x7fffffff - 24, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataBytes) + (c.whole ? " whole" : ""));
        writeAudioAs(file, noise(2, 44100, 9), SF_FORMAT_AU | SF_FORMAT_PCM_16);
        Bytes bytes = fileBytes(file);
        ASSERT_EQ(bytes.size(), 24u + 44100 * 4) << "not the header this test patches";
        ASSERT_NO_FATAL_FAILURE(patchHeader(bytes, SF_FORMAT_AU, {{".snd", 4, c.dataBytes}}));
        writeBytes(file, bytes);
        if (c.whole) {
            ASSERT_EQ(truncate(file.c_str(), off_t(24 + uint64_t(c.dataBytes))), 0);
        }
        std::remove(path("out.wav").c_str());
        RunResult result = run({"render", "--tail", "0", file, path("out.wav")});
        EXPECT_EQ(result.exitCode, c.plays ? 0 : 1) << result.err;
        if (!c.plays) {
            EXPECT_EQ(result.err, refused);
        }
        EXPECT_EQ(fileExists(path("out.wav")), c.plays);
    }
}

// A FLAC stream of open length that breaks off (cut short, or damaged mid-stream) is refused
// saying so, as a file whose header gives its length is, rather than rendered short or blamed
// on starting it again.
TEST_F(PlughostAudioInputs, AFlacOfOpenLengthThatBreaksOffSaysSo) {
    writeFlac(path("whole.flac"), noise(2, 44100, 6));
    const Bytes open = withOpenLength(path("whole.flac"));
    ASSERT_GT(open.size(), 10000u);
    Bytes damaged = open;
    for (size_t i = open.size() / 2; i < open.size() / 2 + 64; ++i)
        damaged[i] ^= 0x5a;
    writeBytes(path("cut.flac"), Bytes(open.begin(), open.begin() + long(open.size() / 2)));
    writeBytes(path("damaged.flac"), damaged);
    for (const char* name : {"cut.flac", "damaged.flac"}) {
        for (std::vector<std::string> arguments :
             {std::vector<std::string>{"render", "--tail", "0", path(name), path("out.wav")},
              {"editor", path(name), "--screenshot", path("shot.png")}}) {
            SCOPED_TRACE(std::string(name) + " " + arguments[0]);
            RunResult result = run(arguments);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(lines(result.err), 1) << result.err;
            EXPECT_EQ(result.err.find("plughost: audio file " + path(name) +
                                      " is damaged or cut short after "),
                      0u)
                << result.err;
            EXPECT_NE(result.err.find(" frames ("), std::string::npos) << result.err;
            EXPECT_TRUE(result.err.ends_with(")\n")) << result.err;
            EXPECT_FALSE(fileExists(path("out.wav")));
            EXPECT_FALSE(fileExists(path("shot.png")));
        }
    }
}

// --rate and --length shape the built-in signals; a file plays at its own rate for its own
// length, so asking for another is refused rather than silently ignored.
TEST_F(PlughostAudioInputs, RateAndLengthThatAFileCannotHonourAreRefused) {
    writeAudio(path("in.wav"), noise(2, 22050, 4)); // 0.5 s at 44.1 kHz
    const struct {
        std::vector<std::string> arguments;
        const char* message; // empty: the run succeeds
    } cases[] = {
        {{"render", "--rate", "48000", path("in.wav"), path("out.wav")},
         "--rate shapes built-in signals only: the audio file " /* name */},
        {{"render", "--length", "2", path("in.wav"), path("out.wav")},
         "--length shapes built-in signals only: the audio file "},
        {{"editor", "--rate", "96000", path("in.wav"), "--screenshot", path("out.wav")},
         "--rate shapes built-in signals only: the audio file "},
        {{"render", "--rate", "44100", "--tail", "0", path("in.wav"), path("out.wav")}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2] + " " + c.arguments[0]);
        RunResult result = run(c.arguments);
        if (*c.message == '\0') {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(readAudio(path("out.wav")).frames(), 22050u);
            continue;
        }
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.message + path("in.wav") + " plays "), std::string::npos)
            << result.err;
        EXPECT_FALSE(fileExists(path("out.wav")));
    }
}

} // namespace
