// plughost editor: headless screenshots against the editor drawn in this process, script
// edits that reach the state and the render, script errors, and the window form on an X
// server driven with XTest.

#include "support/TemporaryHome.h"
#include "support/XDisplayLock.h"
#include "tools/support/EditorView.h"
#include "tools/support/Plughost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tools_test;

namespace {

class PlughostEditor : public ::testing::Test {
protected:
    // A first run has shown whatever a first run of the plug-in shows (the welcome hint), so
    // that every picture compared shows the same.
    void SetUp() override {
        RunResult first = run({"editor", "--screenshot", path("first.png")});
        ASSERT_EQ(0, first.exitCode) << first.err;
    }

    std::string path(const std::string& name) const { return home.path(name); }
    RunResult run(const std::vector<std::string>& arguments) {
        return runPlughost(arguments, home.root());
    }
    std::string script(const std::string& text) {
        std::string file = path("script.txt");
        writeBytes(file, std::vector<unsigned char>(text.begin(), text.end()));
        return file;
    }
    // A knob of the editor: a control whose area is at least 20 pixels each way.
    ViewControl findKnob(std::string& name) {
        BundleView view;
        std::vector<ViewControl> controls = view.findControls(20);
        if (controls.empty()) {
            ADD_FAILURE() << "the editor shows no knob";
            return ViewControl{};
        }
        name = view.controlName(controls.front().control);
        return controls.front();
    }

