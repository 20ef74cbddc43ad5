#include "dsp/filters/FilterSettingTable.h"

#include "foundation/BinaryData.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

FilterSettingTable::FilterSettingTable() : size(this, cStandardSize) {
    resize(cStandardSize);
}

FilterSettingTable& FilterSettingTable::operator=(const FilterSettingTable& other) {
    if (this != &other) {
        size = other.size.get();
        values = other.values;
        differences = other.differences;
        quads = other.quads;
    }
    return *this;
}

void FilterSettingTable::propertyChange(const AbstractProperty* property) {
    if (property != &size)
        return;
    if (size.get() < 1) {
        size = 1; // notifies again with the corrected size
        return;
    }
    resize(size.get());
}

void FilterSettingTable::resize(int n) {
    if (n == gridSize)
        return;
    std::vector<float> old = std::move(values);
    const int oldDimension = dimension();
    const int keep = std::min(n, gridSize);
    gridSize = n;
    values.assign(size_t(dimension()) * size_t(dimension()), 0.0f);
    for (int row = 0; row < keep; ++row)
        for (int column = 0; column < keep; ++column)
            values[index(column, row)] = old[size_t(row * oldDimension + column)];
    differences.assign(values.size(), 0.0f);
    quads.assign(4 * values.size(), 0.0f);
    initializeDiffTable();
}

FilterSettingTable::Position FilterSettingTable::locate(float column, float row) const {
    const float last = float(gridSize - 1);
    column = !(column >= 0.0f) ? 0.0f : std::min(column, last);
    row = !(row >= 0.0f) ? 0.0f : std::min(row, last);
    const int r = int(row);
    const int c = int(column);
    return {index(c, r), column - float(c), row - float(r)};
}

float FilterSettingTable::getValue(const Position& position) const {
    const size_t at = size_t(position.index);
    const size_t above = at + size_t(dimension());
    const float low = values[at] + position.columnFraction * differences[at];
    const float high = values[above] + position.columnFraction * differences[above];
    return low + (high - low) * position.rowFraction;
}

void FilterSettingTable::updateDifferences(int row) {
    for (int column = 0; column + 1 < gridSize; ++column)
        differences[index(column, row)] =
            values[index(column + 1, row)] - values[index(column, row)];
    differences[index(gridSize - 1, row)] = 0.0f;
    // The quads of this row and of the row below read these values.
    for (int r = std::max(0, row - 1); r <= row; ++r)
        for (int column = 0; column < gridSize; ++column) {
            const size_t at = size_t(index(column, r));
            const size_t above = at + size_t(dimension());
            float* quad = &quads[4 * at];
            quad[0] = values[at];
            quad[1] = differences[at];
            quad[2] = values[above];
            quad[3] = differences[above];
        }
}

void FilterSettingTable::setValue(int column, int row, float value) {
    if (!inside(column) || !inside(row))
        return;
    values[index(column, row)] = value;
    updateDifferences(row);
}

void FilterSettingTable::setValueForAllCutOff(int row, float value) {
    if (!inside(row))
        return;
    for (int column = 0; column < gridSize; ++column)
        values[index(column, row)] = value;
    updateDifferences(row);
}

void FilterSettingTable::setValueArea(int rowA, float valueA, int rowB, float valueB) {
    if (!inside(rowA) || !inside(rowB))
        return;
    if (rowA == rowB) {
        setValueForAllCutOff(rowA, valueA);
        return;
    }
    const int step = rowB > rowA ? 1 : -1;
    const float span = float(rowB - rowA);
    for (int row = rowA;; row += step) {
        setValueForAllCutOff(row, valueA + (valueB - valueA) * float(row - rowA) / span);
        if (row == rowB)
            break;
    }
}

void FilterSettingTable::interpolateValues(int rowA, int rowB) {
    if (!inside(rowA) || !inside(rowB))
        return;
    const int low = std::min(rowA, rowB);
    const int high = std::max(rowA, rowB);
    for (int row = low + 1; row < high; ++row) {
        const float t = float(row - low) / float(high - low);
        for (int column = 0; column < gridSize; ++column) {
            const float a = values[index(column, low)];
            values[index(column, row)] = a + (values[index(column, high)] - a) * t;
        }
        updateDifferences(row);
    }
}

void FilterSettingTable::initializeDiffTable() {
    for (int row = 0; row < gridSize; ++row)
        updateDifferences(row);
}

bool FilterSettingTable::readFromBinaryData(BinaryDataReader* reader) {
    // The size is checked before anything is read or allocated: the lookups index by this
    // table's own size.
    if (reader->readInt() != gridSize || !reader->good())
        return false;
    std::vector<float> read(size_t(gridSize) * size_t(gridSize));
    for (float& value : read)
        value = reader->readFloat();
    // Far beyond any setting, and small enough that the differences and the interpolation
    // between neighbours stay finite (two finite values of opposite sign near the float limit
    // differ by Inf).
    constexpr float cMaxMagnitude = 1.0e6f;
    if (!reader->good() || !std::all_of(read.begin(), read.end(), [](float v) {
            return std::isfinite(v) && std::fabs(v) <= cMaxMagnitude;
        }))
        return false;
    for (int row = 0; row < gridSize; ++row)
        for (int column = 0; column < gridSize; ++column)
            values[index(column, row)] = read[size_t(row * gridSize + column)];
    initializeDiffTable();
    return true;
}

void FilterSettingTable::writeToBinaryData(BinaryDataWriter* writer) const {
    writer->writeInt(gridSize);
    for (int row = 0; row < gridSize; ++row)
        for (int column = 0; column < gridSize; ++column)
            writer->writeFloat(values[index(column, row)]);
}
