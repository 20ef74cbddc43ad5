#pragma once

// plughost's window sessions as the tests run them: on X servers of the tests' own, several at a
// time, each run bounded against a hang and its leftovers looked for.

#include "tools/support/Plughost.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tools_test {

// What a window session says last where it ended otherwise than by its close box.
constexpr char cWindowEnded[] = "; the session ended as when the window closes\n";

// $DISPLAY names another server while the object lives.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& name);
    ~DisplayVariable();
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    bool had;
    std::string saved;
};

// Starts plughost (or a program that starts it), its output going to files in `scratch`, with
// $DISPLAY naming `display`: its process id, or -1.
int startOnDisplay(const std::string& display, const std::vector<std::string>& program,
                   const std::string& scratch);

// A run that does not end within the bound is killed: a hang fails the test instead of holding
// it (the bound is far above a run's time under the sanitizers).
RunResult finishWithin(int pid, const std::string& scratch, bool& hung);

// A run's end against a bound one of plughost's lines says ("within 5 seconds", "held up for 3
// seconds"): `took` measured from just before what starts the bound (so never short of the run's
// own time), at most the bound and a margin for a loaded machine, and, unless the run may end
// sooner, no less than the bound.
::testing::AssertionResult endedByTheBound(std::chrono::steady_clock::duration took,
                                           std::chrono::seconds bound, bool notSooner = true);

// Sends the signal and waits until the process has taken it (a bound against one that never
// does), so that the next one sent does not merge with it while it is pending.
void sendTaken(int pid, int signal);

// The temporary files of the outputs left in the folder (".NAME.*.tmp"), " left NAME;" each.
std::string temporariesLeft(const std::string& folder);

// A home of a run's own in `folder`, laid out as TemporaryHome lays one out: the "NAME=VALUE"
// variables that point a program there (for env), its home folder made.
std::vector<std::string> homeVariables(const std::string& folder);

// Runs three at a time, each runner a process of its own with an X server and a folder of its own
// below `folder`, making `runsEach` runs: `run` (the runner's number, the run's, the server's
// name, the folder) says what went wrong in one, "" when nothing did; what else it changes stays
// in its runner. What all said, and a runner that did not end normally; `skip` says why no server
// started.
std::string runThreeAtATime(
    const std::string& folder, int runsEach,
    const std::function<std::string(size_t, int, const std::string&, const std::string&)>& run,
    std::string& skip);

// The test's own X requests may name windows plughost has destroyed meanwhile: their errors
// are not the test's failure.
class IgnoredXErrors {
public:
    IgnoredXErrors();
    ~IgnoredXErrors();
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    XErrorHandler previous;
};

// The tables' rows name their tests by their names.
struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

} // namespace tools_test
