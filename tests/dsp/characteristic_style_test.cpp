/*
 * Checks the lookup grid FilterSettingTable on its own, then DesignFilter::Style, which keeps
 * resonance, saturation and clip gain by exp-frequency (column) and peak (row). In the Style tests
 * values go in through store calls or a whole characteristic and come back through
 * getFilterParameters, wrapped by parametersOf. Each test makes its own table or Style, so no
 * state passes between tests. Within a test the order matters, because assigning a bound or a size
 * changes what is stored.
 */
#include "dsp/filters/DesignFilter.h"
#include "dsp/filters/FilterSettingTable.h"
#include "resources/characteristics/CharacteristicDescriptions.h"

#include <gtest/gtest.h>

namespace {

struct Values {
    float resonance, saturation, clipGain;
};

Values parametersOf(const DesignFilter::Style& style, float freq, float peak) {
    Values v{};
    style.getFilterParameters(freq, peak, v.resonance, v.saturation, v.clipGain);
    return v;
}

// The exp-frequency of a grid column.
float columnFreq(const DesignFilter::Style& style, int column) {
    // The frequency scale is the number of columns per unit of exp-frequency, (size - 1) /
    // (upperBound - lowerBound), so dividing by it turns a column number into an offset from the
    // lower bound.
    return style.lowerBound + float(column) / style.getFrequencyScale();
}

} // namespace

