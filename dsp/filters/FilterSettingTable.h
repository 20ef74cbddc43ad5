#pragma once

#include "foundation/Property.h"

#include <emmintrin.h>
#include <vector>
#include <xmmintrin.h>

class BinaryDataReader;
class BinaryDataWriter;

// One table of a filter characteristic: N × N values, rows by peak index and columns by frequency
// index, read bilinearly. Row N and column N hold 0, and the difference to the right-hand
// neighbour is kept for every value, so that a lookup needs no subtraction.
class FilterSettingTable : public PropertyOwner {
public:
    static constexpr int cStandardSize = 11;

    FilterSettingTable();
    virtual ~FilterSettingTable() = default;
    FilterSettingTable(const FilterSettingTable&) = delete;
    FilterSettingTable& operator=(const FilterSettingTable& other);

    // A change of the size resizes both grids; new entries are 0. Sizes below 1 count as 1.
    void propertyChange(const AbstractProperty* property) override;

    // A point of the grid and the fractions towards its right and upper neighbours.
    struct Position {
        int index;
        float columnFraction;
        float rowFraction;
    };

    // column and row are limited to [0, N - 1]; NaN reads index 0.
    float getValue(float column, float row) const { return getValue(locate(column, row)); }
    // A position serves every table of the same size, so tables read together locate once.
    Position locate(float column, float row) const;
    float getValue(const Position& position) const;
    int getGridSize() const { return gridSize; }

    // locate and getValue in four lanes, each as the scalar forms compute it.
    struct Lanes {
        alignas(16) int index[4];
        __m128 columnFraction;
        __m128 rowFraction;
    };
    Lanes locateLanes(__m128 column, __m128 row) const {
        // !(x >= 0) ? 0 : min(x, last): the comparison clears NaN and negatives, -0 stays -0.
        const __m128 zero = _mm_setzero_ps();
        const __m128 last = _mm_set1_ps(float(gridSize - 1));
        column = _mm_and_ps(_mm_cmpge_ps(column, zero), _mm_min_ps(column, last));
        row = _mm_and_ps(_mm_cmpge_ps(row, zero), _mm_min_ps(row, last));
        const __m128 c = _mm_cvtepi32_ps(_mm_cvttps_epi32(column));
        const __m128 r = _mm_cvtepi32_ps(_mm_cvttps_epi32(row));
        Lanes at;
        at.columnFraction = _mm_sub_ps(column, c);
        at.rowFraction = _mm_sub_ps(row, r);
        // row × dimension + column in floats: exact, the grid being far smaller than 2^24.
        _mm_store_si128(
            reinterpret_cast<__m128i*>(at.index),
            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(r, _mm_set1_ps(float(dimension()))), c)));
        return at;
    }
    __m128 getValueLanes(const Lanes& at) const {
        // Each lane's four numbers in one load, turned into four vectors.
        const float* q = quads.data();
        __m128 v0 = _mm_loadu_ps(q + 4 * at.index[0]);
        __m128 d0 = _mm_loadu_ps(q + 4 * at.index[1]);
        __m128 v1 = _mm_loadu_ps(q + 4 * at.index[2]);
        __m128 d1 = _mm_loadu_ps(q + 4 * at.index[3]);
        _MM_TRANSPOSE4_PS(v0, d0, v1, d1);
        const __m128 low = _mm_add_ps(v0, _mm_mul_ps(at.columnFraction, d0));
        const __m128 high = _mm_add_ps(v1, _mm_mul_ps(at.columnFraction, d1));
        return _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(high, low), at.rowFraction));
    }
    // For lane readers built elsewhere: per point at row × (N + 1) + column, the value and the
    // difference there and at the point above.
    const float* getQuads() const { return quads.data(); }
    int getDimension() const { return dimension(); }
    // The value at a grid point; 0 outside the grid.
    float getStoredValue(int column, int row) const {
        return inside(column) && inside(row) ? values[index(column, row)] : 0.0f;
    }
    // Indices outside [0, N - 1] are ignored by the setters.
    void setValue(int column, int row, float value);
    void setValueForAllCutOff(int row, float value);
    void setValueArea(int rowA, float valueA, int rowB, float valueB);
    void interpolateValues(int rowA, int rowB);
    void initializeDiffTable();

    // Reads one table: N, then N × N values. It takes the table only when N is this table's size,
    // every value is finite and at most 1e6 in magnitude and the stream delivered all of them;
    // otherwise it returns false and leaves the table as it was.
    bool readFromBinaryData(BinaryDataReader* reader);
    void writeToBinaryData(BinaryDataWriter* writer) const;

    Property<int> size;

private:
    int dimension() const { return gridSize + 1; }
    int index(int column, int row) const { return row * dimension() + column; }
    bool inside(int i) const { return i >= 0 && i < gridSize; }
    void updateDifferences(int row);
    void resize(int n);

    int gridSize = 0;
    std::vector<float> values;      // (N + 1) × (N + 1)
    std::vector<float> differences; // the same shape
    // Per point, the value and difference there and at the point above: what a lookup reads.
    std::vector<float> quads;
};
