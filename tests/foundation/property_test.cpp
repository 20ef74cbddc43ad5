/*
 * Checks properties that store a value and tell their owner when it changes. Assignments go
 * through the property, which compares, stores and then calls propertyChange on the owner with its
 * own address. Limited properties first bring the value into their range. The tests use an owner
 * that records the addresses it receives, so both the number and the order of notifications can be
 * checked.
 */
#include "foundation/Property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The pointers are kept for comparison by address and are not owned.
class RecordingOwner : public PropertyOwner {
public:
    void propertyChange(const AbstractProperty* property) override { changes.push_back(property); }
    std::vector<const AbstractProperty*> changes;
};

enum class Shape { Sine, Square, Saw };

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(Property, NotifiesOnlyWhenTheValueChanges) {
    RecordingOwner owner;
    Property<int> number(&owner, 3);
    Property<bool> flag(&owner, false);
    Property<std::string> text(&owner, "abc");
    Property<Shape> shape(&owner, Shape::Sine);
    Property<float> level(&owner, 0.5f);
    EXPECT_TRUE(owner.changes.empty()); // construction is silent

    number = 3;
    flag = false;
    text = std::string("ab") + "c"; // same content, other storage
    shape = Shape::Sine;
    level = 0.5f;
    EXPECT_TRUE(owner.changes.empty());

    number = 4;
    flag = true;
    text = "abd";
    shape = Shape::Saw;
    level = 0.25f;
    // Comparing the whole list checks that each property reported once, in the order of the
    // assignments, and under its own address.
    const std::vector<const AbstractProperty*> expected = {&number, &flag, &text, &shape, &level};
    EXPECT_EQ(owner.changes, expected);
    EXPECT_EQ(number, 4);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text.get(), "abd");
    EXPECT_EQ(shape.get(), Shape::Saw);
    EXPECT_EQ(level, 0.25f);
}

// NaN differs from everything, itself included, so a plain inequality test would store it and
// notify on each assignment. Here the old value stays, whereas a limited property turns NaN into
// its minimum.
TEST(Property, FloatIgnoresNaN) {
    RecordingOwner owner;
    Property<float> level(&owner, 0.5f);
    level = notANumber;
    EXPECT_EQ(level, 0.5f);
    EXPECT_TRUE(owner.changes.empty());
}

TEST(Property, WithoutOwnerStoresSilently) {
    Property<int> number(nullptr, 1);
    number = 2;
    EXPECT_EQ(number, 2);
}

struct LimitedCase {
    const char* name;
    float assigned;
    float stored;
    bool notifies;
};

// Test output shows the case by name. Without this operator GoogleTest would print the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const LimitedCase& c) {
    return out << c.name;
}

class LimitedPropertyAssignment : public testing::TestWithParam<LimitedCase> {};

// Each case starts from 0.5 in the range 0 to 1, so assigning 0.5 is the one that stays silent.
TEST_P(LimitedPropertyAssignment, ClampsIntoTheLimits) {
    const LimitedCase& c = GetParam();
    RecordingOwner owner;
    LimitedProperty<float> value(&owner, 0.0f, 1.0f, 0.5f);
    value = c.assigned;
    EXPECT_EQ(value, c.stored);
    EXPECT_EQ(owner.changes.size(), c.notifies ? 1u : 0u);
}

// The lambda turns the case name into part of the test name, so names have to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitedPropertyAssignment,
    testing::Values(LimitedCase{"inside", 0.75f, 0.75f, true},
                    LimitedCase{"same", 0.5f, 0.5f, false}, LimitedCase{"above", 5.0f, 1.0f, true},
                    LimitedCase{"below", -2.0f, 0.0f, true},
                    LimitedCase{"nan", notANumber, 0.0f, true},
                    LimitedCase{"infinity", std::numeric_limits<float>::infinity(), 1.0f, true},
                    LimitedCase{"minus_infinity", -std::numeric_limits<float>::infinity(), 0.0f,
                                true}),
    [](const testing::TestParamInfo<LimitedCase>& info) { return std::string(info.param.name); });

// The comparison uses the clamped value: 5 becomes 1 and notifies, then 7 also becomes 1, equals
// what is stored and stays silent.
TEST(LimitedProperty, ValueAboveTheMaximumStoresItOnceThenNothing) {
    RecordingOwner owner;
    LimitedProperty<float> value(&owner, 0.0f, 1.0f, 0.5f);
    value = 5.0f;
    EXPECT_EQ(value, 1.0f);
    value = 7.0f;
    EXPECT_EQ(value, 1.0f);
    ASSERT_EQ(owner.changes.size(), 1u);
    EXPECT_EQ(owner.changes[0], &value);
}

TEST(LimitedProperty, ConstructionClampsSilently) {
    RecordingOwner owner;
    LimitedProperty<float> value(&owner, 0.0f, 1.0f, 3.0f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(owner.changes.empty());
}

TEST(LimitedProperty, NarrowingTheLimitsMovesTheValueAndNotifies) {
    RecordingOwner owner;
    LimitedProperty<float> value(&owner, 0.0f, 1.0f, 0.8f);
    // The value 0.8 no longer fits under 0.5, so setLimits moves it there and reports it like an
    // assignment.
    value.setLimits(0.0f, 0.5f);
    EXPECT_EQ(value.getMaximum(), 0.5f);
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(owner.changes.size(), 1u);

    value.setLimits(-1.0f, 2.0f); // widening leaves the value and says nothing
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(value.getMinimum(), -1.0f);
    EXPECT_EQ(owner.changes.size(), 1u);

    value.setLimits(0.75f, 2.0f); // raising the minimum above the value
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(owner.changes.size(), 2u);
}

// The owner holds its own properties as members and hands them its address while it is being
// built. This relies on silent construction, because the counters declared after the properties
// are not yet initialized at that point.
TEST(Property, OwnerTellsItsPropertiesApartByAddress) {
    struct Filter : PropertyOwner {
        Property<float> frequency{this, 1000.0f};
        LimitedProperty<float> peak{this, 0.0f, 1.0f, 0.0f};
        int frequencyChanges = 0, peakChanges = 0;
        void propertyChange(const AbstractProperty* property) override {
            // Both properties arrive as the same base pointer type, so the address is what tells
            // them apart.
            if (property == &frequency)
                ++frequencyChanges;
            else if (property == &peak)
                ++peakChanges;
        }
    } filter;
    filter.peak = 0.5f;
    filter.frequency = 200.0f;
    filter.peak = 0.25f;
    EXPECT_EQ(filter.frequencyChanges, 1);
    EXPECT_EQ(filter.peakChanges, 2);
}
