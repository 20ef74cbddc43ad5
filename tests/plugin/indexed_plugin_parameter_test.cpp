/*
 * Checks a parameter whose natural float value is an index, optionally translated through a map
 * into a typed value. Most tests set limits first, then names or a map, and read the result back
 * as index, typed value, text or normalised position. A recording owner collects change
 * notifications, which separates silent setup from real value changes. Out-of-range and NaN input
 * recurs throughout, because setters, conversions and name lookup each treat it differently.
 */
#include "plugin/IndexedPluginParameter.h"
#include "plugin/support/RecordingOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using plugin_test::RecordingOwner;

namespace {

constexpr float cInf = std::numeric_limits<float>::infinity();
constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();

TEST(IndexedPluginParameter, FreshParameter) {
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    EXPECT_EQ(0.0f, p.getMin());
    EXPECT_EQ(1.0f, p.getMax());
    EXPECT_EQ(0.0f, p.getValue());
    EXPECT_EQ(0.0f, p.getDefault());
    EXPECT_EQ("1", p.convertValueToString(1));
    EXPECT_TRUE(owner.changes.empty());
}

// The start value is stored through the limits, the input goes through setValue, and told says
// whether the owner must hear of a change.
struct SetCase {
    int start;
    float input;
    int stored;
    bool told;
};

// Values from files, the host or MIDI: clamped in the float domain before truncation.
TEST(IndexedPluginParameter, SetValueTruncatesClampsAndIgnoresUnchangedIndices) {
    // With limits 0 to 2, 1.9 truncates to 1, while 2.5 clamps to 2 and, starting from 2, counts
    // as no change. NaN ends at the maximum. Inputs such as 3e9 do not fit an int, and converting
    // them before clamping would be undefined behaviour.
    const SetCase cases[] = {
        {0, 1.9f, 1, true},   {0, 5, 2, true},    {2, 2.5f, 2, false}, {2, -0.7f, 0, true},
        {0, cNaN, 2, true},   {0, cInf, 2, true}, {2, -cInf, 0, true}, {0, 1e30f, 2, true},
        {2, -1e30f, 0, true}, {0, 3e9f, 2, true}, {1, -3e9f, 0, true}, {1, 1.0f, 1, false},
    };
    for (const SetCase& c : cases) {
        RecordingOwner owner;
        IndexedPluginParameter<int> p(&owner, "P");
        // Setting limits does not notify the owner, so a recorded change can only come from the
        // setValue call below.
        p.setLimits(0, 2, c.start);
        p.setValue(c.input, 1);
        EXPECT_EQ(float(c.stored), p.getValue()) << c.start << " <- " << c.input;
        EXPECT_EQ(c.stored, p.getTValue());
        ASSERT_EQ(c.told ? 1u : 0u, owner.changes.size()) << c.start << " <- " << c.input;
        if (c.told) {
            EXPECT_EQ(float(c.stored), owner.changes[0].value);
            EXPECT_EQ(1, owner.changes[0].flags);
        }
    }
}

TEST(IndexedPluginParameter, NormalisedConversions) {
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    p.setLimits(0, 2, 0);
    EXPECT_FLOAT_EQ(0.5f, p.convertNaturalToNormalized(1));
    // Naturals are truncated to an index before scaling, so 1.9 gives the same 1 / 2 as 1 does.
    EXPECT_FLOAT_EQ(0.5f, p.convertNaturalToNormalized(1.9f));
    EXPECT_FLOAT_EQ(1.5f, p.convertNaturalToNormalized(3)); // not clamped
    // This direction rounds to the nearest index, unlike setValue: 0.74 * 2 = 1.48 gives 1 and
    // 0.76 * 2 = 1.52 gives 2. Out-of-range positions are clamped, and NaN gives the minimum here,
    // not the maximum.
    EXPECT_EQ(1.0f, p.convertNormalizedToNatural(0.74f));
    EXPECT_EQ(2.0f, p.convertNormalizedToNatural(0.76f));
    EXPECT_EQ(0.0f, p.convertNormalizedToNatural(-1));
    EXPECT_EQ(2.0f, p.convertNormalizedToNatural(7));
    EXPECT_EQ(0.0f, p.convertNormalizedToNatural(cNaN));
    // Unrepresentable naturals give a defined position.
    EXPECT_TRUE(std::isfinite(p.convertNaturalToNormalized(cNaN)));
    EXPECT_TRUE(std::isfinite(p.convertNaturalToNormalized(1e30f)));
}

// Names have to be set after the limits, since setting limits discards them and values print as
// numbers again.
TEST(IndexedPluginParameter, SetLimitsStoresDirectlyAndEmptiesTheNames) {
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    p.setValueNames("A,B");
    p.setLimits(0, 3, 2);
    EXPECT_EQ(2.0f, p.getValue());
    EXPECT_EQ(2.0f, p.getDefault());
    EXPECT_TRUE(owner.changes.empty());
    EXPECT_EQ("3", p.convertValueToString(3)); // the names set before are gone
}

TEST(IndexedPluginParameter, DefaultOutsideTheLimitsIsClampedIntoThem) {
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    p.setLimits(1, 3, 9);
    EXPECT_EQ(3.0f, p.getDefault());
    EXPECT_EQ(3, p.getTValue());
    p.setLimits(1, 3, -4);
    EXPECT_EQ(1.0f, p.getDefault());
    EXPECT_EQ(1, p.getTValue());
}

// A name is picked by the truncated value minus the minimum: with limits 1 to 3, value 2 takes
// entry 1, "Two". Name lookup does not clamp, so a value outside the limits throws, as does NaN.
TEST(IndexedPluginParameter, NamesCountFromTheFirstValue) {
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    p.setLimits(1, 3, 1);
    p.setValueNames("One,Two,Three");
    EXPECT_EQ("Two", p.convertValueToString(2));
    EXPECT_EQ("One", p.convertValueToString(1));
    EXPECT_EQ("Three", p.convertValueToString(3.7f));
    p.setValue(3, 0);
    EXPECT_EQ("Three", p.getValueAsString());
    EXPECT_THROW(p.convertValueToString(0), std::out_of_range);
    EXPECT_THROW(p.convertValueToString(4), std::out_of_range);
    EXPECT_THROW(p.convertValueToString(cNaN), std::out_of_range);
    EXPECT_THROW(p.convertValueToString(-1e30f), std::out_of_range);
}

TEST(IndexedPluginParameter, ValueMap) {
    static const int map[] = {5, 7, 9};
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    p.setLimits(5, 9, 6); // 6 is not in the map
    // The three entries get the indices 10, 11 and 12, standing for 5, 7 and 9. From here on the
    // minimum, maximum and value are indices, while getTValue returns the mapped value.
    p.setValueMap(map, 3, 10);
    EXPECT_EQ(10.0f, p.getMin());
    EXPECT_EQ(12.0f, p.getMax());
    EXPECT_EQ(10.0f, p.getValue()); // a T value missing from the map reads as the index base
    p.setValue(11, 0);
    EXPECT_EQ(7, p.getTValue());
    EXPECT_EQ(11.0f, p.getValue());
    ASSERT_EQ(1u, owner.changes.size());
    EXPECT_EQ(11.0f, owner.changes[0].value); // the owner receives the index
    // Assignment takes the typed value, not the index, so 9 is found at index 12.
    p = 9;
    EXPECT_EQ(12.0f, p.getValue());
    // The index is clamped to 12 before the map is consulted, which gives 9.
    p.setValue(99, 0);
    EXPECT_EQ(9, p.getTValue());
    // Without names, the text shows the mapped value 7 and not the index 11.
    EXPECT_EQ("7", p.convertValueToString(11));
    p.setValueNames("a,b,c,d,e");
    EXPECT_EQ("c", p.convertValueToString(11)); // T value 7 is name 7 - 5
}

TEST(IndexedPluginParameter, BoolStoresAFlag) {
    RecordingOwner owner;
    IndexedPluginParameter<bool> p(&owner, "P");
    p.setLimits(false, true, false);
    p.setValue(1, 0);
    EXPECT_TRUE(p.getTValue());
    ASSERT_EQ(1u, owner.changes.size());
    EXPECT_EQ(1.0f, owner.changes[0].value);
    p = false;
    EXPECT_FALSE(p.getTValue());
}

// Each added limit is the highest value a version reaches, and a version's range starts at the
// previous version's limit. Limits 3 for version 1 and 5 for version 2 within 0 to 7 give 0..3,
// 3..5 and, for version 3, the remaining 5..7.
TEST(IndexedPluginParameter, VersionedLimits) {
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    p.setLimits(0, 7, 0);
    int lo = -9, hi = -9;
    bool first = false;
    // Without any versioned limits the call reports false and leaves the output arguments alone.
    EXPECT_FALSE(p.getVersionedLimits(1, lo, hi, first));
    EXPECT_EQ(-9, lo); // untouched
    p.addVersionedLimit(3, 1);
    p.addVersionedLimit(5, 2);
    struct Range {
        int version, lo, hi;
        bool first;
    };
    for (Range r : {Range{1, 0, 3, true}, Range{2, 3, 5, false}, Range{3, 5, 7, false}}) {
        ASSERT_TRUE(p.getVersionedLimits(r.version, lo, hi, first));
        EXPECT_EQ(r.lo, lo) << r.version;
        EXPECT_EQ(r.hi, hi) << r.version;
        EXPECT_EQ(r.first, first) << r.version;
    }
    EXPECT_EQ(5, p.getIndexedMaxForVersion(2));
    // Version 3 has a range but no limit of its own, so this lookup gives -1.
    EXPECT_EQ(-1, p.getIndexedMaxForVersion(3));
    float natural = -1;
    // Halfway through 3..5 is 3 + 0.5 * 2 = 4.
    EXPECT_TRUE(p.convertVersionedToNatural(0.5f, 2, natural));
    EXPECT_EQ(4.0f, natural);
    // The bottom of a later range is the previous version's top value, so the call returns false
    // while still writing 3. In the first range the bottom is a value of its own and gives true.
    EXPECT_FALSE(p.convertVersionedToNatural(0.0f, 2, natural));
    EXPECT_EQ(3.0f, natural);
    EXPECT_TRUE(p.convertVersionedToNatural(0.0f, 1, natural));
    EXPECT_EQ(0.0f, natural);
    // The inverse is (4 - 3) / (5 - 3) = 0.5. The range's bottom, a value above its top and NaN
    // each give 0.
    EXPECT_FLOAT_EQ(0.5f, p.convertNaturalToVersioned(4, 2));
    EXPECT_EQ(0.0f, p.convertNaturalToVersioned(3, 2));
    EXPECT_EQ(0.0f, p.convertNaturalToVersioned(6, 2));
    EXPECT_EQ(0.0f, p.convertNaturalToVersioned(cNaN, 2));
    // Position 1 in version 3's range is 5 + 1 * 2 = 7.
    p.setVersionedValue(1.0f, 3, 0);
    EXPECT_EQ(7.0f, p.getValue());
}

} // namespace
