/*
 * Builds a tree of folders and presets from disk and owns all of it. The scan recurses through the
 * constructor: each subfolder found is constructed with what is left of the time budget and scans
 * itself. The sorting done here fixes the order that appendPresets and findPresetAt both walk,
 * subfolders before own presets, and the two must stay in step. Pointers to folders and presets
 * are valid only until the next clear or initialize.
 */
#include "plugin/presets/PresetFolder.h"

#include "foundation/Files.h"
#include "foundation/Helpers.h"
#include "foundation/System.h"
#include "plugin/presets/Preset.h"

#include <algorithm>
#include <memory>

PresetFolder::PresetFolder(const std::string& path, const std::string& extension, int timeBudget)
    : extension(extension) {
    initialize(path, timeBudget);
}

PresetFolder::~PresetFolder() {
    clear();
}

void PresetFolder::clear() {
    // Deleting a subfolder clears it in turn, so the whole tree below goes.
    for (PresetFolder* folder : subfolders)
        delete folder;
    subfolders.clear();
    unread = false;
    for (Preset* preset : presets)
        delete preset;
    presets.clear();
}

void PresetFolder::initialize(const std::string& folderPath, int timeBudget) {
    std::unique_ptr<IntervalTimer> timer(createIntervalTimer());
    std::string newPath = includeTrailingPathDelimiter(folderPath); // folderPath may be path
    clear();
    path = newPath;
    name = getFileName(excludeTrailingPathDelimiter(path));
    fileName = name;
    underscore = !name.empty() && name[0] == '_';
    if (underscore)
        name.erase(0, 1);
    // An empty path names no folder that was passed over, so it does not count as unread.
    unread = !path.empty() && timeBudget <= 0;
    if (path.empty() || timeBudget <= 0)
        return;

    // The listing yields no symbolic links, so a link cycle cannot make the scan recurse.
    std::unique_ptr<FileEnumerator> folders(
        createFileEnumerator(path + "*", FileEnumerator::folders));
    while (folders->findNext()) {
        std::string fileName = folders->getFileName();
        if (fileName == "." || fileName == "..")
            continue;
        // With a budget of 100 and 30 elapsed a subfolder gets 70. An overspent budget becomes -1
        // at the lowest; the subfolder is then still listed, but empty and marked unread.
        int remaining = int(std::max<int64_t>(timeBudget - timer->getElapsed(), -1));
        subfolders.push_back(new PresetFolder(path + fileName, extension, remaining));
    }
    // Sorts by the name on disk, since the displayed name has lost the underscore that puts a
    // folder first.
    std::stable_sort(subfolders.begin(), subfolders.end(),
                     [](const PresetFolder* a, const PresetFolder* b) {
                         return comparePresetTreeEntries(true, a->fileName, true, b->fileName) < 0;
                     });

    std::unique_ptr<FileEnumerator> files(
        createFileEnumerator(path + "*" + extension, FileEnumerator::files));
    while (files->findNext())
        presets.push_back(new Preset(path + files->getFileName()));
    std::stable_sort(presets.begin(), presets.end(), [](const Preset* a, const Preset* b) {
        return comparePresetTreeEntries(false, a->getName(), false, b->getName()) < 0;
    });
}

PresetFolder* PresetFolder::getFolder(unsigned int i) const {
    // A negative index passed as int arrives as a huge unsigned value and also gives null.
    return i < subfolders.size() ? subfolders[i] : nullptr;
}

Preset* PresetFolder::getPreset(unsigned int i) const {
    return i < presets.size() ? presets[i] : nullptr;
}

bool PresetFolder::scanStoppedShort() const {
    if (unread)
        return true;
    for (const PresetFolder* folder : subfolders)
        if (folder->scanStoppedShort())
            return true;
    return false;
}

bool PresetFolder::containsPreset(const std::string& presetPath) const {
    // The trailing delimiter in path keeps a folder "Bass" from claiming presets of a neighbour
    // "Bass2".
    return !presetPath.empty() && presetPath.compare(0, path.size(), path) == 0;
}

void PresetFolder::appendPresets(std::vector<Preset*>& list) const {
    for (const PresetFolder* folder : subfolders)
        folder->appendPresets(list);
    list.insert(list.end(), presets.begin(), presets.end());
}

// With subfolders of 3 and 2 presets, position 4 becomes 1 after the first and picks the second
// preset of the other. The position must not be negative on entry.
Preset* PresetFolder::findPresetAt(long long& position) const {
    for (const PresetFolder* folder : subfolders) {
        if (Preset* preset = folder->findPresetAt(position))
            return preset;
    }
    if (position < static_cast<long long>(presets.size()))
        return presets[static_cast<size_t>(position)];
    position -= static_cast<long long>(presets.size());
    return nullptr;
}
