#pragma once

#include "plugin/presets/Preset.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// What a program change reads of a preset store: for each position of the flat list, a copy of
// the preset whose values were read and checked when the store was scanned, and its path
// relative to the root. Built on the main thread and never changed afterwards; the store
// publishes it to the audio thread and frees it on the main thread once no reader and no pin
// holds it. A file changed on disk after the scan is seen at the next scan.
class ProgramTable {
public:
    struct Program {
        Program(ProgramTable* table, const Preset& source, const std::string& relativePath);

        ProgramTable* const table;
        Preset preset; // with its values
        const std::string relativePath;
    };

    ProgramTable() = default;
    ProgramTable(const ProgramTable&) = delete;
    ProgramTable& operator=(const ProgramTable&) = delete;

    // Appends the program of the next position, reading the preset's file.
    void add(const Preset& source, const std::string& relativePath);

    // The program at bank * 128 + program; null for numbers outside the table and for a preset
    // whose file could not be read whole when the table was built. Allocates nothing.
    Program* find(int bank, int program) const;
    int size() const { return int(programs.size()); }
    // The program at that position, also one whose file could not be read; null outside.
    const Program* at(int position) const {
        return position >= 0 && position < size() ? programs[size_t(position)].get() : nullptr;
    }

    // A hold on the table beyond a reader's, for a program handed from the audio thread to the
    // main thread. Any thread may pin and unpin; only the store frees, on the main thread.
    void pin() { pins.fetch_add(1); }
    void unpin() { pins.fetch_sub(1); }
    bool isPinned() const { return pins.load() != 0; }

private:
    std::vector<std::unique_ptr<Program>> programs;
    std::atomic<int> pins{0};
};
