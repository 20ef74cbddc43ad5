// plughost editor scripts against what a user sees and reads: every control answers a script
// as it answers a mouse, the picture shows what the printed values say, and exactly the
// controls whose values end otherwise than they began are printed.

#include "tools/support/EditorFixture.h"

#include <gtest/gtest.h>

using namespace tools_test;

namespace {

TEST_F(PlughostEditor, AScriptDragsBothFilterDotsAsAMouseDoes) {
    // On program 3 the dot of filter 2 lies at (397, 239), that of filter 1 at (432, 217). The
    // pointer ends on the display away from the dots, so that none is lit.
    const std::string text = "# filter 2's dot up and left, filter 1's up and right\n"
                             "press 397 239\ndrag 380 230\ndrag 360 215\nrelease 360 215\n"
                             "press 432 217\ndrag 450 210\ndrag 480 200\nrelease 480 200\n"
                             "move 320 270\nwait 100\n";
    RunResult result = run({"editor", "--program", "3", "--state-out", path("state.bin"),
                            "--screenshot", path("shot.png"), "--script", script(text)});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const std::set<std::string> printed = printedControls(result.out);
    for (const char* name : {"Filter 1 Freq", "Filter 1 Peak", "Filter 2 Freq", "Filter 2 Peak"})
        EXPECT_EQ(1u, printed.count(name)) << name << " is not printed:\n" << result.out;
    expectShotShowsState(path("shot.png"), path("state.bin"));
}

TEST_F(PlughostEditor, ThePictureAtTheEndOfAScriptShowsWhatIsPrinted) {
    // Next in the preset bar, then less script time than the editor takes to hear of it; the
    // picture is the one the editor settles to.
    const std::string next = "press 560 19\nrelease 560 19\nmove -1 -1\nwait 20\n";
    RunResult result = run({"editor", "--screenshot", path("shot.png"), "--script", script(next)});
    ASSERT_EQ(0, result.exitCode) << result.err;
    RunResult settled = run(
        {"editor", "--screenshot", path("settled.png"), "--script", script(next + "wait 1000\n")});
    ASSERT_EQ(0, settled.exitCode) << settled.err;
    ASSERT_NE("", result.out);
    EXPECT_EQ(settled.out, result.out);
    expectSamePicture(readPng(path("settled.png")), path("shot.png"));
}

TEST_F(PlughostEditor, OnlyTheControlsThatEndWithAnotherValueArePrinted) {
    RunResult opened = run({"editor", "--program", "3", "--state-out", path("opened.bin"),
                            "--screenshot", path("shot.png")});
    ASSERT_EQ(0, opened.exitCode) << opened.err;
    // The product's places: the Aftertouch source button, the left delay's feedback knob, and
    // the handles of slots 1 and 2.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a drop onto a knob", "press 145 405\ndrag 120 200\ndrag 89 70\nrelease 89 70\n"},
        {"a slot moved", "press 37 296\ndrag 60 296\ndrag 120 296\nrelease 120 296\n"},
        {"a slot moved and back", "press 37 296\ndrag 60 296\ndrag 120 296\nrelease 120 296\n"
                                  "press 117 296\ndrag 90 296\ndrag 37 296\nrelease 37 296\n"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        RunResult result =
            run({"editor", "--program", "3", "--state-out", path("state.bin"), "--screenshot",
                 path("shot.png"), "--script", script(text + "wait 100\n")});
        ASSERT_EQ(0, result.exitCode) << result.err;
        const std::set<std::string> changed =
            differingControls(path("opened.bin"), path("state.bin"));
        EXPECT_EQ(changed, printedControls(result.out)) << result.out;
        EXPECT_EQ(what == std::string("a slot moved and back"), changed.empty());
    }
}

} // namespace
