/*
 * Checks the binary file format of a filter characteristic: what is written, what is accepted and
 * what a refused file leaves behind. Styles are saved to a temporary folder and read back as
 * bytes, and the helpers patch single fields of such an image before it is loaded from memory.
 * Equality of two styles is mostly judged by saving both and comparing the bytes. The clip table
 * is not covered by that, so the tests ask for its balance separately. The last tests load by
 * resource name, where the constructor throws for a missing file and the load methods return
 * false.
 */
#include "dsp/filters/DesignFilter.h"
#include "foundation/BinaryData.h"
#include "resources/characteristics/CharacteristicDescriptions.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

namespace {

using Bytes = std::vector<unsigned char>;

// A header of 20 bytes, then three tables of 4 + 11 * 11 * 4 = 488 bytes each: 20 + 3 * 488 =
// 1484.
constexpr size_t cFileSize = 1484;
// Each offset points at the table's count N; its values start 4 bytes later. The tables lie 488
// bytes apart: 20, 508, 996.
constexpr size_t cClipGainTable = 20, cSaturationTable = 508, cResonanceTable = 996;

// Each call overwrites the same style.fil, so the file on disk is that of the style saved last.
Bytes bytesOf(const DesignFilter::Style& style, const TemporaryBundle& folder) {
    const std::string path = folder.file("style.fil");
    EXPECT_TRUE(style.saveToFile(path));
    return readFileBytes(path);
}

bool load(DesignFilter::Style& style, const Bytes& bytes) {
    BinaryDataReader reader(new std::istringstream(std::string(bytes.begin(), bytes.end())));
    return style.loadFromBinaryData(&reader);
}

// Writes the low byte first, whatever the machine's own byte order. Shifting the unsigned copy
// keeps negative numbers simple: -1 becomes four bytes of 0xff.
void putInt(Bytes& bytes, size_t offset, int32_t value) {
    const auto bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
}

void putFloat(Bytes& bytes, size_t offset, float value) {
    putInt(bytes, offset, std::bit_cast<int32_t>(value));
}

// Reverses putInt(). The bytes are joined as unsigned, since the top one shifted by 24 can reach
// the sign bit.
int32_t intAt(const Bytes& bytes, size_t offset) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(bytes[offset + size_t(i)]) << (8 * i);
    return std::bit_cast<int32_t>(bits);
}

float floatAt(const Bytes& bytes, size_t offset) {
    return std::bit_cast<float>(intAt(bytes, offset));
}

// A characteristic with a value of its own at every grid point.
std::unique_ptr<DesignFilter::Style> characteristicStyle() {
    auto style = std::make_unique<DesignFilter::Style>("", 1.8f);
    characteristics::build(characteristics::shippedCharacteristics()[0], *style);
    return style;
}

} // namespace

// The resonance compared below has peak index 10 and frequency index 3, so it lies at 996 + 4 + 4
// * 113 = 1452. getStoredValue() takes the frequency index first, the reverse of the order in the
// file.
TEST(CharacteristicFile, RoundTripIsByteForByte) {
    TemporaryBundle folder;
    auto style = characteristicStyle();
    const Bytes written = bytesOf(*style, folder);
    ASSERT_EQ(written.size(), cFileSize);

    // The layout: tag, version, clip balance, bounds, then three tables of N = 11.
    EXPECT_EQ(std::memcmp(written.data(), "QMfl", 4), 0);
    EXPECT_EQ(intAt(written, 4), 1);
    EXPECT_EQ(floatAt(written, 8), style->clipBalance.get());
    EXPECT_EQ(floatAt(written, 12), 2.2666f);
    EXPECT_EQ(floatAt(written, 16), 16.2064f);
    for (size_t table : {cClipGainTable, cSaturationTable, cResonanceTable})
        EXPECT_EQ(intAt(written, table), 11);
    // Rows are peak indices, each row the eleven frequency indices.
    EXPECT_EQ(floatAt(written, cResonanceTable + 4 + 4 * (10 * 11 + 3)),
              style->getResonanceTable().getStoredValue(3, 10));

    // This style has a gain of 1.0 and the saved one 1.8, yet both give the same bytes: the input
    // gain is not part of the file.
    DesignFilter::Style loaded("", 1.0f);
    ASSERT_TRUE(loaded.loadFromFile(folder.file("style.fil")));
    EXPECT_EQ(bytesOf(loaded, folder), written);
    EXPECT_EQ(loaded.getClipTable().getClipBalance(), style->clipBalance.get());
}

