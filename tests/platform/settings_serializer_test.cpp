// The conversions every SettingSerializer inherits: bools and ints through serializeInt, floats
// and ints through serializeString, on a store that keeps only texts.

#include "foundation/SettingSerializer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {

// An in-memory store that lets the tests drive the inherited conversions and see the exact text
// they produce. The writing flag picks the direction: a writer files each text under its key and
// hands the value back, a reader answers from the map or with the default. Tests either write and
// then inspect texts, or fill texts by hand and read.
class TextStore : public SettingSerializer {
public:
    explicit TextStore(bool writing) : writing(writing) {}
    using SettingSerializer::serializeString;
    bool isWriting() const override { return writing; }
    void serializeBinary(const std::string&, std::vector<uint8_t>&) override {}
    // This override would hide the base's other serializeString overloads, so the using
    // declaration above keeps the two-argument shorthand callable on a TextStore.
    std::string serializeString(const std::string& key, const std::string& value,
                                const std::string& defaultValue) override {
        if (writing)
            return texts[key] = value;
        // Looking up with find keeps a read from adding an entry, and keeps a stored empty text
        // distinct from a missing key: only the latter gives the default here.
        auto found = texts.find(key);
        return found == texts.end() ? defaultValue : found->second;
    }
    // Public and mutable so that a test can write, flip it and read back from the same map.
    bool writing;
    std::map<std::string, std::string> texts;
};

TEST(SettingSerializer, WriterStoresBoolsAsIntegerTextAndReturnsTheValue) {
    TextStore writer(true);
    EXPECT_TRUE(writer.serializeBool("on", true, false));
    // Each default is the opposite of its value, so returning the default by mistake would fail.
    EXPECT_FALSE(writer.serializeBool("off", false, true));
    EXPECT_EQ(writer.texts["on"], "1");
    EXPECT_EQ(writer.texts["off"], "0");
}

TEST(SettingSerializer, ReaderTurnsAnyNonZeroIntoTrueAndMissingIntoTheDefault) {
    TextStore reader(false);
    reader.texts = {{"two", "2"}, {"zero", "0"}, {"letters", "yes"}};
    EXPECT_TRUE(reader.serializeBool("two", false, false));
    EXPECT_FALSE(reader.serializeBool("zero", true, true));
    EXPECT_TRUE(reader.serializeBool("missing", false, true));
    EXPECT_FALSE(reader.serializeBool("missing", true, false));
    // "yes" holds no integer, so this true comes from the default, not from the text.
    EXPECT_TRUE(reader.serializeBool("letters", false, true));
}

TEST(SettingSerializer, IntsRoundTripThroughText) {
    for (int value :
         {0, -17, 123456, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        TextStore store(true);
        EXPECT_EQ(store.serializeInt("v", value, 0), value);
        EXPECT_EQ(store.texts["v"], std::to_string(value));
        store.writing = false;
        // 5 is not among the tested values, so a match can only come from the stored text.
        EXPECT_EQ(store.serializeInt("v", 5, 5), value);
    }
}

TEST(SettingSerializer, IntReadingFollowsTheDecimalReaderRules) {
    TextStore reader(false);
    // Leading blanks are skipped and digits count up to the first other character; with no digits
    // at all, the default is returned.
    reader.texts = {{"trailing", "12abc"}, {"letters", "abc"}, {"blank", " 42"}, {"empty", ""}};
    EXPECT_EQ(reader.serializeInt("trailing", 0, -1), 12);
    EXPECT_EQ(reader.serializeInt("letters", 0, -1), -1);
    EXPECT_EQ(reader.serializeInt("blank", 0, -1), 42);
    EXPECT_EQ(reader.serializeInt("empty", 0, -1), -1);
    EXPECT_EQ(reader.serializeInt("missing", 0, 9), 9);
}

TEST(SettingSerializer, FloatsAreStoredWithFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {-2.5e-7, "-2.5e-07"},
        {1e20, "1e+20"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "-INF"},
    };
    for (const Case& c : cases) {
        TextStore writer(true);
        writer.serializeFloat("f", c.value, 0.0);
        EXPECT_EQ(writer.texts["f"], c.text) << c.value;
    }
}

TEST(SettingSerializer, StoredFloatTextReadsBackWithAnyDefault) {
    TextStore reader(false);
    reader.texts = {{"tenth", "0.1"}, {"inf", "INF"}, {"letters", "abc"}, {"tail", "1.5x"}};
    for (double defaultValue : {0.0, -3.0, 1e300})
        EXPECT_EQ(reader.serializeFloat("tenth", 7.0, defaultValue), 0.1);
    EXPECT_EQ(reader.serializeFloat("inf", 0, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(reader.serializeFloat("letters", 0, 2.5), 2.5);
    // Unlike an int, where "12abc" gives 12, a float with trailing characters is refused whole and
    // gives the default.
    EXPECT_EQ(reader.serializeFloat("tail", 0, 2.5), 2.5);
    EXPECT_EQ(reader.serializeFloat("missing", 0, -4.0), -4.0);
}

TEST(SettingSerializer, ShorthandsPassTheValueAsItsOwnDefault) {
    // The store is empty, so each read misses and returns its default, which the shorthand took
    // from the value.
    TextStore reader(false);
    EXPECT_EQ(reader.serializeInt("k", 7), 7);
    EXPECT_EQ(reader.serializeFloat("k", 0.25), 0.25);
    EXPECT_TRUE(reader.serializeBool("k", true));
    EXPECT_EQ(reader.serializeString("k", "text"), "text");
}

} // namespace
