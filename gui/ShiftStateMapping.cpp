/*
 * Translates a modifier combination into a purpose by searching a short list of entries that can
 * be rewired at run time. The type of the value searched for picks the entry's comparison, by
 * state or by purpose.
 */
#include "gui/ShiftStateMapping.h"

#include <algorithm>

namespace gui {

namespace {
constexpr ShiftState cPurposeKeys = cShiftKey | cOptionKey | cCommandKey | cControlKey;
} // namespace

ShiftStateMapping shiftStateMapping;

ShiftStateMapping::ShiftStateMapping()
    : entries{{cCommandKey, cResetPurpose},
              {cShiftKey, cFinePurpose},
              {cOptionKey, cLinkedPurpose},
              {cShiftKey | cOptionKey, cFineLinkedPurpose}} {}

ShiftStatePurpose ShiftStateMapping::getPurpose(ShiftState state) const {
    // Shift + Command equals no default entry and so gives cNoPurpose; of two entries with the
    // same state, the earlier one wins.
    const ShiftState keys = state & cPurposeKeys;
    auto it = std::find(entries.begin(), entries.end(), keys);
    return it != entries.end() ? it->purpose : cNoPurpose;
}

void ShiftStateMapping::setPurposeShiftState(ShiftStatePurpose purpose, ShiftState state) {
    auto it = std::find(entries.begin(), entries.end(), purpose);
    if (it != entries.end())
        it->state = state;
    else
        entries.push_back({state, purpose});
}

} // namespace gui
