#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace gui {

// The full path of an executable file of that name in a folder of $PATH; "" when there is none.
std::string findExecutable(const std::string& name);

// A helper program started directly with posix_spawn (no shell), its standard output read
// through a pipe, its standard input and error on /dev/null.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // a child still running is stopped within a second
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // arguments[0] is the program's name; environment holds "NAME=value" entries. False when it
    // cannot be started.
    bool start(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment);
    // -1 once the output has ended.
    int getOutputDescriptor() const { return output; }
    // Reads what the output holds now; false once it has ended.
    bool readOutput();
    // Waits for the end and returns the exit code; -1 when the program did not exit normally, its
    // status could not be had or it had to be ended: a program still running a moment after its
    // output has ended is stopped as an abandoned one is.
    int finish();
    const std::string& getOutput() const { return text; }

private:
    void closeOutput();
    // Reaps the program and returns as finish() does: one `exiting` is given a moment first, then
    // SIGTERM, then SIGKILL, half a second each.
    int end(bool exiting);

    pid_t pid = -1;
    int output = -1;
    std::string text;
};

// The process's environment with one variable set.
std::vector<std::string> environmentWith(const std::string& name, const std::string& value);

} // namespace gui
