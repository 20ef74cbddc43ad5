/*
 * Numbers the presets of a scanned tree by bank and program and publishes a table of them to
 * concurrent readers. A scan rebuilds the tree, numbers the presets in menu order, fills a new
 * table and swaps it in through one atomic pointer. ProgramReader counts itself in and out around
 * its use of the table, and publishing waits for that count to reach 0. A replaced table that is
 * still pinned is kept aside until a later release finds it free.
 */
#include "plugin/presets/PresetManager.h"

#include "foundation/Helpers.h"
#include "foundation/System.h"
#include "plugin/presets/Preset.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int cReaderWaitMilliseconds = 1;

int scanTimeBudget() {
    std::optional<unsigned> budget =
        parseDecimalSetting(std::getenv("DUSKVALE_PRESET_SCAN_BUDGET"));
    // Capped before the cast, because a larger value would turn negative as an int and the scan
    // would then read nothing.
    return budget ? int(std::min<unsigned>(*budget, INT_MAX)) : PresetManager::cScanTimeBudget;
}

} // namespace

// The base gets no path and no budget and so reads nothing; the real scan waits until the members
// it publishes through exist.
PresetManager::PresetManager(const std::string& root, const std::string& extension)
    : PresetFolder(std::string(), extension, 0) {
    scan(root);
}

// The last instance is gone: no reader or pin is left.
PresetManager::~PresetManager() {
    delete programs.exchange(nullptr);
}

void PresetManager::initialize(const std::string& root) {
    scan(root);
}

void PresetManager::clear() {
    PresetFolder::clear();
    // An empty table instead of null, so readers still have one to load.
    publishPrograms(std::make_unique<ProgramTable>());
}

void PresetManager::scan(const std::string& root) {
    // This runs the base's clear, which is not virtual, so the old table stays published until the
    // new one is complete.
    PresetFolder::initialize(root, scanTimeBudget());
    std::vector<Preset*> list;
    buildPresetList(list);
    auto table = std::make_unique<ProgramTable>();
    for (size_t i = 0; i < list.size(); ++i) {
        // The preset after a full bank becomes program 0 of the next; findPresetByBankAndProgram
        // reverses this.
        list[i]->setBankAndProgram(int(i / cProgramsPerBank), int(i % cProgramsPerBank));
        table->add(*list[i], getPresetPath(list[i]));
    }
    publishPrograms(std::move(table));
}

// Sequentially consistent with ProgramReader: a reader that counted itself in after the count
// below was read loads the new table, so once the count was 0 the old one has no reader left.
void PresetManager::publishPrograms(std::unique_ptr<ProgramTable> table) {
    std::unique_ptr<ProgramTable> old(programs.exchange(table.release()));
    if (old) {
        while (programReaders.load() != 0)
            sleepCurrentThread(cReaderWaitMilliseconds);
        // A table can stay pinned after its reader has counted itself out, so it is parked first;
        // the release below frees it at once if nobody holds it.
        retiredPrograms.push_back(std::move(old));
    }
    releaseRetiredPrograms();
}

void PresetManager::releaseRetiredPrograms() {
    std::erase_if(retiredPrograms,
                  [](const std::unique_ptr<ProgramTable>& table) { return !table->isPinned(); });
}

PresetManager::ProgramReader::ProgramReader(PresetManager& manager) : manager(manager) {
    // Counting must come before loading: the other way round, a publisher could see 0 and free the
    // table between the two steps.
    manager.programReaders.fetch_add(1);
    table = manager.programs.load();
}

PresetManager::ProgramReader::~ProgramReader() {
    manager.programReaders.fetch_sub(1);
}

void PresetManager::buildPresetList(std::vector<Preset*>& list) const {
    list.clear();
    appendPresets(list);
}

Preset* PresetManager::findPresetByBankAndProgram(int bank, int program) const {
    // A program number past the end of its bank would otherwise land in the next bank.
    if (bank < 0 || program < 0 || program >= cProgramsPerBank)
        return nullptr;
    // Widened before multiplying, as a large bank number could overflow an int.
    long long position = static_cast<long long>(bank) * cProgramsPerBank + program;
    return findPresetAt(position);
}

// Presets in different folders may share a name; the first in menu order wins.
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
            // Adding n first keeps the unsigned index from wrapping below 0: with 5 presets, index
            // 0 gives 4, the last one. In the same way cFindNext leads from 4 back to 0.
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
