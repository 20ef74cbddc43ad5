// Every file plughost and the plug-in read, swapped right after its reader looked at it for a FIFO
// with no writer (which a blocking open would wait on forever) or for a link to /dev/zero (which
// never ends): each reader refuses what was put there with its own failure result, at once, and
// leaves no descriptor on it open. A preloaded library makes the race happen every time.

#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"
#include "tools/support/SmfBytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace tools_test;
namespace fs = std::filesystem;

namespace {

// Far beyond any of these runs; only a run that waits forever gets near it.
constexpr int cHangGuardSeconds = 60;

class PlughostSwappedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A bundle of its own, so that nothing of the build is ever swapped: the built one's
        // Info.plist and resources, and a link to its library.
        const fs::path built = builtBundle() + "/Contents";
        fs::create_directories(contents() + "Linux");
        fs::copy(built / "Resources", contents() + "Resources", fs::copy_options::recursive);
        fs::copy_file(built / "Info.plist", contents() + "Info.plist");
        fs::create_symlink(built / "Linux/Duskvale.so", contents() + "Linux/Duskvale.so");
        // The factory presets, the preferences and the MIDI map in the home.
        ASSERT_EQ(run({"info"}).exitCode, 0);
        fs::copy_file(contents() + "Resources/MidiControllerMap.qmm", midiMap());
        writeAudio(path("in.wav"), noise(2, 4410, 1));
        writeBytes(path("in.mid"), smf(0, 96, {{0x00, 0xff, 0x2f, 0x00}}));
        writeBytes(path("state.bin"), stateFile({}));
        writeBytes(path("script"), {'w', 'a', 'i', 't', ' ', '1', '\n'});
        allowPreloading(home);
    }

    std::string path(const std::string& name) const { return home.path(name); }
    std::string contents() const { return path("Duskvale.bundle/Contents/"); }
    std::string midiMap() const { return path("data/Quellmark/Duskvale/MidiControllerMap.qmm"); }
    RunResult run(std::vector<std::string> arguments, int seconds = cHangGuardSeconds) {
        arguments.insert(arguments.begin() + 1, {"--bundle", path("Duskvale.bundle")});
        BackgroundRun started(arguments, home.root());
        return started.finishWithin(seconds);
    }

    TemporaryHome home;
};

struct Swapped {
    const char* reader;
    std::string file;                   // inside the home
    int skipped;                        // looks at it left alone (another reader's before)
    std::vector<std::string> arguments; // the bundle is added
    int exitCode;
    std::string says; // a part of standard error: the reader's own refusal
    std::string left; // a text of the normal output that the refusal leaves out
};

