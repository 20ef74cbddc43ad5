#pragma once

#include "plugin/presets/PresetFolder.h"

#include <atomic>
#include <string>
#include <vector>

// The root of a preset tree. Numbers every preset with a MIDI bank and program over the flat
// list (the menu order, top to bottom) and finds presets by number, name and path.
//
// The store is changed only on the main thread. A program change reads it on the audio thread
// between tryBeginRead and endRead; a rescan waits for such a reader to finish, and a reader
// that comes while a rescan runs is turned away at once instead of waiting.
class PresetManager : public PresetFolder {
public:
    enum FindOption : int {
        cFindPrevious = 0,
        cFindMatch = 1,
        cFindNext = 2,
    };

    static constexpr int cScanTimeBudget = 2500; // milliseconds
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

    // The audio thread's access to the store: false while a rescan runs.
    bool tryBeginRead();
    void endRead();

private:
    void beginRescan();
    void endRescan();
    void scan(const std::string& root);

    std::atomic<int> readers{0};
    std::atomic<bool> rescanning{false};
};
