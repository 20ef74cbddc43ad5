/*
 * Checks how a filter gets its resonance, saturation and clip gain from a characteristic, and how
 * several filters share one. The flat styles built here hold the same three values at every grid
 * point, so the resonance read back tells which style was asked. The first tests drive a single
 * DesignFilter with a style, with the style switched off and with none. The later ones put
 * MultiDesignFilters on a ParallelUnit, where selecting a characteristic through one filter
 * changes it for all on that unit, and check the limit of four lanes and the loading of style
 * lists.
 */
#include "dsp/filters/MultiDesignFilter.h"
#include "dsp/support/filter_test_support.h"
#include "foundation/BinaryData.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace filter_test;

namespace {

// A characteristic recognisable by its resonance: r at every grid point.
std::unique_ptr<DesignFilter::Style> flatStyle(float r, float gain = 1.0f) {
    // Eleven rows cover the peaks 0.0, 0.1 and so on to 1.0. Each call fills one row across the
    // whole cut-off range with clip gain 0.2, saturation 0.01 and resonance r, in that order.
    auto style = std::make_unique<DesignFilter::Style>("", gain);
    for (int row = 0; row <= 10; ++row)
        style->storeForAllCutOff(float(row) / 10.0f, 0.2f, 0.01f, r);
    return style;
}

struct Customized {
    // The tests expect no negative setting, so one that customize() left unwritten shows up as -1.
    float resonance = -1.0f, saturation = -1.0f, clipGain = -1.0f;
};

Customized customizeOf(DesignFilter& filter, float freq, float peak) {
    Customized c;
    filter.customize(freq, peak, c.resonance, c.saturation, c.clipGain);
    return c;
}

} // namespace

TEST(DesignFilter, AsksItsStyle) {
    wave::Environment env(256);
    auto style = flatStyle(0.4f, 1.8f);
    DesignFilter filter(&env, style.get());
    // Frequency and peak can be chosen freely: between equal grid values, interpolation gives that
    // same value.
    Customized c = customizeOf(filter, 9.0f, 0.3f);
    EXPECT_FLOAT_EQ(c.resonance, 0.4f);
    EXPECT_FLOAT_EQ(c.saturation, 0.01f);
    EXPECT_FLOAT_EQ(c.clipGain, 0.2f);
    EXPECT_EQ(filter.getLastFrequency(), 9.0f);
    EXPECT_EQ(filter.getLastPeak(), 0.3f);
    EXPECT_EQ(filter.getInputScale(), 1.8f);
    // Compares addresses: the filter uses the style's own clip table, not a copy.
    EXPECT_EQ(&filter.getClipTable(), &style->getClipTable());
}

TEST(DesignFilter, FixedValuesWhileTheStyleIsOff) {
    wave::Environment env(256);
    auto style = flatStyle(0.4f);
    DesignFilter filter(&env, style.get());
    filter.fixedClipGain = 0.5f;
    filter.fixedSaturation = 0.05f;
    filter.fixedResonance = 0.05f;
    filter.useStyle = false;
    Customized c = customizeOf(filter, 9.0f, 1.0f);
    EXPECT_EQ(c.resonance, 0.05f);
    EXPECT_EQ(c.clipGain, 0.5f);
    EXPECT_EQ(c.saturation, 0.0f); // below a resonance of 0.1 the saturation stays off
    // The threshold itself counts as on: a resonance of 0.05 gave no saturation, 0.1 lets the
    // fixed 0.05 through.
    filter.fixedResonance = 0.1f;
    EXPECT_EQ(customizeOf(filter, 9.0f, 1.0f).saturation, 0.05f);
    // The fixed values keep to their limits.
    filter.fixedClipGain = 50.0f;
    filter.fixedSaturation = 1.0f;
    // Values out of range are clamped, not refused: 50 reads back as 10, and 1.0 as 0.1.
    EXPECT_EQ(filter.fixedClipGain.get(), 10.0f);
    EXPECT_EQ(filter.fixedSaturation.get(), 0.1f);
}

TEST(DesignFilter, SwitchingTheStyleFlagClearsTheStates) {
    wave::Environment env(256);
    auto style = flatStyle(0.4f);
    DesignFilter unit(&env, style.get());
    GenericFilter filter(&env);
    filter.setFilter(&unit);
    ConstantSource input(&env, 0.5f);
    filter.setInput(&input);
    render(env, filter, 512);
    // Without a state to clear, the checks below would pass for nothing, so the test stops here if
    // the input left none.
    ASSERT_NE(unit.getLowState(0), 0.0f);
    // Nothing is rendered after this assignment, so the states must be cleared by the assignment
    // itself.
    unit.useStyle = false;
    EXPECT_EQ(unit.getLowState(0), 0.0f);
    EXPECT_EQ(unit.getBandState(0), 0.0f);
}

TEST(DesignFilter, WithoutAStyleItIsThePlainFilter) {
    wave::Environment env(256);
    DesignFilter filter(&env, nullptr);
    Customized c = customizeOf(filter, 9.0f, 1.0f);
    EXPECT_EQ(c.resonance, 0.999f);
    EXPECT_EQ(c.saturation, 0.0f);
    EXPECT_EQ(c.clipGain, 0.1f);
    EXPECT_EQ(filter.getInputScale(), 1.0f);
    EXPECT_EQ(&filter.getClipTable(), &StateVariableFilter::sDefaultClipTable);
}

