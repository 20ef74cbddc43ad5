// plughost editor when the X server goes away with the window open: the session ends as when
// the window closes, with one line saying so.

#include "support/OwnXServer.h"
#include "tools/support/EditorFixture.h"
#include "tools/support/EditorWindowX.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace tools_test;

namespace {

// $DISPLAY names another server while the object lives.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& name) {
        const char* old = std::getenv("DISPLAY");
        had = old != nullptr;
        saved = old ? old : "";
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~DisplayVariable() {
        if (had)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool had;
    std::string saved;
};

TEST_F(PlughostEditor, AKilledXServerEndsTheSessionAsClosingTheWindowDoes) {
    OwnXServer server;
    const std::string why = server.start();
    if (!why.empty())
        GTEST_SKIP() << why;
    std::string name;
    ViewControl knob = findKnob(name);
    ASSERT_GT(knob.control, 0);
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(nullptr, display);
    movePointerAway(display);
    std::unique_ptr<BackgroundRun> editor;
    {
        DisplayVariable own(server.name());
        editor = std::make_unique<BackgroundRun>(
            std::vector<std::string>{"editor", "--state-out", path("state.bin")}, home.root());
    }
    ASSERT_TRUE(editor->started());
    ShownWindow shown;
    ASSERT_TRUE(waitForEditorWindow(display, "Quellmark Duskvale", shown));
    dragVertically(display, shown, knob.x, knob.y, -40);
    ASSERT_FALSE(settledPixels(display, shown).empty()); // the edit has been drawn
    XCloseDisplay(display); // this test's own connection goes before the server
    server.kill();

    RunResult result = editor->finish();
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("plughost: the X display " + server.name() +
                  " closed; the session ended as when the window closes\n",
              result.err);
    EXPECT_EQ(0u, result.out.find(name + " = ")) << result.out;
    EXPECT_EQ(1, std::count(result.out.begin(), result.out.end(), '\n')) << result.out;
    // The state holds the edit.
    ASSERT_TRUE(fileExists(path("state.bin")));
    const size_t index = size_t(knob.control - 1);
    EXPECT_NE(BundleView().controlValues().at(index),
              BundleView(path("state.bin")).controlValues().at(index));
}

} // namespace
