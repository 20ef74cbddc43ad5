#include "dsp/filters/DesignFilter.h"

#include "dsp/filters/DesignFilterLanes.h"

#include "foundation/BinaryData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float cMinClipGain = 0.1f;

// Versions are drawn from one count, so that a style made where a deleted one lived never
// repeats that one's version.
std::atomic<uint64_t> sLastVersion{0};

int nearestIndex(float position, int size) {
    if (!(position >= 0.0f))
        return 0;
    return std::min(int(std::lround(std::min(position, float(size)))), size - 1);
}

float limitedPosition(float position, int size) {
    return !(position >= 0.0f) ? 0.0f : std::min(position, float(size - 1));
}

} // namespace

DesignFilter::Style::Style(const std::string& name, float gain)
    : clipBalance(this, 0.3f), lowerBound(this, 2.2666f), upperBound(this, 16.2064f),
      tableSize(this, cTableSize), frequencyScale(0.0f),
      clipGainTable(std::make_unique<FilterSettingTable>()),
      saturationTable(std::make_unique<FilterSettingTable>()), inputGain(gain),
      resonanceTable(std::make_unique<FilterSettingTable>()),
      version(sLastVersion.fetch_add(1, std::memory_order_relaxed) + 1) {
    clipTable.setClipBalance(clipBalance);
    updateFrequencyScale();
    if (name.empty()) {
        initialize();
        return;
    }
    // A resource that exists but is refused leaves the tables at zero: the filter then runs with
    // no resonance and the smallest clip gain.
    BinaryResourceReader reader(name);
    loadFromBinaryData(&reader);
}

DesignFilter::Style::~Style() = default;

void DesignFilter::Style::updateFrequencyScale() {
    frequencyScale = float(tableSize.get() - 1) / (upperBound.get() - lowerBound.get());
}

void DesignFilter::Style::changed() {
    version.store(sLastVersion.fetch_add(1, std::memory_order_relaxed) + 1,
                  std::memory_order_relaxed);
}

void DesignFilter::Style::propertyChange(const AbstractProperty* property) {
    changed();
    if (property == &clipBalance) {
        clipTable.setClipBalance(clipBalance);
    } else if (property == &lowerBound || property == &upperBound) {
        updateFrequencyScale();
        initialize();
    } else if (property == &tableSize) {
        resonanceTable->size = tableSize.get();
        saturationTable->size = tableSize.get();
        clipGainTable->size = tableSize.get();
        updateFrequencyScale();
        initialize();
    }
}

void DesignFilter::Style::initialize() {
    changed();
    const int n = resonanceTable->size;
    for (int row = 0; row < n; ++row) {
        const float resonance = n > 1 ? std::min(float(row) / float(n - 1), 0.999f) : 0.0f;
        resonanceTable->setValueForAllCutOff(row, resonance);
        saturationTable->setValueForAllCutOff(row, 0.0f);
        clipGainTable->setValueForAllCutOff(row, 0.1f);
    }
}

void DesignFilter::Style::getFilterParameters(float freq, float peak, float& resonance,
                                              float& saturation, float& clipGain) const {
    const int n = resonanceTable->size;
    const float column = limitedPosition((freq - lowerBound) * frequencyScale, n);
    const float row = float(n - 1) * peak; // the tables keep it inside the grid
    const int grid = resonanceTable->getGridSize();
    if (clipGainTable->getGridSize() == grid && saturationTable->getGridSize() == grid) {
        const FilterSettingTable::Position at = resonanceTable->locate(column, row);
        const float gain = clipGainTable->getValue(at);
        clipGain = gain > cMinClipGain ? gain : cMinClipGain;
        saturation = saturationTable->getValue(at);
        resonance = resonanceTable->getValue(at);
        return;
    }
    const float gain = clipGainTable->getValue(column, row);
    clipGain = gain > cMinClipGain ? gain : cMinClipGain;
    saturation = saturationTable->getValue(column, row);
    resonance = resonanceTable->getValue(column, row);
}

