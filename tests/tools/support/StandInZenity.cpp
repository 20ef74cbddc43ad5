#include "tools/support/StandInZenity.h"

#include "tools/support/Plughost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tools_test {
namespace {

// Whether a process of that id still runs: a zombie has ended.
bool running(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z';
}

std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(readText(file));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// A waiting start reads a line from its FIFO: it blocks in the shell itself, with no child
// process that could outlive it.
StandInZenity::StandInZenity(const std::string& folder, const std::string& answer)
    : bin(folder + "/bin"), log(folder + "/zenity.log"), pids(folder + "/zenity.pids"),
      answerFifo(folder + "/zenity.fifo") {
    std::filesystem::create_directories(bin);
    mkfifo(answerFifo.c_str(), 0600);
    std::string script = "#!/bin/sh\n"
                         "echo $$ >> '" +
                         pids +
                         "'\n"
                         "printf '%s\\n' \"$*\" >> '" +
                         log + "'\n";
    if (!answer.empty())
        script += "case \" $* \" in *' --directory '*) printf '%s\\n' '" + answer +
                  "'; exit 0;; esac\nexit 1\n";
    else
        script += "read -r line < '" + answerFifo + "'\nexit 1\n";
    const std::string program = bin + "/zenity";
    writeBytes(program, std::vector<unsigned char>(script.begin(), script.end()));
    chmod(program.c_str(), 0755);
}

StandInZenity::~StandInZenity() {
    release();
}

std::string StandInZenity::path() const {
    const char* path = std::getenv("PATH");
    return bin + (path && *path ? ":" + std::string(path) : "");
}

std::string StandInZenity::pathVariable() const {
    return "PATH=" + path();
}

bool StandInZenity::waitForStarts(size_t count) const {
    for (int i = 0; i < 6000 && starts().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return starts().size() >= count;
}

bool StandInZenity::waitForAnswersTaken() const {
    const auto taken = [&] {
        for (const std::string& pid : linesOf(pids))
            if (std::filesystem::exists("/proc/" + pid))
                return false;
        return true;
    };
    for (int i = 0; i < 6000 && !taken(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return taken();
}

std::vector<std::string> StandInZenity::starts() const {
    return linesOf(log);
}

bool StandInZenity::release() {
    // A bound against a start that never ends, far above a shell's time to read its line.
    for (int i = 0; i < 3000; ++i) {
        bool any = false;
        for (const std::string& pid : linesOf(pids))
            any = any || running(pid);
        if (!any)
            return true;
        // Only a start waiting at the FIFO holds it open for reading.
        const int fd = open(answerFifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = write(fd, "\n", 1);
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace tools_test
