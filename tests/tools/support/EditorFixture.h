#pragma once

// The fixture of the plughost editor tests: runs of the built plughost in a temporary home.

#include "support/TemporaryHome.h"
#include "tools/support/EditorView.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tools_test {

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

    // The screenshot is the editor drawn here on the saved state, the lights left out.
    void expectShotShowsState(const std::string& shot, const std::string& state);
    // The screenshot is the picture, the lights left out.
    void expectSamePicture(Picture expected, const std::string& shot);

    TemporaryHome home;
};

// The names of the "NAME = VALUE" lines plughost printed.
std::set<std::string> printedControls(const std::string& out);
// The names of the controls whose values differ between two saved states.
std::set<std::string> differingControls(const std::string& stateBefore,
                                        const std::string& stateAfter);

} // namespace tools_test
