/*
 * Writes a shell script named zenity into a folder meant to stand first on $PATH, and follows its
 * starts through files. Each start appends its process id to one file and its arguments to
 * another; the waiting methods poll these together with /proc. A start without an answer blocks on
 * a FIFO until release() writes it a line.
 */
#include "tools/support/StandInZenity.h"

#include "tools/support/Plughost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tools_test {
namespace {

std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(readText(file));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

StandInZenity::StandInZenity(const std::string& folder, const std::string& answer, Hold hold,
                             const std::string& afterAnswer)
    : hold(hold), afterAnswer(afterAnswer), bin(folder + "/bin"), log(folder + "/zenity.log"),
      pids(folder + "/zenity.pids"), answerFifo(folder + "/zenity.fifo") {
    std::filesystem::create_directories(bin);
    mkfifo(answerFifo.c_str(), 0600);
    answerFromNowOn(answer);
}

StandInZenity::~StandInZenity() {
    // release() gives up on a start that is stopped, since it never gets to its read; SIGKILL ends
    // it even so. stateOf() is asked again so that an id since reused by another program is not
    // killed.
    if (!release())
        for (const std::string& pid : linesOf(pids))
            if (stateOf(pid))
                kill(pid_t(std::stoi(pid)), SIGKILL);
}

// A waiting start reads a line from its FIFO: it blocks in the shell itself, with no child
// process that could outlive it. One ignoring SIGTERM does so before it notes its start; a
// start already running goes on with the program it was started as (a new file takes the name).
void StandInZenity::answerFromNowOn(const std::string& answer) {
    std::string script = "#!/bin/sh\n";
    if (answer.empty() && hold == Hold::ignoringSigterm)
        script += "trap '' TERM\n";
    // The process id is noted before the arguments, so a start that starts() counts already has
    // its id in the other file.
    script += "echo $$ >> '" + pids + "'\nprintf '%s\\n' \"$*\" >> '" + log + "'\n";
    // The spaces put around the arguments let --directory match as a whole word even when first or
    // last. Closing the output lets the reader see its end while `afterAnswer` still runs.
    if (!answer.empty())
        script += "case \" $* \" in *' --directory '*) printf '%s\\n' '" + answer +
                  "'; exec >&-; " + afterAnswer + "\nexit 0;; esac\nexit 1\n";
    else
        script += std::string(hold == Hold::stopped ? "kill -STOP $$\n" : "") + "read -r line < '" +
                  answerFifo + "'\nexit 1\n";
    const std::string program = bin + "/zenity";
    // Written and made executable under another name first, so that no start meets a script half
    // written.
    writeBytes(program + ".new", std::vector<unsigned char>(script.begin(), script.end()));
    chmod((program + ".new").c_str(), 0755);
    std::filesystem::rename(program + ".new", program);
}

char StandInZenity::stateOf(const std::string& pid) const {
    const std::string process = "/proc/" + pid;
    const std::string arguments = readText(process + "/cmdline");
    // The script's path must be a whole argument of the process, hence the NUL on either side; a
    // reused id fails this and counts as ended.
    if (arguments.find('\0' + bin + "/zenity" + '\0') == std::string::npos)
        return 0;
    const std::string line = readText(process + "/stat");
    // The name in parentheses may itself hold ")" or spaces, so the last ")" counts: "7 (a) b) T
    // 1" gives T.
    const size_t name = line.rfind(')');
    const char state = name != std::string::npos && name + 2 < line.size() ? line[name + 2] : 0;
    return state == 'Z' ? 0 : state;
}

std::string StandInZenity::path() const {
    const char* path = std::getenv("PATH");
    // No colon is added for an empty $PATH, as an empty entry would mean the current folder.
    return bin + (path && *path ? ":" + std::string(path) : "");
}

std::string StandInZenity::pathVariable() const {
    return "PATH=" + path();
}

bool StandInZenity::waitForStarts(size_t count) const {
    const auto holding = [&] {
        if (starts().size() < count)
            return false;
        for (const std::string& pid : linesOf(pids)) {
            const char state = stateOf(pid);
            // A start that has ended (state 0) does not hold up the wait. One ignoring SIGTERM
            // needs no check here, as its trap is set before it is noted.
            if (hold == Hold::stopped && state && state != 'T')
                return false;
        }
        return true;
    };
    for (int i = 0; i < 6000 && !holding(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return holding();
}

bool StandInZenity::waitForAnswersTaken() const {
    const auto taken = [&] {
        // An ended process keeps its /proc entry until its parent waits for it, so the entry
        // itself is looked for; stateOf() would already give 0.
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
            any = any || stateOf(pid);
        if (!any)
            return true;
        // Only a start waiting at the FIFO holds it open for reading.
        const int fd = open(answerFifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // Without a reader the non-blocking open fails at once instead of hanging. One line frees
        // one start, so several waiting ones go over several passes.
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = write(fd, "\n", 1);
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace tools_test
