#include "dsp/filters/FilterAnalyzer.h"
#include "dsp/filters/MultiDesignFilter.h"
#include "dsp/support/filter_test_support.h"
#include "resources/characteristics/CharacteristicDescriptions.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace filter_test;
using characteristics::Description;

namespace {

const std::vector<Description>& shipped() {
    return characteristics::shippedCharacteristics();
}

// Uniform white noise in [-amplitude, amplitude], the same sequence every run.
class NoiseSource : public wave::Source {
public:
    NoiseSource(wave::Environment* env, float amplitude, uint32_t seed)
        : Source(env, 0), amplitude(amplitude), state(seed) {}
    void produce(wave::Block* block, int n, int) override {
        for (int i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            block->getData()[i] = amplitude * (float(state >> 8) / float(1 << 23) - 1.0f);
        }
        setConstant(false);
    }
    float amplitude;
    uint32_t state;
};

std::vector<unsigned char> builtBytes(const Description& d, const TemporaryBundle& folder) {
    DesignFilter::Style style("", d.inputGain);
    characteristics::build(d, style);
    const std::string path = folder.file(d.name + "-expected.fil");
    EXPECT_TRUE(style.saveToFile(path));
    return readFileBytes(path);
}

// The product's arrangement: the six loaded by name from the bundle, in order, with their gains,
// and two filters (a left and a right one) on one shared unit.
class ShippedFilters {
public:
    ShippedFilters() : env(256) {
        for (const Description& d : shipped()) {
            DesignFilter::Style style("", d.inputGain);
            characteristics::build(d, style);
            EXPECT_TRUE(style.saveToFile(bundle.resource(d.name + ".fil")));
        }
        for (const Description& d : shipped())
            styles.add(d.name + ".fil", d.inputGain);
        unit = std::make_unique<MultiDesignFilter::ParallelUnit>(&env, &styles);
        left = std::make_unique<MultiDesignFilter>(unit.get());
        right = std::make_unique<MultiDesignFilter>(unit.get());
    }
    ~ShippedFilters() {
        left.reset();
        right.reset();
        unit.reset();
    }