TEST(CharacteristicFile, SaveReportsAFileItCouldNotWrite) {
    TemporaryBundle folder;
    DesignFilter::Style style("", 1.0f);
    // The parent folder does not exist, and saving reports that by returning false, not by
    // throwing.
    EXPECT_FALSE(style.saveToFile(folder.file("missing-folder/style.fil")));
}

// Every malformed file is refused whole, and the style keeps what it had.
TEST(CharacteristicFile, MalformedFilesFailCleanly) {
    TemporaryBundle folder;
    auto source = characteristicStyle();
    const Bytes good = bytesOf(*source, folder);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case {
        const char* what;
        // Takes the whole image by reference, because a case may change its length as well as its
        // content.
        std::function<void(Bytes&)> damage;
    };
    // The damage follows the layout from front to back. Cutting at 14 leaves half of the lower
    // bound, and cutting at 1482 half of the last value. Index 60 in the saturation table is 5 *
    // 11 + 5, the middle of the grid, so a check of only the first or last values would miss it.
    const Case cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"header only", [](Bytes& b) { b.resize(8); }},
        {"wrong tag", [](Bytes& b) { b[3] = 'x'; }},
        {"cut inside the bounds", [](Bytes& b) { b.resize(14); }},
        {"cut inside the first table", [](Bytes& b) { b.resize(cClipGainTable + 4 + 100); }},
        {"cut before the last table", [](Bytes& b) { b.resize(cResonanceTable); }},
        {"last value cut short", [](Bytes& b) { b.resize(cFileSize - 2); }},
        {"N = 10: lookups would reach past it", [](Bytes& b) { putInt(b, cClipGainTable, 10); }},
        {"N = 12", [](Bytes& b) { putInt(b, cClipGainTable, 12); }},
        {"N = 0", [](Bytes& b) { putInt(b, cClipGainTable, 0); }},
        {"N negative", [](Bytes& b) { putInt(b, cClipGainTable, -1); }},
        {"N huge", [](Bytes& b) { putInt(b, cClipGainTable, 0x7fffffff); }},
        {"N wrong in the second table", [](Bytes& b) { putInt(b, cSaturationTable, 1000); }},
        {"N wrong in the third table", [](Bytes& b) { putInt(b, cResonanceTable, 5); }},
        {"equal bounds", [](Bytes& b) { putFloat(b, 16, floatAt(b, 12)); }},
        {"lower bound above upper", [](Bytes& b) { putFloat(b, 12, 17.0f); }},
        {"infinite upper bound", [=](Bytes& b) { putFloat(b, 16, inf); }},
        {"NaN lower bound", [=](Bytes& b) { putFloat(b, 12, nan); }},
        {"clip balance 0", [](Bytes& b) { putFloat(b, 8, 0.0f); }},
        {"negative clip balance", [](Bytes& b) { putFloat(b, 8, -0.5f); }},
        {"NaN clip balance", [=](Bytes& b) { putFloat(b, 8, nan); }},
        {"infinite clip gain", [=](Bytes& b) { putFloat(b, cClipGainTable + 4, inf); }},
        {"NaN saturation", [=](Bytes& b) { putFloat(b, cSaturationTable + 4 + 4 * 60, nan); }},
        {"NaN in the last resonance", [=](Bytes& b) { putFloat(b, cFileSize - 4, nan); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        c.damage(damaged);
        DesignFilter::Style style("", 1.0f);
        // A balance other than the default of 0.3 makes a refused load that resets the style
        // visible too, not only one that takes over part of the file.
        style.clipBalance = 0.45f;
        const Bytes before = bytesOf(style, folder);
        EXPECT_FALSE(load(style, damaged));
        EXPECT_EQ(bytesOf(style, folder), before);
        EXPECT_EQ(style.getClipTable().getClipBalance(), 0.45f);
    }
}

TEST(CharacteristicFile, VersionIsNotCheckedAndTrailingBytesAreIgnored) {
    TemporaryBundle folder;
    auto source = characteristicStyle();
    Bytes file = bytesOf(*source, folder);
    // Saving writes 1 again, not the 7 that was loaded, or the comparison at the end would fail.
    putInt(file, 4, 7);
    file.push_back(0x55);
    DesignFilter::Style style("", 1.0f);
    EXPECT_TRUE(load(style, file));
    EXPECT_EQ(bytesOf(style, folder), bytesOf(*source, folder));
}

