#include "tools/plughost/Programs.h"

#include "foundation/Files.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <memory>

namespace plughost {
namespace {

constexpr int cProgramsPerBank = 128;
const char* const cPresetExtension = ".qmp";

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

} // namespace

std::vector<Program> factoryPrograms(const std::string& bundlePath) {
    std::vector<Program> programs;
    scan(bundlePath + "/Contents/Resources/FactoryPresets/", "", programs);
    return programs;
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