    TemporaryBundle bundle;
    wave::Environment env;
    MultiDesignFilter::Style styles;
    std::unique_ptr<MultiDesignFilter::ParallelUnit> unit;
    std::unique_ptr<MultiDesignFilter> left, right;
};

// What one characteristic does to a 220 Hz tone at full scale through a 12 dB low-pass at 5 kHz.
struct Tone {
    double gainDB, thdPercent;
};

Tone toneThrough(ShippedFilters& f, float peak, float amplitude) {
    SineSource source(&f.env, 220.0, amplitude);
    f.left->setInput(&source);
    setControls(*f.left, 5000.0, peak, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
    f.env.reset();
    std::vector<float> y = render(f.env, *f.left, 44100);
    f.left->setInput(nullptr);
    const double fundamental = toneAmplitude(y, 22050, 220.0, 44100.0);
    const double rms = rmsOf(y, 22050);
    const double residual = std::sqrt(std::max(0.0, rms * rms - fundamental * fundamental / 2.0));
    return {toDB(fundamental / amplitude), 100.0 * residual / (fundamental / std::sqrt(2.0))};
}

// Small-signal gain at the cut-off.
double resonanceDB(ShippedFilters& f, float peak, double hz) {
    SineSource source(&f.env, hz, 0.01f);
    f.left->setInput(&source);
    setControls(*f.left, hz, peak, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
    f.env.reset();
    std::vector<float> y = render(f.env, *f.left, 44100);
    f.left->setInput(nullptr);
    return toDB(toneAmplitude(y, 22050, hz, 44100.0) / 0.01);
}

// The level left half a second after a burst of noise has stopped.
double ringingDB(ShippedFilters& f, float peak, double hz, FilterAnalyzer* analyzer = nullptr) {
    NoiseSource noise(&f.env, 0.1f, 7);
    f.left->setInput(&noise);
    setControls(*f.left, hz, peak, GenericFilter::cLowPass, GenericFilter::cSlope12dB);
    f.left->peakMuteSwitch = analyzer != nullptr;
    f.left->setPeakMuteController(analyzer);
    if (analyzer)
        analyzer->setInput(&noise);
    f.env.reset();
    render(f.env, *f.left, 4410);
    noise.amplitude = 0.0f;
    std::vector<float> y = render(f.env, *f.left, 44100);
    f.left->setInput(nullptr);
    f.left->peakMuteSwitch = false;
    return toDB(rmsOf(y, 22050) + 1e-12);
}

} // namespace

TEST(CharacteristicShipped, DescriptionsStayInsideTheFiltersRanges) {
    for (const Description& d : shipped()) {
        SCOPED_TRACE(d.name);
        ASSERT_GE(d.rows.size(), 2u);
        EXPECT_EQ(d.rows.front().peak, 0.0f);
        EXPECT_EQ(d.rows.back().peak, 1.0f);
        for (size_t i = 1; i < d.rows.size(); ++i)
            EXPECT_GT(d.rows[i].peak, d.rows[i - 1].peak);
        DesignFilter::Style style("", d.inputGain);
        characteristics::build(d, style);
        for (int row = 0; row <= 10; ++row) {
            for (int column = 0; column <= 10; ++column) {
                // The low-pass state reaches 10 at most: a clip gain up to 2 keeps the clip input
                // within half of the clip table's range of ±40.
                const float clipGain = style.getClipGainTable().getStoredValue(column, row);
                EXPECT_GE(clipGain, 0.1f);
                EXPECT_LE(clipGain, 2.0f);
                EXPECT_GE(style.getSaturationTable().getStoredValue(column, row), 0.0f);
                EXPECT_LE(style.getSaturationTable().getStoredValue(column, row), 0.5f);
                EXPECT_GE(style.getResonanceTable().getStoredValue(column, row), 0.0f);
                EXPECT_LE(style.getResonanceTable().getStoredValue(column, row), 1.2f);
            }
        }
        EXPECT_GT(d.clipBalance, 0.0f);
    }
    EXPECT_EQ(shipped()[0].inputGain, 1.8f);
    for (size_t i = 1; i < shipped().size(); ++i)
        EXPECT_EQ(shipped()[i].inputGain, 1.0f);
}

TEST(CharacteristicShipped, EachLoadsFromTheBundleInTheProductsOrder) {
    ShippedFilters f;
    ASSERT_EQ(f.styles.getCount(), 6);
    const char* names[] = {"Lumo", "Gentle", "Raw", "Tube", "Metal", "EasyGoing"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(shipped()[size_t(i)].name, names[i]);
        DesignFilter::Style check("", 1.0f);
        EXPECT_TRUE(check.loadFromResource(std::string(names[i]) + ".fil"));
        EXPECT_EQ(readFileBytes(f.bundle.resource(std::string(names[i]) + ".fil")).size(), 1484u);
        EXPECT_EQ(f.styles.get(i)->getInputGain(), shipped()[size_t(i)].inputGain);
        EXPECT_EQ(f.styles.get(i)->clipBalance.get(), shipped()[size_t(i)].clipBalance);
    }
    // The shared filter keeps the first characteristic's clip table.
    f.left->characteristic = 2;
    EXPECT_EQ(&f.unit->getDesignFilter()->getClipTable(), &f.styles.get(0)->getClipTable());
}

// The files the build wrote into the bundle are the descriptions' files.
TEST(CharacteristicShipped, BuiltFilesMatchTheDescriptions) {
#ifndef DUSKVALE_BUILT_RESOURCES
    GTEST_SKIP() << "built without the bundle resources";
#else
    const std::string folder = DUSKVALE_BUILT_RESOURCES;
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << folder << " has not been built";
    TemporaryBundle scratch;
    for (const Description& d : shipped()) {
        SCOPED_TRACE(d.name);
        const std::string path = folder + "/" + d.name + ".fil";
        const std::vector<unsigned char> built = readFileBytes(path);
        EXPECT_EQ(built.size(), 1484u);
        EXPECT_EQ(built, builtBytes(d, scratch));
        DesignFilter::Style style("", d.inputGain);
        EXPECT_TRUE(style.loadFromFile(path));
    }
#endif
}

// Every characteristic, response, slope and peak, with the cut-off gliding from 20 Hz to 20 kHz
// under full-scale noise, then silence: never a NaN or an infinity, never louder than 12 dB above
// full scale, and once the input stops, silence within half a second unless the peak is high
// enough to self-oscillate. At the product's largest input gain (+36 dB) the output stays finite
// and below the input's level.
TEST(CharacteristicShipped, SweepAtFullInputNeverBlowsUp) {
    ShippedFilters f;
    NoiseSource leftNoise(&f.env, 1.0f, 1), rightNoise(&f.env, 1.0f, 2);
    f.left->setInput(&leftNoise);
    f.right->setInput(&rightNoise);
    const float peaks[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};
    std::printf("characteristic  loudest at 0 dBFS  loudest at +36 dBFS\n");
    for (int c = 0; c < 6; ++c) {
        f.left->characteristic = c;
        double loudest = 0.0, loudestHot = 0.0;
        for (int response = 0; response < 3; ++response) {
            for (int slope = 1; slope <= 3; ++slope) {
                for (float peak : peaks) {
                    for (float level : {1.0f, 63.0f}) {
                        SCOPED_TRACE(shipped()[size_t(c)].name + " response " +
                                     std::to_string(response) + " slope " + std::to_string(slope) +
                                     " peak " + std::to_string(peak) + " level " +
                                     std::to_string(level));
                        leftNoise.amplitude = rightNoise.amplitude = level;
                        for (MultiDesignFilter* filter : {f.left.get(), f.right.get()})
                            setControls(*filter, 20.0, peak, GenericFilter::Response(response),
                                        GenericFilter::Slope(slope));
                        f.env.reset();
                        render(f.env, *f.left, 256);
                        for (MultiDesignFilter* filter : {f.left.get(), f.right.get()})
                            filter->frequency.getParameter().setInterpolated(
                                freqToExpFreq(20000.0f), 500.0f);
                        std::vector<float> y = render(f.env, *f.left, 22050);
                        const float* other = f.right->getCurrentBlock()->getData();
                        ASSERT_TRUE(allFinite(y));
                        ASSERT_TRUE(std::isfinite(other[0]));
                        if (level > 1.0f) {
                            loudestHot = std::max(loudestHot, peakOf(y));
                            ASSERT_LT(peakOf(y), level);
                            continue;
                        }
                        loudest = std::max(loudest, peakOf(y));
                        ASSERT_LE(peakOf(y), 4.0);

                        leftNoise.amplitude = rightNoise.amplitude = 0.0f;
                        std::vector<float> tail = render(f.env, *f.left, 22050);
                        ASSERT_TRUE(allFinite(tail));
                        ASSERT_LE(peakOf(tail), 4.0);
                        if (peak <= 0.75f) {
                            ASSERT_LT(peakOf(tail, 11025), 1e-3);
                        }
                    }
                }
            }
        }
        std::printf("%-14s  %17.2f  %19.2f\n", shipped()[size_t(c)].name.c_str(), loudest,
                    loudestHot);
    }
}

// From very smooth to very aggressive: the distortion, the resonance and the self-oscillation
// at extreme peak set the six apart, in the spirit of their names.
TEST(CharacteristicShipped, SixDistinctVoices) {
    ShippedFilters f;
    struct Measured {
        Tone clean, peaked;
        double resonance, ringing;
    };
    std::vector<Measured> m(6);
    std::printf("characteristic  gain(dB)  THD peak 0  THD peak 0.9  resonance 0.8 (dB)  self-osc "
                "1 kHz (dB)\n");
    for (int c = 0; c < 6; ++c) {
        f.left->characteristic = c;
        m[size_t(c)] = {toneThrough(f, 0.0f, 1.0f), toneThrough(f, 0.9f, 1.0f),
                        resonanceDB(f, 0.8f, 1000.0), ringingDB(f, 1.0f, 1000.0)};
        std::printf("%-14s  %8.2f  %9.2f%%  %11.2f%%  %18.2f  %19.2f\n",
                    shipped()[size_t(c)].name.c_str(), m[size_t(c)].clean.gainDB,
                    m[size_t(c)].clean.thdPercent, m[size_t(c)].peaked.thdPercent,
                    m[size_t(c)].resonance, m[size_t(c)].ringing);
    }
    enum { Lumo, Gentle, Raw, Tube, Metal, EasyGoing };
    // Every one passes a full-scale tone in its pass band at about unity.
    for (const Measured& x : m) {
        EXPECT_NEAR(x.clean.gainDB, 0.0, 0.6);
    }
    // Raw distorts the most, with and without peak; Gentle and Easy Going stay clean.
    for (int c : {Lumo, Gentle, Tube, Metal, EasyGoing}) {
        EXPECT_GT(m[Raw].clean.thdPercent, 2.0 * m[size_t(c)].clean.thdPercent) << c;
        EXPECT_GT(m[Raw].peaked.thdPercent, 1.5 * m[size_t(c)].peaked.thdPercent) << c;
    }
    for (int c : {Gentle, EasyGoing}) {
        EXPECT_LT(m[size_t(c)].clean.thdPercent, 0.3) << c;
        EXPECT_LT(m[size_t(c)].peaked.thdPercent, 0.5) << c;
    }
    EXPECT_GT(m[Tube].peaked.thdPercent, 3.0 * m[EasyGoing].peaked.thdPercent);
    // The resonance grows from Gentle over Easy Going and Tube to the sharp ones.
    EXPECT_LT(m[Gentle].resonance, m[EasyGoing].resonance - 2.0);
    EXPECT_LT(m[EasyGoing].resonance, m[Tube].resonance - 2.0);
    for (int c : {Lumo, Raw, Metal}) {
        EXPECT_LT(m[Tube].resonance, m[size_t(c)].resonance - 2.0) << c;
    }
    // Lumo, Raw and Metal self-oscillate at extreme peak, Raw and Metal loudly; the others ring
    // out.
    for (int c : {Lumo, Raw, Metal}) {
        EXPECT_GT(m[size_t(c)].ringing, -30.0) << c;
    }
    EXPECT_GT(m[Raw].ringing, m[Lumo].ringing + 6.0);
    EXPECT_GT(m[Metal].ringing, m[Lumo].ringing + 6.0);
    for (int c : {Gentle, Tube, EasyGoing}) {
        EXPECT_LT(m[size_t(c)].ringing, -90.0) << c;
    }
}

// With the peak following the input level, a self-oscillating filter falls silent when the
// input stops.
TEST(CharacteristicShipped, SelfOscillationFallsSilentWithThePeakMute) {
    ShippedFilters f;
    FilterAnalyzer analyzer(&f.env);
    for (int c : {0, 2, 4}) {
        f.left->characteristic = c;
        EXPECT_GT(ringingDB(f, 1.0f, 1000.0), -30.0) << c;
        EXPECT_LT(ringingDB(f, 1.0f, 1000.0, &analyzer), -80.0) << c;
    }
}