TEST(CharacteristicFile, LoadingKeepsTheTablesAfterTheNewBoundsResetThem) {
    TemporaryBundle folder;
    auto source = characteristicStyle();
    source->lowerBound = 3.0f; // resets the tables to neutral ...
    characteristics::build(characteristics::shippedCharacteristics()[2],
                           *source); // ... so fill again
    // The new style still has the default lower bound, so loading 3.0 changes it and resets the
    // tables. The loaded values survive only if they are stored after the bounds.
    DesignFilter::Style style("", 1.0f);
    ASSERT_TRUE(load(style, bytesOf(*source, folder)));
    EXPECT_EQ(style.lowerBound.get(), 3.0f);
    // Eleven grid points make ten steps between the bounds: 10 / 13.2064 is about 0.757 steps per
    // unit of frequency.
    EXPECT_FLOAT_EQ(style.getFrequencyScale(), 10.0f / (16.2064f - 3.0f));
    EXPECT_EQ(style.getResonanceTable().getStoredValue(5, 10),
              source->getResonanceTable().getStoredValue(5, 10));
}

TEST(CharacteristicFile, ClipTableIsRebuiltOnlyForAChangedBalance) {
    TemporaryBundle folder;
    DesignFilter::Style source("", 1.0f);
    source.clipBalance = 0.7f;
    DesignFilter::Style style("", 1.0f);
    ASSERT_TRUE(load(style, bytesOf(source, folder)));
    EXPECT_EQ(style.getClipTable().getClipBalance(), 0.7f);

    // Within FLT_EPSILON of the table's balance: the property takes it, the table stays.
    style.clipBalance = 0.7f + 1.0e-7f;
    // The comparison is exact, and the assigned balance is a different float: near 0.7 floats lie
    // about 6.0e-8 apart, so adding 1.0e-7 lands two steps higher. Reading exactly 0.7f therefore
    // shows that the table was not rebuilt.
    EXPECT_EQ(style.getClipTable().getClipBalance(), 0.7f);
}

TEST(CharacteristicFile, StyleLoadsFromTheBundleResources) {
    TemporaryBundle bundle;
    auto source = characteristicStyle();
    ASSERT_TRUE(source->saveToFile(bundle.resource("Mine.fil")));
    // A name given to the constructor is looked up in the bundle, while the gain is taken from the
    // argument.
    DesignFilter::Style fromConstructor("Mine.fil", 1.8f);
    EXPECT_EQ(bytesOf(fromConstructor, bundle), bytesOf(*source, bundle));
    EXPECT_EQ(fromConstructor.getInputGain(), 1.8f);

    DesignFilter::Style style("", 1.0f);
    EXPECT_TRUE(style.loadFromResource("Mine.fil"));
    // A missing file is an ordinary false here, where the constructor would throw.
    EXPECT_FALSE(style.loadFromResource("Missing.fil"));
    EXPECT_FALSE(style.loadFromFile(bundle.file("missing.fil")));
}

TEST(CharacteristicFile, MissingResourceThrowsAndAWrongTagLeavesTablesOfZeros) {
    TemporaryBundle bundle;
    try {
        DesignFilter::Style style("Missing.fil", 1.0f);
        FAIL() << "no exception";
    } catch (const EResource& error) {
        EXPECT_STREQ(error.what(), "Resource not found");
    }

    // The resource exists but carries another tag, so the constructor finishes without an
    // exception and the style can still be asked for its settings.
    writeFileBytes(bundle.resource("Other.fil"), {'Q', 'M', 'P', 'r', 1, 0, 0, 0});
    DesignFilter::Style style("Other.fil", 1.0f);
    // Left without values on purpose of the call below: getFilterParameters() has to write all
    // three.
    float resonance, saturation, clipGain;
    style.getFilterParameters(10.0f, 1.0f, resonance, saturation, clipGain);
    EXPECT_EQ(resonance, 0.0f);
    EXPECT_EQ(saturation, 0.0f);
    EXPECT_EQ(clipGain, 0.1f);
    EXPECT_EQ(style.clipBalance.get(), 0.3f);
}
