/*
 * Tests the table that translates held modifier keys into what a drag or click is meant to do. A
 * mapping is a list of entries, one state per purpose, searched from the front for an exact match;
 * a state without an entry means no purpose. Setting a purpose replaces its entry in place or, if
 * it has none, appends one. Most tests use a mapping of their own, which leaves the global one at
 * its defaults.
 */
#include <gtest/gtest.h>

#include "gui/ShiftStateMapping.h"

using namespace gui;

namespace {

struct PurposeCase {
    ShiftState state;
    ShiftStatePurpose purpose;
};

// Looks up each state twice, plain and with the double click flag, so a table lists a state once.
void expectTable(const ShiftStateMapping& mapping, std::initializer_list<PurposeCase> table) {
    for (const PurposeCase& c : table) {
        EXPECT_EQ(mapping.getPurpose(c.state), c.purpose) << "state " << c.state;
        // The second click of a double click means the same.
        EXPECT_EQ(mapping.getPurpose(c.state | cDoubleClick), c.purpose) << "state " << c.state;
    }
}

// The host's conventions, as the host adapter installs them.
void remapToHostKeys(ShiftStateMapping& mapping) {
    // States may coincide for a moment, as reset and linked both have Option after this call. That
    // is harmless once the four calls are done, because each purpose then has a state of its own.
    mapping.setPurposeShiftState(cResetPurpose, cOptionKey);
    mapping.setPurposeShiftState(cFinePurpose, cCommandKey);
    mapping.setPurposeShiftState(cLinkedPurpose, cShiftKey);
    mapping.setPurposeShiftState(cFineLinkedPurpose, cShiftKey | cCommandKey);
}

} // namespace

TEST(ShiftStateMapping, DefaultTable) {
    ShiftStateMapping mapping;
    expectTable(mapping, {
                             {0, cNoPurpose},
                             {cCommandKey, cResetPurpose},
                             {cShiftKey, cFinePurpose},
                             {cOptionKey, cLinkedPurpose},
                             {cShiftKey | cOptionKey, cFineLinkedPurpose},
                             {cShiftKey | cCommandKey, cNoPurpose}, // only exact matches
                             {cShiftKey | cControlKey, cNoPurpose},
                             {cControlKey, cNoPurpose},
                             {cShiftKey | cOptionKey | cCommandKey, cNoPurpose},
                         });
}

TEST(ShiftStateMapping, RemappedTable) {
    ShiftStateMapping mapping;
    remapToHostKeys(mapping);
    expectTable(mapping, {
                             {0, cNoPurpose},
                             {cOptionKey, cResetPurpose},
                             {cCommandKey, cFinePurpose},
                             {cShiftKey, cLinkedPurpose},
                             {cShiftKey | cCommandKey, cFineLinkedPurpose},
                             {cShiftKey | cOptionKey, cNoPurpose},
                             {cOptionKey | cControlKey, cNoPurpose},
                         });
    // Replaced in place: still one entry per purpose, in the original order.
    ASSERT_EQ(mapping.getEntries().size(), 4u);
    EXPECT_EQ(mapping.getEntries()[0].purpose, cResetPurpose);
    EXPECT_EQ(mapping.getEntries()[3].state, cShiftKey | cCommandKey);
}

TEST(ShiftStateMapping, APurposeWithoutEntryIsAppended) {
    ShiftStateMapping mapping;
    // Combining two enumerators with | gives an integer, hence the cast. None of the four default
    // entries has this purpose, so it becomes the fifth.
    const auto combined = static_cast<ShiftStatePurpose>(cResetPurpose | cFinePurpose);
    mapping.setPurposeShiftState(combined, cControlKey);
    ASSERT_EQ(mapping.getEntries().size(), 5u);
    EXPECT_EQ(mapping.getPurpose(cControlKey), combined);
}

TEST(ShiftStateMapping, TheFirstMatchingEntryWins) {
    ShiftStateMapping mapping;
    mapping.setPurposeShiftState(cLinkedPurpose, cCommandKey); // reset already has Command
    EXPECT_EQ(mapping.getPurpose(cCommandKey), cResetPurpose);
    // Linked gave up Option when it moved to Command, so Option now matches nothing, while the
    // earlier reset entry hides linked on Command.
    EXPECT_EQ(mapping.getPurpose(cOptionKey), cNoPurpose);
}

TEST(ShiftStateMapping, TheGlobalMappingStartsWithTheDefaults) {
    // The casts give the list a single type, which the loop needs to deduce it. The test relies on
    // no other test in the same process leaving the global mapping changed.
    for (ShiftState s :
         {0, int(cCommandKey), int(cShiftKey), int(cOptionKey), cShiftKey | cOptionKey})
        EXPECT_EQ(shiftStateMapping.getPurpose(s), ShiftStateMapping().getPurpose(s));
}
