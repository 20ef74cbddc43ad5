/*
 * Checks the small binary format that the reader and writer share: a header of a four-byte tag and
 * a 32-bit version, then untagged four-byte integers and floats, low byte first. Writer tests
 * collect the output in memory and compare it with bytes spelled out by hand, so that a mistake
 * made alike on both sides can't cancel out. Reader tests feed byte lists through a string stream,
 * and the last ones repeat the failure cases with real paths in a temporary folder. The reader's
 * order of calls is the header check, then the version and the values in the order written.
 */
#include "foundation/BinaryData.h"

#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Runs a writer over a string stream and returns the bytes it wrote.
template <class Body> Bytes written(Body body) {
    // The text is copied out while the writer is still in scope, so the pointer is good whatever
    // the writer's destructor does with the stream.
    auto* stream = new std::ostringstream;
    BinaryDataWriter writer(stream);
    body(writer);
    // EXPECT, since a fatal ASSERT returns without a value and would not compile in a function
    // that returns Bytes.
    EXPECT_TRUE(writer.good());
    std::string text = stream->str();
    return Bytes(text.begin(), text.end());
}

// The string is built from the byte range, not from a C string, so zero bytes stay in.
std::istream* streamOf(const Bytes& bytes) {
    return new std::istringstream(std::string(bytes.begin(), bytes.end()));
}

} // namespace