    TemporaryHome home;
};

TEST_F(PlughostEditor, TheScreenshotIsTheEditorOnTheSameState) {
    RunResult result = run({"editor", "--program", "3", "--set", "Delay Left Feedback=0.7",
                            "--state-out", path("state.bin"), "--screenshot", path("shot.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ("", result.out); // nothing was changed while the editor was open
    Picture shot = readPng(path("shot.png"));
    ASSERT_GT(shot.width, 0);
    Picture drawn = BundleView(path("state.bin")).draw();
    EXPECT_EQ(drawn.width, shot.width);
    EXPECT_EQ(drawn.height, shot.height);
    EXPECT_TRUE(drawn.rgb == shot.rgb) << "the screenshot differs from the editor drawn here";
}

TEST_F(PlughostEditor, AScriptDraggingAKnobChangesItsParameterForTheStateAndTheRender) {
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    const std::string x = std::to_string(knob.x), y = std::to_string(knob.y);
    const std::string up = std::to_string(knob.y - 40);
    RunResult result = run(
        {"editor", "--state-out", path("state.bin"), "--screenshot", path("shot.png"), "--script",
         script("# an upward drag on a knob\npress " + x + " " + y + "\ndrag " + x + " " + up +
                "\nrelease " + x + " " + up + "   # done\nmove -1 -1\n\nwait 120\n")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const std::string prefix = name + " = ";
    ASSERT_EQ(0u, result.out.find(prefix)) << result.out;
    ASSERT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    const std::string value =
        result.out.substr(prefix.size(), result.out.size() - prefix.size() - 1);

    // The state renders with the new value, as a render that sets it does.
    ASSERT_EQ(0,
              run({"render", "--state-in", path("state.bin"), "clicks", path("a.wav")}).exitCode);
    RunResult set = run({"render", "--set", name + "=" + value, "clicks", path("b.wav")});
    ASSERT_EQ(0, set.exitCode) << set.err;
    Audio a = readAudio(path("a.wav")), b = readAudio(path("b.wav"));
    ASSERT_EQ(a.frames(), b.frames());
    ASSERT_GT(a.frames(), 0u);
    for (size_t c = 0; c < a.channels.size(); ++c)
        for (size_t i = 0; i < a.frames(); ++i)
            ASSERT_NEAR(a.channels[c][i], b.channels[c][i], 1e-6f)
                << "channel " << c << " frame " << i;
}

TEST_F(PlughostEditor, ABadScriptLineStopsTheRunNamingFileAndLineAndWritesNothing) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"press 10\n", 1},          {"# fine\nwait 10\nclick 10 10\n", 3},
        {"press 10 10 hyper\n", 1}, {"drag 10 10 shift\n", 1},
        {"move -1 5\n", 1},         {"press -1 -1\n", 1},
        {"wait -5\n", 1},           {"wait 3600000\nwait 1\n", 2},
        {"release 10 x\n", 1},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        const std::string file = script(text);
        RunResult result = run({"editor", "--state-out", path("state.bin"), "--screenshot",
                                path("shot.png"), "--script", file});
        EXPECT_EQ(2, result.exitCode);
        EXPECT_EQ(0u, result.err.find("plughost: " + file + ":" + std::to_string(line) + ": "))
            << result.err;
        EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n')) << result.err;
        EXPECT_FALSE(fileExists(path("shot.png")));
        EXPECT_FALSE(fileExists(path("state.bin")));
    }
    EXPECT_EQ(2, run({"editor", "--script", script("wait 1\n")}).exitCode);
    EXPECT_EQ(1,
              run({"editor", "--screenshot", path("shot.png"), "--script", path("none")}).exitCode);
    EXPECT_FALSE(fileExists(path("shot.png")));
}

TEST_F(PlughostEditor, WithoutADisplayTheWindowFormSaysSoInOneLine) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    RunResult result = run({"editor", "--state-out", path("state.bin")});
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n')) << result.err;
    EXPECT_FALSE(fileExists(path("state.bin")));
}

// The top-level window titled `title`, or 0.
Window findWindow(Display* display, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The window's pixels as RGB, width x height from its top-left.
std::vector<unsigned char> windowPixels(Display* display, Window window, int width, int height) {
    std::vector<unsigned char> rgb;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            rgb.insert(rgb.end(),
                       {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)(p)});
        }
    XDestroyImage(image);
    return rgb;
}

// The lights follow the running engine: their places (the product's) are left out.
void maskLights(std::vector<unsigned char>& rgb, int width) {
    for (auto [left, top] : {std::pair{5, 496}, {192, 496}, {428, 496}, {510, 404}})
        for (int y = top; y < top + 12; ++y)
            for (int x = left; x < left + 12; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = 0;
}

TEST_F(PlughostEditor, TheWindowTakesAnXTestDragAndShowsWhatTheScreenshotShows) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        GTEST_SKIP() << "no X display (run the tests through scripts/with-xvfb)";
    struct Lock {
        int fd;
        ~Lock() {
            if (fd >= 0)
                ::close(fd);
        }
    } lock{lockXDisplay(displayName)};
    ASSERT_GE(lock.fd, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    XTestFakeMotionEvent(display, -1, screenW - 1, screenH - 1, 0);
    XSync(display, False);

    int pid = startPlughost({"editor", "--state-out", path("state.bin")}, home.root());
    ASSERT_GT(pid, 0);
    // A failed step ends the run it started.
    struct Stopper {
        int& pid;
        ~Stopper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } stopper{pid};
    // Bounds that only keep a broken run from hanging the test, not timing checks.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = findWindow(display, "Quellmark Duskvale")) != 0; }));
    XWindowAttributes attributes{};
    ASSERT_TRUE(waitFor([&] {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, window, &root, &parent, &children, &count);
        if (children)
            XFree(children);
        XGetWindowAttributes(display, window, &attributes);
        return count > 0 && attributes.map_state == IsViewable;
    }));
    const int width = attributes.width, height = attributes.height;
    Window child = 0;
    int originX = 0, originY = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &originX, &originY,
                          &child);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // An upward drag on the knob, then the pointer leaves the window.
    XTestFakeMotionEvent(display, -1, originX + knob.x, originY + knob.y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int step = 1; step <= 8; ++step) {
        XTestFakeMotionEvent(display, -1, originX + knob.x, originY + knob.y - 5 * step, 0);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XTestFakeMotionEvent(display, -1, screenW - 1, screenH - 1, 0);
    XSync(display, False);

    // The picture once it has settled: the same twice, 200 ms apart.
    std::vector<unsigned char> shown;
    ASSERT_TRUE(waitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<unsigned char> now = windowPixels(display, window, width, height);
        maskLights(now, width);
        bool same = !now.empty() && now == shown;
        shown = now;
        return same;
    }));

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
    RunResult result = finishPlughost(pid, home.root());
    pid = -1;
    XCloseDisplay(display);
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;

    RunResult headless =
        run({"editor", "--state-in", path("state.bin"), "--screenshot", path("shot.png")});
    ASSERT_EQ(0, headless.exitCode) << headless.err;
    Picture shot = readPng(path("shot.png"));
    ASSERT_EQ(width, shot.width);
    ASSERT_EQ(height, shot.height);
    maskLights(shot.rgb, width);
    EXPECT_TRUE(shot.rgb == shown) << "the window differs from the screenshot of its state";
}

} // namespace
