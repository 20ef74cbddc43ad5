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
#include <cstdlib>
#include <thread>
#include <vector>

using namespace tools_test;

namespace {

TEST_F(PlughostEditor, OpensAHealthyDisplayEveryTimeWhileEveryCoreIsBusy) {
    OwnXServer server;
    const std::string why = server.start(true);
    if (!why.empty())
        GTEST_SKIP() << why;
    // One spinning thread per core this process may run on.
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
    for (int i = 0; i < count; ++i)
        busy.emplace_back([&done] {
            while (!done.load(std::memory_order_relaxed)) {
            }
        });
    constexpr int cRuns = 40;
    std::string failures;
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    setenv("DISPLAY", server.name().c_str(), 1);
    for (int i = 0; i < cRuns; ++i) {
        BackgroundRun editor({"editor"}, home.root());
        if (!editor.started()) {
            failures += "run " + std::to_string(i) + " did not start\n";
            continue;
        }
        // Ended as a user would end it, whether its window shows yet or not.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kill(pid_t(editor.processId()), SIGTERM);
        // A bound against a run that hangs, far above its time under the sanitizers.
        const RunResult result = editor.finishWithin(60);
        if (result.err.find("cannot open") != std::string::npos)
            failures += "run " + std::to_string(i) + ": " + result.err;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    done.store(true);
    for (std::thread& thread : busy)
        thread.join();
    EXPECT_EQ("", failures);
}

} // namespace