TEST_F(PlughostSwappedFiles, EachReaderRefusesWhatWasPutThereAfterItsLookAtOnce) {
    const std::vector<std::string> render = {"render", "--length", "0.05", "--tail", "0"};
    auto rendering = [&](std::vector<std::string> more) {
        std::vector<std::string> all = render;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string bundle = "Duskvale.bundle/Contents/";
    const std::string out = path("out.wav");
    const std::string failedStart = "The plug-in failed to start: ";
    const Swapped cases[] = {
        {"the bundle's library", bundle + "Linux/Duskvale.so", 0, rendering({"silence", out}), 1,
         contents() + "Linux/Duskvale.so: not a regular file", ""},
        {"Info.plist, as the host looks",
         bundle + "Info.plist",
         0,
         {"info"},
         1,
         contents() + "Info.plist: not a regular file",
         ""},
        {"Info.plist, as the plug-in looks",
         bundle + "Info.plist",
         1,
         {"info"},
         1,
         failedStart + "No bundle with the identifier com.quellmark.Duskvale.Digi.1",
         ""},
        {"filter characteristics",
         bundle + "Resources/Gentle.fil",
         0,
         {"info"},
         1,
         failedStart + "Resource not found",
         ""},
        {"a skin",
         bundle + "Resources/Background.png",
         0,
         {"editor", "--screenshot", path("shot.png")},
         1,
         "the editor cannot open: Resource not found",
         ""},
        {"a preset",
         "home/Documents/Quellmark/Duskvale/Clean/Clean Echo.qmp",
         0,
         {"info"},
         0,
         "",
         "Clean/Clean Echo"},
        {"the preferences", "config/com.quellmark.Duskvale.1.plist", 0, {"info"}, 0, "", ""},
        {"the MIDI map", "data/Quellmark/Duskvale/MidiControllerMap.qmm", 0, {"info"}, 0, "", ""},
        {"an audio input", "in.wav", 0, rendering({path("in.wav"), out}), 1,
         "cannot read audio file " + path("in.wav") + ": not a regular file", ""},
        {"a MIDI file", "in.mid", 0, rendering({"--midi", path("in.mid"), "silence", out}), 1,
         "cannot open MIDI file " + path("in.mid") + ": not a regular file", ""},
        {"a state file", "state.bin", 0,
         rendering({"--state-in", path("state.bin"), "silence", out}), 1,
         "cannot open state file " + path("state.bin") + ": not a regular file", ""},
        {"a script",
         "script",
         0,
         {"editor", "--screenshot", path("shot.png"), "--script", path("script")},
         1,
         "cannot open script " + path("script") + ": not a regular file",
         ""},
    };
    const std::string with = path("swapped-in");
    const std::string saved = path("saved");
    const std::string preload = DUSKVALE_SWAP_AFTER_LOOK;
    const std::string leftOpen = path("left-open");
    home.setVariable("SWAP_AFTER_LOOK_WITH", with.c_str());
    home.setVariable("SWAP_AFTER_LOOK_LEFT_OPEN", leftOpen.c_str());
    for (const auto& c : cases) {
        for (bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(c.reader) + (fifo ? ", a FIFO" : ", a link to /dev/zero"));
            const std::string file = path(c.file);
            fs::copy(file, saved, fs::copy_options::copy_symlinks);
            if (fifo)
                ASSERT_EQ(mkfifo(with.c_str(), 0644), 0);
            else
                fs::create_symlink("/dev/zero", with);
            home.setVariable("SWAP_AFTER_LOOK_PATH", file.c_str());
            home.setVariable("SWAP_AFTER_LOOK_SKIP", std::to_string(c.skipped).c_str());
            home.setVariable("LD_PRELOAD", preload.c_str());
            RunResult result = run(c.arguments);
            home.setVariable("LD_PRELOAD", nullptr);
            const bool put = fifo ? fs::is_fifo(fs::symlink_status(file))
                                  : fs::is_symlink(file) && fs::read_symlink(file) == "/dev/zero";
            EXPECT_TRUE(put) << "nothing was put there after the look";
            EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
            EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
            if (!c.left.empty()) {
                EXPECT_EQ(result.out.find(c.left), std::string::npos) << result.out;
            }
            EXPECT_FALSE(fileExists(out));
            EXPECT_FALSE(fileExists(leftOpen))
                << "a descriptor on what was put there was left open";
            fs::remove(leftOpen);
            fs::remove(file);
            fs::remove(with);
            fs::rename(saved, file);
            fs::remove(out);
            fs::remove(path("shot.png"));
        }
    }
}

// What stands at a name is looked at before it is opened, so that a device there is never opened:
// a FIFO (which, unlike the machine's devices, any test may make) at each bundle file's name is
// refused without an open of that name.
TEST_F(PlughostSwappedFiles, ASpecialFileAtABundleFilesNameIsNeverOpened) {
    const std::string opened = path("opened");
    home.setVariable("SWAP_AFTER_LOOK_OPENED", opened.c_str());
    for (const char* name : {"Linux/Duskvale.so", "Info.plist"}) {
        SCOPED_TRACE(name);
        const std::string file = contents() + name;
        fs::rename(file, path("saved"));
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        home.setVariable("SWAP_AFTER_LOOK_PATH", file.c_str());
        home.setVariable("LD_PRELOAD", DUSKVALE_SWAP_AFTER_LOOK);
        RunResult result = run({"info"});
        home.setVariable("LD_PRELOAD", nullptr);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(file + ": not a regular file"), std::string::npos) << result.err;
        EXPECT_FALSE(fileExists(opened)) << "the FIFO was opened";
        fs::remove(file);
        fs::remove(opened);
        fs::rename(path("saved"), file);
    }
}

} // namespace
