// plughost editor launched again and again on a healthy server while every core is kept busy:
// each run opens the display. The server resets whenever its last client leaves, as a server
// started plainly does, so a connection of plughost's own that went before the one it keeps
// would have the server reset under the one it keeps.

#include "support/OwnXServer.h"
#include "tools/support/EditorFixture.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace tools_test;

namespace {

// One spinning thread per core this process may run on, while it lives.
class BusyCores {
public:
    BusyCores() {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int count = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] {
                while (!done.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores() {
        done.store(true);
        for (std::thread& thread : threads)
            thread.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
};

// What a run ended by SIGTERM says, by whether its editor had opened.
const char cEndedOpen[] =
    "plughost: ended by SIGTERM; the session ended as when the window closes\n";
const char cEndedBeforeOpening[] =
    "plughost: ended by SIGTERM before the editor opened; nothing was written\n";

TEST_F(PlughostEditor, OpensAHealthyDisplayEveryTimeWhileEveryCoreIsBusy) {
    OwnXServer server;
    const std::string why = server.start(true);
    if (!why.empty())
        GTEST_SKIP() << why;
    home.setVariable("DISPLAY", server.name().c_str());
    constexpr int cRuns = 40;
    std::vector<RunResult> results;
    {
        BusyCores busy;
        for (int i = 0; i < cRuns; ++i) {
            BackgroundRun editor({"editor", "--state-out", path("state-" + std::to_string(i))},
                                 home.root());
            if (!editor.started()) {
                results.push_back(RunResult{});
                continue;
            }
            // Ended as a user would end it, whether its window shows yet or not.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            kill(pid_t(editor.processId()), SIGTERM);
            // A bound against a run that hangs, far above its time under the sanitizers.
            results.push_back(editor.finishWithin(60));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    }
    // Each run ended as SIGTERM ends a session, changed no control, and the state of one whose
    // editor opened holds that unedited session.
    for (int i = 0; i < cRuns; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const RunResult& result = results[size_t(i)];
        const std::string state = path("state-" + std::to_string(i));
        EXPECT_EQ(1, result.exitCode) << result.err;
        EXPECT_EQ("", result.out);
        if (result.err == cEndedBeforeOpening) {
            EXPECT_FALSE(fileExists(state));
            continue;
        }
        EXPECT_EQ(cEndedOpen, result.err);
        if (!fileExists(state)) {
            ADD_FAILURE() << "no state written";
            continue;
        }
        EXPECT_NO_THROW(EXPECT_EQ(std::set<std::string>{}, differingControls("", state)));
    }
}

} // namespace
