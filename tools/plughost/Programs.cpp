#include "tools/plughost/Programs.h"

#include "foundation/Files.h"
#include "foundation/Helpers.h"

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

struct Folder {
    std::string name; // without its leading "_"
    std::string path; // relative to the root, "" for the root
    bool underscore = false;
};

std::vector<std::string> entries(const std::string& pattern, FileEnumerator::Type type) {
    std::vector<std::string> names;
    std::unique_ptr<FileEnumerator> found(createFileEnumerator(pattern, type));
    while (found->findNext())
        names.push_back(found->getFileName());
    return names;
}

void scan(const std::string& root, const std::string& relative, std::vector<Program>& programs) {
    std::string folder = root + relative;
    std::vector<Folder> subfolders;
    for (const std::string& name : entries(folder + "*", FileEnumerator::folders)) {
        if (name == "." || name == "..")
            continue;
        bool underscore = name[0] == '_';
        subfolders.push_back(
            {underscore ? name.substr(1) : name, relative + name + "/", underscore});
    }
    std::stable_sort(subfolders.begin(), subfolders.end(), [](const Folder& a, const Folder& b) {
        if (a.underscore != b.underscore)
            return a.underscore;
        return compareText(a.name, b.name) < 0;
    });
    for (const Folder& sub : subfolders)
        scan(root, sub.path, programs);
    std::vector<std::string> names;
    for (const std::string& file : entries(folder + "*" + cPresetExtension, FileEnumerator::files))
        names.push_back(getFileNameNoExt(file));
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareText(a, b) < 0;
    });
    for (const std::string& name : names)
        programs.push_back({relative, name});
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

std::string presetRoot(const std::string& plugInNames) {
    std::string names = plugInNames;
    while (!names.empty() && names.back() == '\n')
        names.pop_back();
    return getProductDefaultPresetFolder(names.substr(names.rfind('\n') + 1));
}

std::vector<Program> programsIn(const std::string& root) {
    std::vector<Program> programs;
    scan(root, "", programs);
    return programs;
}

std::vector<Program> factoryPrograms(const std::string& bundlePath) {
    return programsIn(bundlePath + "/Contents/Resources/FactoryPresets/");
}

std::string presetFile(const std::string& root, const Program& program) {
    return root + program.folder + program.name + cPresetExtension;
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