TEST(BinaryDataWriter, HeaderBytes) {
    // A short tag is padded with zeros to four bytes; a longer one is cut there, so "abcde" loses
    // its 'e'.
    EXPECT_EQ(written([](BinaryDataWriter& w) { w.writeHeader("ab", 1); }),
              (Bytes{0x61, 0x62, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(written([](BinaryDataWriter& w) { w.writeHeader("abcde", 0x01020304); }),
              (Bytes{'a', 'b', 'c', 'd', 4, 3, 2, 1}));
    EXPECT_EQ(written([](BinaryDataWriter& w) { w.writeHeader("", -1); }),
              (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(BinaryDataWriter, ValuesAreLittleEndian) {
    // 1.0f has the bits 0x3F800000, so its low bytes 0, 0 come first, then 0x80 and 0x3F.
    EXPECT_EQ(written([](BinaryDataWriter& w) { w.writeFloat(1.0f); }), (Bytes{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(written([](BinaryDataWriter& w) { w.writeFloat(-2.5f); }), (Bytes{0, 0, 0x20, 0xC0}));
    EXPECT_EQ(written([](BinaryDataWriter& w) { w.writeInt(-2); }),
              (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(written([](BinaryDataWriter& w) { w.writeInt(0x12345678); }),
              (Bytes{0x78, 0x56, 0x34, 0x12}));
}

TEST(BinaryDataReader, ReadsBackWhatWasWritten) {
    const int ints[] = {0, 1, -1, INT_MAX, INT_MIN, 0x12345678};
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -2.5f,
                            1e-40f /* denormal */,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::max()};
    Bytes bytes = written([&](BinaryDataWriter& w) {
        w.writeHeader("QMPr", 7);
        for (int i : ints)
            w.writeInt(i);
        for (float f : floats)
            w.writeFloat(f);
        // NaN stays out of the table because only its being NaN is required, not its exact bits.
        w.writeFloat(std::numeric_limits<float>::quiet_NaN());
    });
    BinaryDataReader reader(streamOf(bytes));
    ASSERT_TRUE(reader.headerValid("QMPr"));
    EXPECT_EQ(reader.getVersion(), 7);
    for (int i : ints)
        EXPECT_EQ(reader.readInt(), i);
    for (float f : floats) {
        float read = reader.readFloat();
        EXPECT_EQ(std::memcmp(&read, &f, 4), 0) << f; // bit for bit, sign of zero included
    }
    EXPECT_TRUE(std::isnan(reader.readFloat()));
}

TEST(BinaryDataReader, VersionIsMinusOneUntilTheHeaderIsRead) {
    BinaryDataReader reader(streamOf({'a', 'b', 0, 0, 3, 0, 0, 0}));
    // The stream holds version 3, but -1 stands until headerValid has run.
    EXPECT_EQ(reader.getVersion(), -1);
}

struct HeaderCase {
    const char* name;
    Bytes file;
    const char* tag;
    bool valid;
    int version;
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const HeaderCase& c) {
    return out << c.name;
}

class HeaderCheck : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCheck, ComparesTheTagAsTextAndKeepsTheVersion) {
    const HeaderCase& c = GetParam();
    BinaryDataReader reader(streamOf(c.file));
    // This call must come first, as it reads the version that the next line checks, even when the
    // tag is wrong.
    EXPECT_EQ(reader.headerValid(c.tag), c.valid);
    EXPECT_EQ(reader.getVersion(), c.version);
}

// A cut header is invalid but still yields a version: in six_bytes the bytes 5, 1 and two missing
// zeros give 0x105. An empty file gives 0, not the initial -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderCheck,
    testing::Values(
        HeaderCase{"exact", {'Q', 'M', 'P', 'r', 2, 0, 0, 0}, "QMPr", true, 2},
        HeaderCase{"short_tag_padded", {'a', 'b', 0, 0, 1, 0, 0, 0}, "ab", true, 1},
        HeaderCase{"long_tag_cut", {'a', 'b', 'c', 'd', 1, 0, 0, 0}, "abcdef", true, 1},
        HeaderCase{"text_ends_at_zero", {'a', 'b', 0, 'x', 1, 0, 0, 0}, "ab", true, 1},
        HeaderCase{"wrong_tag_keeps_version", {'Q', 'M', 'P', 's', 9, 0, 0, 0}, "QMPr", false, 9},
        HeaderCase{"short_tag_against_longer", {'a', 'b', 'c', 0, 1, 0, 0, 0}, "ab", false, 1},
        HeaderCase{"case_matters", {'q', 'm', 'p', 'r', 1, 0, 0, 0}, "QMPr", false, 1},
        HeaderCase{
            "negative_version", {'a', 'b', 'c', 'd', 0xFE, 0xFF, 0xFF, 0xFF}, "abcd", true, -2},
        HeaderCase{"empty_file", {}, "abcd", false, 0},
        HeaderCase{"tag_only", {'a', 'b', 'c', 'd'}, "abcd", false, 0},
        // Missing version bytes read as zero bytes.
        HeaderCase{"six_bytes", {'a', 'b', 'c', 'd', 5, 1}, "abcd", false, 0x105},
        HeaderCase{"seven_bytes", {'a', 'b', 'c', 'd', 1, 0, 0}, "abcd", false, 1}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(BinaryDataReader, EightByteFileHasAnEmptyBody) {
    BinaryDataReader reader(streamOf({'a', 'b', 'c', 'd', 1, 0, 0, 0}));
    ASSERT_TRUE(reader.headerValid("abcd"));
    EXPECT_EQ(reader.readInt(), 0);
    EXPECT_EQ(reader.readFloat(), 0.0f);
}

TEST(BinaryDataReader, ReadsPastTheEndGiveZero) {
    BinaryDataReader reader(
        streamOf({'a', 'b', 'c', 'd', 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0x80, 0x3F}));
    ASSERT_TRUE(reader.headerValid("abcd"));
    EXPECT_EQ(reader.readInt(), 7);
    EXPECT_EQ(reader.readFloat(), 1.0f);
    // Repeated reads show that the end stays the end, for both types.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.readInt(), 0);
        EXPECT_EQ(reader.readFloat(), 0.0f);
    }
}

TEST(BinaryDataReader, ValueCutByTheEndKeepsOnlyItsBytes) {
    BinaryDataReader reader(streamOf({'a', 'b', 'c', 'd', 1, 0, 0, 0, 0x34, 0x12}));
    ASSERT_TRUE(reader.headerValid("abcd"));
    // 0x34 is the low byte and 0x12 the next; the two missing high bytes count as zero.
    EXPECT_EQ(reader.readInt(), 0x1234);
    EXPECT_EQ(reader.readInt(), 0);
}

TEST(BinaryFileReader, MissingFileFailsAndReadsZero) {
    TemporaryHome home;
    BinaryFileReader reader(home.path("missing.bin"));
    // Zero is also a legitimate value, so the header check is what tells a caller that the file is
    // missing.
    EXPECT_FALSE(reader.headerValid("abcd"));
    EXPECT_EQ(reader.readInt(), 0);
    EXPECT_EQ(reader.readFloat(), 0.0f);
}

TEST(BinaryFileReader, FolderInPlaceOfAFileFails) {
    TemporaryHome home;
    // On Linux a folder can be opened for reading and fails only when read, so a successful open
    // proves nothing.
    BinaryFileReader reader(home.root());
    EXPECT_FALSE(reader.headerValid("abcd"));
    EXPECT_EQ(reader.readInt(), 0);
}

TEST(BinaryFileReader, ShortFiles) {
    TemporaryHome home;
    writeFileBytes(home.path("six.bin"), {'a', 'b', 'c', 'd', 1, 0});
    writeFileBytes(home.path("eight.bin"), {'a', 'b', 'c', 'd', 1, 0, 0, 0});
    BinaryFileReader six(home.path("six.bin"));
    // The tag matches, but two version bytes are missing; eight bytes is the shortest valid file.
    EXPECT_FALSE(six.headerValid("abcd"));
    BinaryFileReader eight(home.path("eight.bin"));
    EXPECT_TRUE(eight.headerValid("abcd"));
    EXPECT_EQ(eight.getVersion(), 1);
    EXPECT_EQ(eight.readInt(), 0);
}
