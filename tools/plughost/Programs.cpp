#include "tools/plughost/Programs.h"

#include "foundation/Files.h"
#include "foundation/Helpers.h"
#include "tools/plughost/HostError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plughost {
namespace {

constexpr int cProgramsPerBank = 128;
const char* const cPresetExtension = ".qmp";
// The plug-in's preset-name chunk ("QMPr"): 64 bytes of UTF-8, the name cut to at most 63 bytes
// on a character boundary and ended by a zero.
constexpr uint32_t cPresetNameChunk = 0x514D5072;
constexpr size_t cPresetNameBytes = 64;
constexpr size_t cChunkHeaderBytes = 56;

struct Entry {
    bool folder;
    std::string name; // as on disk
};

// The bundle's tree in the plug-in's order, which the shared rule gives: the plug-in installs
// this tree as it is.
void scanFactory(const std::string& root, const std::string& relative,
                 std::vector<Program>& programs) {
    std::string folder = root + relative;
    std::vector<Entry> found;
    std::unique_ptr<FileEnumerator> folders(
        createFileEnumerator(folder + "*", FileEnumerator::folders));
    while (folders->findNext())
        if (folders->getFileName() != "." && folders->getFileName() != "..")
            found.push_back({true, folders->getFileName()});
    std::unique_ptr<FileEnumerator> files(
        createFileEnumerator(folder + "*" + cPresetExtension, FileEnumerator::files));
    while (files->findNext())
        found.push_back({false, files->getFileName()});
    std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return comparePresetTreeEntries(a.folder, a.folder ? a.name : getFileNameNoExt(a.name),
                                        b.folder, b.folder ? b.name : getFileNameNoExt(b.name)) < 0;
    });
    for (const Entry& entry : found) {
        if (entry.folder)
            scanFactory(root, relative + entry.name + "/", programs);
        else
            programs.push_back({relative + entry.name, relative, getFileNameNoExt(entry.name)});
    }
}

// The longest start of a UTF-8 text of at most maxBytes bytes that ends on a character boundary.
std::string utf8Prefix(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    size_t length = maxBytes;
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

bool presetNameChunk(hostsdk::HostProcess* process, std::vector<uint8_t>& chunk) {
    int32_t size = 0;
    if (process->GetChunkSize(cPresetNameChunk, &size) != 0 ||
        size < int32_t(cChunkHeaderBytes + cPresetNameBytes))
        return false;
    chunk.assign(size_t(size), 0);
    return process->GetChunk(cPresetNameChunk, chunk.data(), size, &size) == 0 &&
           size >= int32_t(cChunkHeaderBytes + cPresetNameBytes);
}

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
        if (process->GetProgram(number, &entry) != 0)
            throw HostError("the plug-in lists " + std::to_string(answer.count) +
                            " programs but not program " + std::to_string(number) + ": " +
                            process->GetLastError());
        std::string path = entry.path ? entry.path : "";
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

std::vector<Program> factoryPrograms(const std::string& bundlePath) {
    std::vector<Program> programs;
    scanFactory(bundlePath + "/Contents/Resources/FactoryPresets/", "", programs);
    return programs;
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
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return root + " cannot be read: " + std::strerror(errno);
    close(fd);
    return "";
}

std::string unloadableFile(const std::string& file) {
    int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!regular)
        return "it is not a regular file";
    return "the plug-in refused its contents (damaged, cut short, or no preset of this plug-in "
           "and version)";
}

bool readPresetName(hostsdk::HostProcess* process, std::string& name) {
    std::vector<uint8_t> chunk;
    if (!presetNameChunk(process, chunk))
        return false;
    const char* text = reinterpret_cast<const char*>(chunk.data() + cChunkHeaderBytes);
    name.assign(text, strnlen(text, cPresetNameBytes - 1));
    return true;
}

void clearPresetName(hostsdk::HostProcess* process) {
    std::vector<uint8_t> chunk;
    if (!presetNameChunk(process, chunk))
        return;
    std::fill(chunk.begin() + cChunkHeaderBytes, chunk.end(), uint8_t(0));
    process->SetChunk(cPresetNameChunk, chunk.data(), int32_t(chunk.size()));
}

bool isPresetName(const std::string& stored, const std::string& name) {
    return stored == utf8Prefix(name, cPresetNameBytes - 1);
}

std::vector<TimedMidiEvent> programChangeEvents(int number) {
    int bank = number / cProgramsPerBank;
    std::vector<TimedMidiEvent> events;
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
