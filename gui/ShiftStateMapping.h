#pragma once

#include <vector>

#include "gui/Geometry.h"

namespace gui {

// What a modifier combination means to a value control; the controls ask for purposes and never
// look at modifier bits, so the keys can follow the host's conventions.
enum ShiftStatePurpose : int {
    cNoPurpose = 0,
    cResetPurpose = 1,      // jump to the default position
    cFinePurpose = 2,       // slower adjustment
    cLinkedPurpose = 4,     // the edit also moves the linked controls
    cFineLinkedPurpose = 6, // both, on one key combination of its own
};

class ShiftStateMapping {
public:
    struct Entry {
        ShiftState state;
        ShiftStatePurpose purpose;

        bool operator==(ShiftState other) const { return state == other; }
        bool operator==(ShiftStatePurpose other) const { return purpose == other; }
    };

    // Reset on Command, fine on Shift, linked on Option, fine and linked on Shift + Option.
    ShiftStateMapping();

    // Only an exact match of Shift, Option, Command and Control counts; the double-click bit is
    // ignored.
    ShiftStatePurpose getPurpose(ShiftState state) const;
    // Replaces the state of the purpose's entry, or appends an entry for it.
    void setPurposeShiftState(ShiftStatePurpose purpose, ShiftState state);
    const std::vector<Entry>& getEntries() const { return entries; }

private:
    std::vector<Entry> entries;
};

// The one mapping of the program; the host adapter rewires it at start-up.
extern ShiftStateMapping shiftStateMapping;

} // namespace gui
