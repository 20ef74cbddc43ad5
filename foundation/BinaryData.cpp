#include "foundation/BinaryData.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Little-endian on every host: the bytes are placed one by one.
uint32_t fromLittleEndian(const unsigned char bytes[4]) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void toLittleEndian(uint32_t value, char bytes[4]) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

BinaryDataReader::BinaryDataReader(std::istream* stream) : stream(stream) {}

BinaryDataReader::~BinaryDataReader() {
    delete stream;
}

// Bytes the stream cannot deliver stay zero; a failed stream delivers none.
static uint32_t readWord(std::istream* stream, unsigned char bytes[4]) {
    if (stream)
        stream->read(reinterpret_cast<char*>(bytes), 4);
    return fromLittleEndian(bytes);
}

bool BinaryDataReader::headerValid(const std::string& tag) {
    unsigned char tagBytes[4] = {};
    readWord(stream, tagBytes);
    unsigned char versionBytes[4] = {};
    version = static_cast<int>(readWord(stream, versionBytes));
    if (!stream || stream->fail())
        return false;
    // Compared as text: a short tag matches the file's tag padded with zero bytes.
    return std::strncmp(reinterpret_cast<const char*>(tagBytes), tag.c_str(), 4) == 0;
}

int BinaryDataReader::readInt() {
    unsigned char bytes[4] = {};
    return static_cast<int>(readWord(stream, bytes));
}

float BinaryDataReader::readFloat() {
    unsigned char bytes[4] = {};
    return std::bit_cast<float>(readWord(stream, bytes));
}

BinaryDataWriter::BinaryDataWriter(std::ostream* stream) : stream(stream) {}

BinaryDataWriter::~BinaryDataWriter() {
    delete stream;
}

static void writeWord(std::ostream* stream, uint32_t value) {
    char bytes[4];
    toLittleEndian(value, bytes);
    if (stream)
        stream->write(bytes, 4);
}

void BinaryDataWriter::writeHeader(const std::string& tag, int version) {
    // A short tag is padded with zero bytes, a long one cut to four.
    char tagBytes[4] = {};
    for (size_t i = 0; i < 4 && i < tag.size() && tag[i] != '\0'; ++i)
        tagBytes[i] = tag[i];
    if (stream)
        stream->write(tagBytes, 4);
    writeWord(stream, static_cast<uint32_t>(version));
}

void BinaryDataWriter::writeInt(int value) {
    writeWord(stream, static_cast<uint32_t>(value));
}

void BinaryDataWriter::writeFloat(float value) {
    writeWord(stream, std::bit_cast<uint32_t>(value));
}

bool BinaryDataWriter::good() const {
    return stream && !stream->fail();
}
