#include "plugin/presets/PresetManager.h"

#include "foundation/System.h"
#include "plugin/presets/Preset.h"

namespace {
constexpr int cRescanWaitMilliseconds = 1;
}

PresetManager::PresetManager(const std::string& root, const std::string& extension)
    : PresetFolder(std::string(), extension, 0) {
    scan(root);
}

PresetManager::~PresetManager() {
    beginRescan();
    PresetFolder::clear();
    endRescan();
}

void PresetManager::initialize(const std::string& root) {
    beginRescan();
    scan(root);
    endRescan();
}

void PresetManager::clear() {
    beginRescan();
    PresetFolder::clear();
    endRescan();
}

void PresetManager::scan(const std::string& root) {
    PresetFolder::initialize(root, cScanTimeBudget);
    std::vector<Preset*> list;
    buildPresetList(list);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->setBankAndProgram(int(i / cProgramsPerBank), int(i % cProgramsPerBank));
}

void PresetManager::buildPresetList(std::vector<Preset*>& list) const {
    list.clear();
    appendPresets(list);
}

Preset* PresetManager::findPresetByBankAndProgram(int bank, int program) const {
    if (bank < 0 || program < 0 || program >= cProgramsPerBank)
        return nullptr;
    long long position = static_cast<long long>(bank) * cProgramsPerBank + program;
    return findPresetAt(position);
}

Preset* PresetManager::findPresetByName(const std::string& name) const {
    std::vector<Preset*> list;
    buildPresetList(list);
    for (Preset* preset : list) {
        if (preset->getName() == name)
            return preset;
    }
    return nullptr;
}

Preset* PresetManager::findPresetByPath(const std::string& relativePath, FindOption option) const {
    std::vector<Preset*> list;
    buildPresetList(list);
    std::string wanted = getPath() + relativePath;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (list[i]->getPath() != wanted)
            continue;
        switch (option) {
        case cFindPrevious:
            return list[(i + n - 1) % n];
        case cFindMatch:
            return list[i];
        case cFindNext:
            return list[(i + 1) % n];
        default:
            return nullptr;
        }
    }
    return nullptr;
}

std::string PresetManager::getPresetPath(const Preset* preset) const {
    const std::string& full = preset->getPath();
    const std::string& root = getPath();
    // Only a path that starts with the root is relative to it: a root found further inside
    // would name another file.
    if (!root.empty() && full.compare(0, root.size(), root) == 0)
        return full.substr(root.size());
    return full;
}

// Sequentially consistent: either the reader sees the rescan flag and backs out, or the rescan
// sees the reader and waits for it.
bool PresetManager::tryBeginRead() {
    readers.fetch_add(1);
    if (rescanning.load()) {
        readers.fetch_sub(1);
        return false;
    }
    return true;
}

void PresetManager::endRead() {
    readers.fetch_sub(1);
}

void PresetManager::beginRescan() {
    rescanning.store(true);
    while (readers.load() != 0)
        sleepCurrentThread(cRescanWaitMilliseconds);
}

void PresetManager::endRescan() {
    rescanning.store(false);
}
