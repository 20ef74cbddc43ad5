#pragma once

#include "plugin/presets/PresetFolder.h"
#include "plugin/presets/ProgramTable.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The root of a preset tree. Numbers every preset with a MIDI bank and program over the flat
// list (the menu order, top to bottom) and finds presets by number, name and path.
//
// The tree is read and changed only on the main thread. Program changes on the audio thread read
// a ProgramTable instead, which every scan builds anew (reading each preset's values then) and
// publishes with one atomic exchange: a program change never waits for a scan and never touches
// the file system, and a table it may still be reading is freed later, on the main thread.
class PresetManager : public PresetFolder {
public:
    enum FindOption : int {
        cFindPrevious = 0,
        cFindMatch = 1,
        cFindNext = 2,
    };

    // Milliseconds; DUSKVALE_PRESET_SCAN_BUDGET (decimal digits) in the environment replaces it
    // at each scan, so that tests can make a scan stop short.
    static constexpr int cScanTimeBudget = 2500;
    static constexpr int cProgramsPerBank = 128;

    // Scans and numbers the tree below root (nothing for an empty root).
    PresetManager(const std::string& root, const std::string& extension);
    ~PresetManager();

    // Rescans the tree below root and numbers it anew. Every Preset and PresetFolder of the
    // old tree is deleted.
    void initialize(const std::string& root);
    void clear();

    // Replaces the list's contents with every preset of the tree, in menu order.
    void buildPresetList(std::vector<Preset*>& list) const;
    // The preset at position bank * 128 + program of the flat list; null for a program outside
    // 0..127, a negative bank, or a position beyond the list. Allocates nothing.
    Preset* findPresetByBankAndProgram(int bank, int program) const;
    // The first preset of the flat list with exactly that name (case-sensitive), or null.
    Preset* findPresetByName(const std::string& name) const;
    // The preset with the path root + relativePath, or the one before or after it (wrapping
    // around); null when there is no match or the option is unknown.
    Preset* findPresetByPath(const std::string& relativePath, FindOption option) const;
    // The preset's path relative to the root when it lies below the root, else its whole path.
    std::string getPresetPath(const Preset* preset) const;

    // The audio thread's view of the programs: the table that was current when the reader was
    // made, alive while the reader lives (and beyond, while pinned). Allocates nothing and never
    // waits.
    class ProgramReader {
    public:
        explicit ProgramReader(PresetManager& manager);
        ~ProgramReader();
        ProgramReader(const ProgramReader&) = delete;
        ProgramReader& operator=(const ProgramReader&) = delete;

        ProgramTable::Program* find(int bank, int program) const {
            return table ? table->find(bank, program) : nullptr;
        }

    private:
        PresetManager& manager;
        ProgramTable* table;
    };

    // Main thread: the programs as a program change selects them now, from the last scan.
    const ProgramTable& getPrograms() const { return *programs.load(); }

    // Main thread: frees the tables that scans replaced once no program hand-over pins them.
    void releaseRetiredPrograms();

private:
    void scan(const std::string& root);
    void publishPrograms(std::unique_ptr<ProgramTable> table);

    std::atomic<ProgramTable*> programs{nullptr};
    std::atomic<int> programReaders{0};
    std::vector<std::unique_ptr<ProgramTable>> retiredPrograms; // main thread only
};
