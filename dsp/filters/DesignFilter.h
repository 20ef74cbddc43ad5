#pragma once

#include "dsp/filters/FilterSettingTable.h"
#include "dsp/filters/StateVariableFilter.h"
#include "foundation/Property.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class BinaryDataReader;

// The state-variable filter whose sound comes from a filter characteristic (Style): per cut-off
// and peak, three tables give the resonance, the band saturation and the clip gain of each run;
// a clip balance and an input gain complete it.
class DesignFilter : public StateVariableFilter, public PropertyOwner {
public:
    // A filter characteristic, stored in ".fil" files with the tag "QMfl".
    class Style : public PropertyOwner {
    public:
        static constexpr const char* cFileTag = "QMfl";
        static constexpr int cFileVersion = 1;
        static constexpr int cTableSize = FilterSettingTable::cStandardSize;

        // An empty name gives the neutral characteristic; any other name loads the bundle
        // resource of that name (throws EResource when it does not exist).
        Style(const std::string& name, float gain);
        virtual ~Style();
        Style(const Style&) = delete;
        Style& operator=(const Style&) = delete;

        void propertyChange(const AbstractProperty* property) override;
        // The neutral characteristic: resonance min(row / (N - 1), 0.999), no saturation, clip
        // gain 0.1, as the plain state-variable filter has it.
        virtual void initialize();
        // The framework's own characteristic, from constant tables.
        void initializeBuiltIn();

        void getFilterParameters(float freq, float peak, float& resonance, float& saturation,
                                 float& clipGain) const;
        // The same for four lanes, each as the scalar form computes it.
        void getFilterParametersLanes(__m128 freq, __m128 peak, __m128& resonance,
                                      __m128& saturation, __m128& clipGain) const;

        // The same for eight lanes with the AVX2 set (activeKernelSet, KernelSet.h); false,
        // and nothing written, where the tables' sizes differ.
        bool getFilterParametersLanes8(const float* freq, const float* peak, float* resonance,
                                       float* saturation, float* clipGain) const;

        // A file is taken whole or not at all: the tag, a positive clip balance, a finite lower
        // bound below a finite upper bound and three tables of N = 11 finite values, all of them
        // present. The version is not checked. A refused file leaves the style as it was.
        bool loadFromBinaryData(BinaryDataReader* reader);
        bool loadFromResource(const std::string& name);
        bool loadFromFile(const std::string& path);
        // False when the file could not be written; an existing file then stays as it was.
        bool saveToFile(const std::string& path) const;

        // Editing. freq is in log2 Hz and peak in [0, 1]; each selects its nearest grid point.
        void store(float freq, float peak, float clipGain, float saturation, float resonance);
        void storeForAllCutOff(float peak, float clipGain, float saturation, float resonance);
        void interpolateArea(int rowA, int rowB);

        int columnOf(float freq) const;
        int rowOf(float peak) const;
        float getInputGain() const { return inputGain; }
        float getFrequencyScale() const { return frequencyScale; }
        StateVariableFilter::ClipTable& getClipTable() { return clipTable; }
        // Changes with every edit of the tables or the bounds; no two styles share a version.
        uint64_t getVersion() const { return version.load(std::memory_order_relaxed); }
        const FilterSettingTable& getClipGainTable() const { return *clipGainTable; }
        const FilterSettingTable& getSaturationTable() const { return *saturationTable; }
        const FilterSettingTable& getResonanceTable() const { return *resonanceTable; }

        Property<float> clipBalance;
        Property<float> lowerBound; // log2 Hz
        Property<float> upperBound; // log2 Hz
        Property<int> tableSize;

    private:
        void updateFrequencyScale();
        void changed();

        float frequencyScale;
        StateVariableFilter::ClipTable clipTable;
        std::unique_ptr<FilterSettingTable> clipGainTable;
        std::unique_ptr<FilterSettingTable> saturationTable;
        float inputGain;
        std::unique_ptr<FilterSettingTable> resonanceTable;
        std::atomic<uint64_t> version;
    };

    // A null style runs the plain state-variable filter on the default clip table.
    DesignFilter(wave::Environment* environment, Style* style);

    void setStyle(Style* newStyle) { style = newStyle; }
    Style* getStyle() const { return style; }

    void customize(float freq, float peak, float& resonance, float& saturation,
                   float& clipGain) override;
    void customizeLanes(__m128 freq, __m128 peak, int laneMask, __m128& resonance,
                        __m128& saturation, __m128& clipGain) override;
    bool customizeLanes8(const float* freq, const float* peak, float* resonance, float* saturation,
                         float* clipGain) override;
    float getInputScale() override;
    bool getCustomizationStamp(CustomizationStamp& stamp) const override;
    void propertyChange(const AbstractProperty* property) override;

    float getLastFrequency() const { return lastFrequency; }
    float getLastPeak() const { return lastPeak; }

    // Used while the use-style flag is clear.
    LimitedProperty<float> fixedClipGain;
    LimitedProperty<float> fixedSaturation;
    LimitedProperty<float> fixedResonance;
    Property<bool> useStyle;

private:
    float lastFrequency = 0.0f;
    float lastPeak = 0.0f;
    Style* style;
};