void DesignFilter::Style::getFilterParametersLanes(__m128 freq, __m128 peak, __m128& resonance,
                                                   __m128& saturation, __m128& clipGain) const {
    const int n = resonanceTable->size;
    const int grid = resonanceTable->getGridSize();
    if (clipGainTable->getGridSize() != grid || saturationTable->getGridSize() != grid) {
        alignas(16) float f[4], p[4], r[4], s[4], g[4];
        _mm_store_ps(f, freq);
        _mm_store_ps(p, peak);
        for (int l = 0; l < 4; ++l)
            getFilterParameters(f[l], p[l], r[l], s[l], g[l]);
        resonance = _mm_load_ps(r);
        saturation = _mm_load_ps(s);
        clipGain = _mm_load_ps(g);
        return;
    }
    // limitedPosition: !(x >= 0) ? 0 : min(x, n - 1).
    __m128 column =
        _mm_mul_ps(_mm_sub_ps(freq, _mm_set1_ps(lowerBound.get())), _mm_set1_ps(frequencyScale));
    column = _mm_and_ps(_mm_cmpge_ps(column, _mm_setzero_ps()),
                        _mm_min_ps(column, _mm_set1_ps(float(n - 1))));
    const __m128 row = _mm_mul_ps(_mm_set1_ps(float(n - 1)), peak);
    const FilterSettingTable::Lanes at = resonanceTable->locateLanes(column, row);
    const __m128 gain = clipGainTable->getValueLanes(at);
    const __m128 minimum = _mm_set1_ps(cMinClipGain);
    const __m128 above = _mm_cmpgt_ps(gain, minimum);
    clipGain = _mm_or_ps(_mm_and_ps(above, gain), _mm_andnot_ps(above, minimum));
    saturation = saturationTable->getValueLanes(at);
    resonance = resonanceTable->getValueLanes(at);
}

bool DesignFilter::Style::getFilterParametersLanes8(const float* freq, const float* peak,
                                                    float* resonance, float* saturation,
                                                    float* clipGain) const {
    const int grid = resonanceTable->getGridSize();
    if (clipGainTable->getGridSize() != grid || saturationTable->getGridSize() != grid)
        return false;
    kernels_avx2::readCharacteristic({resonanceTable.get(), saturationTable.get(),
                                      clipGainTable.get(), lowerBound.get(), frequencyScale,
                                      resonanceTable->size.get()},
                                     freq, peak, resonance, saturation, clipGain);
    return true;
}

int DesignFilter::Style::columnOf(float freq) const {
    return nearestIndex((freq - lowerBound) * frequencyScale, tableSize);
}

int DesignFilter::Style::rowOf(float peak) const {
    return nearestIndex(float(tableSize - 1) * peak, tableSize);
}

void DesignFilter::Style::store(float freq, float peak, float clipGain, float saturation,
                                float resonance) {
    const int column = columnOf(freq);
    const int row = rowOf(peak);
    changed();
    clipGainTable->setValue(column, row, clipGain);
    saturationTable->setValue(column, row, saturation);
    resonanceTable->setValue(column, row, resonance);
}

void DesignFilter::Style::storeForAllCutOff(float peak, float clipGain, float saturation,
                                            float resonance) {
    const int row = rowOf(peak);
    changed();
    clipGainTable->setValueForAllCutOff(row, clipGain);
    saturationTable->setValueForAllCutOff(row, saturation);
    resonanceTable->setValueForAllCutOff(row, resonance);
}

void DesignFilter::Style::interpolateArea(int rowA, int rowB) {
    changed();
    resonanceTable->interpolateValues(rowA, rowB);
    saturationTable->interpolateValues(rowA, rowB);
    clipGainTable->interpolateValues(rowA, rowB);
}

bool DesignFilter::Style::loadFromBinaryData(BinaryDataReader* reader) {
    if (!reader || !reader->headerValid(cFileTag))
        return false;
    const float balance = reader->readFloat();
    const float lower = reader->readFloat();
    const float upper = reader->readFloat();
    // The whole file is read and checked before the style changes.
    if (!reader->good() || !(balance > 0.0f) || !std::isfinite(balance) || !std::isfinite(lower) ||
        !std::isfinite(upper) || !(lower < upper) || tableSize != cTableSize)
        return false;
    FilterSettingTable clipGains, saturations, resonances;
    if (!clipGains.readFromBinaryData(reader) || !saturations.readFromBinaryData(reader) ||
        !resonances.readFromBinaryData(reader))
        return false;

    // The bounds come before the tables: the neutral reset that a new bound triggers never
    // overwrites the loaded tables.
    clipBalance = balance;
    lowerBound = lower;
    upperBound = upper;
    *clipGainTable = clipGains;
    *saturationTable = saturations;
    *resonanceTable = resonances;
    changed();
    return true;
}

bool DesignFilter::Style::loadFromResource(const std::string& name) {
    try {
        BinaryResourceReader reader(name);
        return loadFromBinaryData(&reader);
    } catch (const EResource&) {
        return false;
    }
}

bool DesignFilter::Style::loadFromFile(const std::string& path) {
    BinaryFileReader reader(path);
    return loadFromBinaryData(&reader);
}

bool DesignFilter::Style::saveToFile(const std::string& path) const {
    BinaryFileWriter writer(path);
    writer.writeHeader(cFileTag, cFileVersion);
    writer.writeFloat(clipBalance);
    writer.writeFloat(lowerBound);
    writer.writeFloat(upperBound);
    clipGainTable->writeToBinaryData(&writer);
    saturationTable->writeToBinaryData(&writer);
    resonanceTable->writeToBinaryData(&writer);
    return writer.commit();
}
