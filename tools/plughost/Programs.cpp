/*
 * Fetches the plug-in's numbered presets, explains why a folder or preset file is of no use, and
 * turns a program number into the MIDI messages that select it. The two queries copy the plug-in's
 * strings into Program objects, a null string becoming an empty one. The two explaining functions
 * look at the file system instead and hand back text for an error line.
 */
#include "tools/plughost/Programs.h"

#include "foundation/ReadableFile.h"
#include "tools/plughost/HostError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plughost {
namespace {

constexpr int cProgramsPerBank = 128;

} // namespace

ProgramList programList(hostsdk::HostProcess* process) {
    hostsdk::ProgramList answer{};
    if (process->GetProgramList(&answer) != 0)
        throw HostError(std::string("the plug-in lists no programs: ") + process->GetLastError());
    ProgramList list;
    list.root = answer.root ? answer.root : "";
    list.stoppedShort = answer.stoppedShort;
    for (int32_t number = 0; number < answer.count; ++number) {
        hostsdk::ProgramEntry entry{};
        // One program that cannot be fetched fails the whole list, because a gap would shift the
        // numbers of those after it.
        if (process->GetProgram(number, &entry) != 0)
            throw HostError("the plug-in lists " + std::to_string(answer.count) +
                            " programs but not program " + std::to_string(number) + ": " +
                            process->GetLastError());
        std::string path = entry.path ? entry.path : "";
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a preset at the root gets
        // an empty folder; "Dub/Echo.qmp" gives "Dub/".
        list.programs.push_back(
            {path, path.substr(0, path.rfind('/') + 1), entry.name ? entry.name : ""});
    }
    return list;
}

bool currentProgram(hostsdk::HostProcess* process, Program& program) {
    hostsdk::ProgramEntry entry{};
    if (process->GetProgram(hostsdk::cCurrentProgram, &entry) != 0)
        return false;
    program.path = entry.path ? entry.path : "";
    program.folder = program.path.substr(0, program.path.rfind('/') + 1);
    program.name = entry.name ? entry.name : "";
    return true;
}

std::string presetFile(const std::string& root, const Program& program) {
    return root + program.path;
}

// Walks down from "/" as the plug-in's scan would, so that the line names the part that fails
// (Documents a file, a folder gone), not only the root.
std::string unusableFolder(const std::string& root) {
    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (size_t end = 1; end <= folder.size(); ++end) {
        // Only prefixes that end before a slash or at the end are tested: "/home/u" is checked as
        // "/home", then "/home/u".
        if (end < folder.size() && folder[end] != '/')
            continue;
        std::string path = folder.substr(0, end);
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            return path + (errno == ENOENT ? std::string(" does not exist")
                                           : ": " + std::string(std::strerror(errno)));
        if (!S_ISDIR(info.st_mode))
            return path + " is not a folder";
    }
    // stat succeeds on a folder without read permission, so only opening it shows that it can be
    // listed.
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return root + " cannot be read: " + std::strerror(errno);
    close(fd);
    return "";
}

std::string unloadableFile(const std::string& file) {
    ReadableFile opened(file);
    if (opened.getProblem() == ReadableFile::notARegularFile)
        return "it is not a regular file";
    if (!opened.isOpen())
        return opened.describeProblem();
    // Reached by exclusion: the file is regular and opens, so its contents are what remains.
    return "the plug-in refused its contents (damaged, cut short, or no preset of this plug-in "
           "and version)";
}

std::vector<TimedMidiEvent> programChangeEvents(int number) {
    int bank = number / cProgramsPerBank;
    std::vector<TimedMidiEvent> events;
    // Bank select has to precede the program change, which is what puts it into effect. Program
    // 300 is bank 2, program 44: controller 0 sends 0, controller 32 sends 2, then the change
    // sends 44. Numbers below 128 send the change alone.
    if (bank > 0) {
        events.push_back({0, 3, {0xB0, 0, uint8_t(bank / 128)}});
        events.push_back({0, 3, {0xB0, 32, uint8_t(bank % 128)}});
    }
    events.push_back({0, 2, {0xC0, uint8_t(number % cProgramsPerBank), 0}});
    return events;
}

std::string bankAndProgram(int number) {
    return "(" + std::to_string(number / cProgramsPerBank) + "/" +
           std::to_string(number % cProgramsPerBank) + ")";
}

} // namespace plughost
