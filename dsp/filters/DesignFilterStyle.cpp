#include "dsp/filters/DesignFilter.h"

#include "foundation/BinaryData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float cMinClipGain = 0.1f;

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
      resonanceTable(std::make_unique<FilterSettingTable>()) {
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

void DesignFilter::Style::propertyChange(const AbstractProperty* property) {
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
    const float gain = clipGainTable->getValue(column, row);
    clipGain = gain > cMinClipGain ? gain : cMinClipGain;
    saturation = saturationTable->getValue(column, row);
    resonance = resonanceTable->getValue(column, row);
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
    clipGainTable->setValue(column, row, clipGain);
    saturationTable->setValue(column, row, saturation);
    resonanceTable->setValue(column, row, resonance);
}

void DesignFilter::Style::storeForAllCutOff(float peak, float clipGain, float saturation,
                                            float resonance) {
    const int row = rowOf(peak);
    clipGainTable->setValueForAllCutOff(row, clipGain);
    saturationTable->setValueForAllCutOff(row, saturation);
    resonanceTable->setValueForAllCutOff(row, resonance);
}

void DesignFilter::Style::interpolateArea(int rowA, int rowB) {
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
