/*
 * Checks how parameters register with their owner, convert values and report changes. Each test
 * creates a RecordingOwner first and passes its address to the parameters, which enter its list as
 * they are constructed. The tests then set values and read back the changes the owner recorded.
 */
#include "plugin/FloatPluginParameter.h"
#include "plugin/IndexedPluginParameter.h"
#include "plugin/support/RecordingOwner.h"

#include <gtest/gtest.h>

using plugin_test::RecordingOwner;

namespace {

// Keeps the values that arrive through updateValue, so a test can tell an update from the owner
// apart from a stored value.
class LoggingParameter : public FloatPluginParameter {
public:
    using FloatPluginParameter::FloatPluginParameter;
    void updateValue(float natural) override { updates.push_back(natural); }
    std::vector<float> updates;
};

TEST(PluginParameter, IndicesFollowConstructionOrderAndNeverChange) {
    RecordingOwner owner;
    FloatPluginParameter a(&owner, "A");
    IndexedPluginParameter<int> b(&owner, "B");
    FloatPluginParameter c(&owner, "C");
    EXPECT_EQ(0, a.getIndex());
    EXPECT_EQ(1, b.getIndex());
    EXPECT_EQ(2, c.getIndex());
    ASSERT_EQ(3u, owner.parameters.size());
    EXPECT_EQ(&b, owner.parameters[1]);
    EXPECT_EQ(AbstractPluginParameter::cTypeFloat, a.getType());
    EXPECT_EQ(AbstractPluginParameter::cTypeIndexed, b.getType());
    EXPECT_EQ("B", b.getName());
    EXPECT_EQ("", b.getHint());
    b.setHint("help");
    EXPECT_EQ("help", b.getHint());
    // Neither new limits nor a new value may move the index.
    a.setLimits(0, 10, 5);
    a.setValue(7, 0);
    EXPECT_EQ(0, a.getIndex());
}

TEST(PluginParameter, SetToDefaultPassesFlagsZero) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    p.setLimits(0, 10, 4);
    p.setValue(9, cParameterChangeFromHost);
    // Drops the record of the host's change, so the one entry left comes from setToDefault.
    owner.changes.clear();
    p.setToDefault();
    ASSERT_EQ(1u, owner.changes.size());
    EXPECT_EQ(4.0f, owner.changes[0].value);
    EXPECT_EQ(0, owner.changes[0].flags);
}

TEST(PluginParameter, OwnerLearnsOnlyOfRealChangesAfterTheValueIsStored) {
    RecordingOwner owner;
    FloatPluginParameter p(&owner, "P");
    p.setValue(0.25f, 1);
    ASSERT_EQ(1u, owner.changes.size());
    EXPECT_EQ(0, owner.changes[0].index);
    EXPECT_EQ(0.25f, owner.changes[0].value);
    EXPECT_EQ(1, owner.changes[0].flags);
    p.setValue(0.25f, 0);
    // With the initial limits the normalised 0.25 is also the natural 0.25, so this is no change
    // either.
    p.setNormalizedValue(0.25f, 0);
    EXPECT_EQ(1u, owner.changes.size());
}

TEST(PluginParameter, WithoutVersionedLimitsVersionedValuesAreNormalisedValues) {
    RecordingOwner owner;
    FloatPluginParameter f(&owner, "F");
    f.setLimits(-10, 10, 5);
    IndexedPluginParameter<int> i(&owner, "I");
    i.setLimits(0, 4, 3);
    for (int version : {0, 1, 7, -3}) {
        EXPECT_FLOAT_EQ(f.getNormalizedValue(), f.getVersionedValue(version));
        EXPECT_FLOAT_EQ(i.getNormalizedValue(), i.getVersionedValue(version));
        EXPECT_EQ(-1, f.getIndexedMaxForVersion(version));
        EXPECT_EQ(-1, i.getIndexedMaxForVersion(version));
    }
    f.setVersionedValue(0.25f, 3, 0);
    // A quarter of the way from -10 to 10: -10 + 0.25 x 20 = -5. The indexed parameter below gets
    // 0.5 x 4 = 2.
    EXPECT_FLOAT_EQ(-5.0f, f.getValue());
    i.setVersionedValue(0.5f, 3, 0);
    EXPECT_FLOAT_EQ(2.0f, i.getValue());
}

TEST(PluginParameter, RefusedVersionedConversionChangesNothing) {
    RecordingOwner owner;
    IndexedPluginParameter<int> p(&owner, "P");
    p.setLimits(0, 7, 6);
    p.addVersionedLimit(3, 1);
    p.addVersionedLimit(5, 2);
    p.setVersionedValue(0.0f, 2, 0); // position 0 of version 2 belongs to version 1
    // The value stays at 6 and is not moved to a nearby position, and the owner hears nothing.
    EXPECT_EQ(6.0f, p.getValue());
    EXPECT_TRUE(owner.changes.empty());
}

TEST(PluginParameter, OwnerUpdateReachesTheParameterAndTheBaseUpdateDoesNothing) {
    RecordingOwner owner;
    LoggingParameter p(&owner, "P");
    // The owner's call has to arrive at the override exactly once and unchanged.
    owner.updateParameterValue(&p, 0.75f);
    ASSERT_EQ(1u, p.updates.size());
    EXPECT_EQ(0.75f, p.updates[0]);
    FloatPluginParameter plain(&owner, "Plain");
    // The base version neither stores the value nor reports a change.
    plain.updateValue(0.5f);
    EXPECT_EQ(0.0f, plain.getValue());
    EXPECT_TRUE(owner.changes.empty());
}

} // namespace