TEST(FilterSettingTable, BilinearLookupBetweenGridPoints) {
    FilterSettingTable table;
    table.setValue(2, 3, 1.0f);
    table.setValue(3, 3, 3.0f);
    table.setValue(2, 4, 5.0f);
    table.setValue(3, 4, 9.0f);
    EXPECT_FLOAT_EQ(table.getValue(2.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(table.getValue(2.5f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(table.getValue(2.5f, 4.0f), 7.0f);
    // Both fractions count here: at column 2.5 row 3 gives 2 and row 4 gives 7, so row 3.25 gives
    // 2 + 0.25 * 5 = 3.25.
    EXPECT_FLOAT_EQ(table.getValue(2.5f, 3.25f), 3.25f);
    // The last column and the last row read exactly; indices beyond the grid read its edge.
    table.setValue(10, 10, 4.0f);
    EXPECT_EQ(table.getValue(10.0f, 10.0f), 4.0f);
    EXPECT_EQ(table.getValue(14.0f, 12.0f), 4.0f);
    EXPECT_EQ(table.getValue(-3.0f, 3.0f), table.getValue(0.0f, 3.0f));
}

TEST(FilterSettingTable, RowOperations) {
    FilterSettingTable table;
    // Row 6 gets 1, row 2 gets 3 and the rows between lie on a straight line, so row 4 holds 2.
    // Row 7 is outside the area and must stay 0.
    table.setValueArea(6, 1.0f, 2, 3.0f); // downwards
    EXPECT_FLOAT_EQ(table.getValue(0.0f, 6.0f), 1.0f);
    EXPECT_FLOAT_EQ(table.getValue(7.0f, 4.0f), 2.0f);
    EXPECT_FLOAT_EQ(table.getValue(10.0f, 2.0f), 3.0f);
    EXPECT_EQ(table.getValue(0.0f, 7.0f), 0.0f);

    table.setValueArea(8, 5.0f, 8, 7.0f); // one row: the first value
    EXPECT_EQ(table.getValue(4.0f, 8.0f), 5.0f);

    table.setValueForAllCutOff(0, 0.0f);
    table.setValue(10, 0, 10.0f);
    table.setValueForAllCutOff(10, 2.0f);
    // Each column runs between its own end values: row 5 is (2 + 10) / 2 = 6 in column 10 and (2 +
    // 0) / 2 = 1 in column 0. Column 9.5 then reads (1 + 6) / 2 = 3.5.
    table.interpolateValues(10, 0);
    EXPECT_FLOAT_EQ(table.getValue(10.0f, 5.0f), 6.0f);
    EXPECT_FLOAT_EQ(table.getValue(0.0f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(table.getValue(9.5f, 5.0f), 3.5f); // differences kept up to date
}

TEST(FilterSettingTable, SizeChangeResizesAndKeepsTheCommonPart) {
    FilterSettingTable table;
    table.setValue(1, 1, 2.0f);
    // The assignment itself resizes the grid. With size 4 the last cell is (3, 3), and lookups
    // beyond it are clamped there.
    table.size = 4;
    EXPECT_EQ(table.getStoredValue(1, 1), 2.0f);
    EXPECT_EQ(table.getValue(9.0f, 9.0f), table.getStoredValue(3, 3));
    // A size below 1 becomes 1. The one cell left, (0, 0), was never set here, so it reads 0.
    table.size = -5;
    EXPECT_EQ(table.size.get(), 1);
    EXPECT_EQ(table.getValue(0.5f, 0.5f), 0.0f);
}

TEST(DesignFilterStyle, NeutralCharacteristicIsThePlainFilter) {
    DesignFilter::Style style("", 1.0f);
    for (int row = 0; row <= 10; ++row) {
        for (int column = 0; column <= 10; column += 5) {
            Values v = parametersOf(style, columnFreq(style, column), float(row) / 10.0f);
            // Neutral resonance equals the peak but stops at 0.999, a limit that only the last row
            // reaches.
            EXPECT_FLOAT_EQ(v.resonance, std::min(float(row) / 10.0f, 0.999f));
            EXPECT_EQ(v.saturation, 0.0f);
            EXPECT_FLOAT_EQ(v.clipGain, 0.1f);
        }
    }
    // The neutral description builds the same tables.
    DesignFilter::Style described("", 1.0f);
    characteristics::build(characteristics::neutralCharacteristic(), described);
    for (int row = 0; row <= 10; ++row)
        for (int column = 0; column <= 10; ++column)
            EXPECT_FLOAT_EQ(described.getResonanceTable().getStoredValue(column, row),
                            style.getResonanceTable().getStoredValue(column, row));
}

TEST(DesignFilterStyle, FrequencyAndPeakEdges) {
    DesignFilter::Style style("", 1.0f);
    // After frequency and peak, store takes clip gain, saturation and resonance, the reverse of
    // the order in which getFilterParameters returns them: 0.2 is the clip gain and 0.3 the
    // resonance.
    style.store(columnFreq(style, 0), 0.0f, 0.2f, 0.01f, 0.3f);
    style.store(columnFreq(style, 10), 0.0f, 0.4f, 0.02f, 0.5f);
    style.store(columnFreq(style, 4), 1.0f, 0.6f, 0.03f, 0.7f);

    // Below the lower bound column 0, above the upper bound column 10.
    Values low = parametersOf(style, 0.0f, 0.0f);
    EXPECT_EQ(low.resonance, 0.3f);
    EXPECT_EQ(low.clipGain, 0.2f);
    Values high = parametersOf(style, 19.0f, 0.0f);
    EXPECT_EQ(high.resonance, 0.5f);
    EXPECT_EQ(high.saturation, 0.02f);
    // Peak 1 returns the last row exactly.
    Values top = parametersOf(style, columnFreq(style, 4), 1.0f);
    EXPECT_EQ(top.resonance, 0.7f);
    EXPECT_EQ(top.saturation, 0.03f);
    EXPECT_EQ(top.clipGain, 0.6f);
}

TEST(DesignFilterStyle, ClipGainNeverFallsBelowTheFloor) {
    DesignFilter::Style style("", 1.0f);
    style.storeForAllCutOff(0.5f, 0.0f, 0.0f, 0.5f);
    style.storeForAllCutOff(0.6f, 0.04f, 0.0f, 0.5f);
    EXPECT_EQ(parametersOf(style, 8.0f, 0.5f).clipGain, 0.1f);
    EXPECT_EQ(parametersOf(style, 8.0f, 0.6f).clipGain, 0.1f);
}

TEST(DesignFilterStyle, StoreTakesTheNearestGridPoint) {
    DesignFilter::Style style("", 1.0f);
    // Dividing by the scale makes the offset a fraction of a column, so 3.4 rounds to 3 and 3.6 to
    // 4. Rows work alike: peak 0.34 is row 3.4 and gives 3.
    EXPECT_EQ(style.columnOf(columnFreq(style, 3) + 0.4f / style.getFrequencyScale()), 3);
    EXPECT_EQ(style.columnOf(columnFreq(style, 3) + 0.6f / style.getFrequencyScale()), 4);
    EXPECT_EQ(style.rowOf(0.34f), 3);
    EXPECT_EQ(style.rowOf(0.36f), 4);
    EXPECT_EQ(style.columnOf(40.0f), 10);
    EXPECT_EQ(style.rowOf(-1.0f), 0);

    style.storeForAllCutOff(0.2f, 0.3f, 0.0f, 0.1f);
    style.storeForAllCutOff(0.6f, 0.7f, 0.04f, 0.5f);
    // Rows 2 and 6 were just stored at peaks 0.2 and 0.6. Peak 0.4 is row 4, halfway between, so
    // resonance is (0.1 + 0.5) / 2 = 0.3 and clip gain (0.3 + 0.7) / 2 = 0.5.
    style.interpolateArea(2, 6);
    Values mid = parametersOf(style, 9.0f, 0.4f);
    EXPECT_FLOAT_EQ(mid.resonance, 0.3f);
    EXPECT_FLOAT_EQ(mid.saturation, 0.02f);
    EXPECT_FLOAT_EQ(mid.clipGain, 0.5f);
}

TEST(DesignFilterStyle, BoundsAndSizeChangesResetToNeutral) {
    DesignFilter::Style style("", 1.0f);
    style.storeForAllCutOff(0.5f, 2.0f, 0.05f, 0.9f);
    // Moving a bound changes the frequency each column stands for, and the tables return to
    // neutral: the stored 0.9 gives way to 0.5. Ten column steps over a span of 13 give the scale
    // 1 / 1.3.
    style.upperBound = 15.2666f;
    EXPECT_FLOAT_EQ(style.getFrequencyScale(), 1.0f / 1.3f);
    EXPECT_FLOAT_EQ(parametersOf(style, 8.0f, 0.5f).resonance, 0.5f);

    // Stored again because the reset has wiped it; otherwise the check after the size change would
    // only see the earlier reset.
    style.storeForAllCutOff(0.5f, 2.0f, 0.05f, 0.9f);
    style.tableSize = 5;
    EXPECT_FLOAT_EQ(style.getFrequencyScale(), 4.0f / 13.0f);
    EXPECT_FLOAT_EQ(parametersOf(style, 8.0f, 0.5f).resonance, 0.5f);
    EXPECT_EQ(style.getResonanceTable().size.get(), 5);
}

TEST(DesignFilterStyle, BuiltInCharacteristicFillsTheTablesFromItsConstants) {
    DesignFilter::Style style("", 1.0f);
    style.initializeBuiltIn();
    EXPECT_FLOAT_EQ(parametersOf(style, style.lowerBound, 0.5f).resonance, 0.5f);
    // The neutral style would give 0.999 here, so this fails if the neutral tables are still in
    // place.
    EXPECT_FLOAT_EQ(parametersOf(style, style.upperBound, 1.0f).resonance, 0.909f);
    EXPECT_GT(parametersOf(style, 12.0f, 1.0f).saturation, 0.0f);
    EXPECT_GT(parametersOf(style, 12.0f, 1.0f).clipGain, parametersOf(style, 12.0f, 0.0f).clipGain);
}