TEST(MultiDesignFilter, FiltersOnOneUnitShareTheCharacteristic) {
    wave::Environment env(256);
    MultiDesignFilter::Style styles;
    styles.add(flatStyle(0.1f));
    styles.add(flatStyle(0.2f));
    styles.add(flatStyle(0.3f));
    // Locals are destroyed in reverse order, so the filters go before the unit they were given,
    // and the unit before its styles. Keep the declarations in this order.
    MultiDesignFilter::ParallelUnit unit(&env, &styles);
    MultiDesignFilter a(&unit), b(&unit);
    DesignFilter* shared = unit.getDesignFilter();
    EXPECT_TRUE(a.isShared());
    EXPECT_EQ(a.getDesignFilter(), shared);
    EXPECT_EQ(a.getParallelFilter(), shared);
    // Lanes are handed out in order of construction: a has lane 0, b lane 1.
    EXPECT_EQ(shared->getFilter(1), &b);
    EXPECT_EQ(shared->getStyle(), styles.get(0));
    // Its clip table stays the one of the first characteristic, whichever is selected.
    EXPECT_EQ(&shared->getClipTable(), &styles.get(0)->getClipTable());

    b.characteristic = 2;
    EXPECT_EQ(shared->getStyle(), styles.get(2));
    EXPECT_FLOAT_EQ(customizeOf(*shared, 9.0f, 0.5f).resonance, 0.3f);
    // The last assignment wins, whichever filter it came through: b's choice of 2 gives way to a's
    // 1.
    a.characteristic = 1;
    EXPECT_EQ(shared->getStyle(), styles.get(1));
    EXPECT_EQ(&shared->getClipTable(), &styles.get(0)->getClipTable());

    // An index outside the list changes nothing.
    a.characteristic = 6;
    // With three styles the valid indices are 0 to 2, so 6 and -1 try both sides.
    a.characteristic = -1;
    EXPECT_EQ(shared->getStyle(), styles.get(1));
}

TEST(MultiDesignFilter, AFifthFilterOnAUnitIsRefused) {
    wave::Environment env(256);
    MultiDesignFilter::Style styles;
    styles.add(flatStyle(0.1f));
    MultiDesignFilter::ParallelUnit unit(&env, &styles);
    std::vector<std::unique_ptr<MultiDesignFilter>> filters;
    for (int i = 0; i < 4; ++i)
        filters.push_back(std::make_unique<MultiDesignFilter>(&unit));
    // The refusal comes as an exception from the constructor, and the four filters already there
    // keep their lanes.
    EXPECT_THROW(MultiDesignFilter fifth(&unit), std::length_error);
    EXPECT_EQ(unit.getDesignFilter()->getFilterCount(), 4);

    // A plain filter is refused too, and keeps the unit it had.
    GenericFilter plain(&env);
    StateVariableFilter other(&env);
    ASSERT_TRUE(plain.setParallelFilter(&other));
    // Unlike the constructor, setParallelFilter() reports a full unit by returning false. It must
    // not leave the old unit first, or the filter would end up on neither.
    EXPECT_FALSE(plain.setParallelFilter(unit.getDesignFilter()));
    EXPECT_EQ(plain.getParallelFilter(), &other);
    EXPECT_EQ(other.getFilter(0), &plain);

    // Once a lane is free again the next one fits, behind the others.
    filters.erase(filters.begin() + 1);
    // Destroying the second filter closes the gap: the former third one moves from lane 2 to lane
    // 1, just as it moves up in the vector.
    EXPECT_EQ(unit.getDesignFilter()->getFilter(1), filters[1].get());
    EXPECT_TRUE(plain.setParallelFilter(unit.getDesignFilter()));
    EXPECT_EQ(unit.getDesignFilter()->getFilter(3), &plain);
    // Joining the new unit took the filter off its old one.
    EXPECT_EQ(other.getFilterCount(), 0);
    plain.setFilter(nullptr);
    EXPECT_EQ(unit.getDesignFilter()->getFilterCount(), 3);
}

TEST(MultiDesignFilter, AFilterOfItsOwn) {
    wave::Environment env(256);
    MultiDesignFilter::Style styles;
    styles.add(flatStyle(0.1f));
    styles.add(flatStyle(0.6f));
    MultiDesignFilter filter(&env, &styles);
    EXPECT_FALSE(filter.isShared());
    // Built from an environment instead of a unit, the filter has a DesignFilter of its own, and
    // no parallel filter is reported.
    EXPECT_EQ(filter.getFilterUnit(), filter.getDesignFilter());
    EXPECT_EQ(filter.getParallelFilter(), nullptr);
    filter.characteristic = 1;
    EXPECT_EQ(filter.getDesignFilter()->getStyle(), styles.get(1));
}

TEST(MultiDesignFilter, StyleListLoadsFromTheBundle) {
    TemporaryBundle bundle;
    ASSERT_TRUE(flatStyle(0.7f)->saveToFile(bundle.resource("Flat.fil")));
    MultiDesignFilter::Style styles;
    styles.add("Flat.fil", 1.8f);
    ASSERT_EQ(styles.getCount(), 1);
    // The gain comes from the call to add(), not from the file: the saved style had a gain of 1.0.
    EXPECT_EQ(styles.get(0)->getInputGain(), 1.8f);
    EXPECT_FLOAT_EQ(styles.get(0)->getResonanceTable().getStoredValue(4, 4), 0.7f);
    EXPECT_THROW(styles.add("Missing.fil", 1.0f), EResource);
    // A failed load adds no empty entry, so the indices of the styles already listed stay valid.
    EXPECT_EQ(styles.getCount(), 1);
    EXPECT_EQ(styles.get(1), nullptr);
}
