#pragma once

// The binary layout shared by every data file: a four-character tag, an int32 version, then
// little-endian int32 and float32 values.

#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

class EResource : public std::runtime_error {
public:
    explicit EResource(const std::string& message) : std::runtime_error(message) {}
};

class BinaryDataReader {
public:
    explicit BinaryDataReader(std::istream* stream); // takes ownership
    virtual ~BinaryDataReader();
    BinaryDataReader(const BinaryDataReader&) = delete;
    BinaryDataReader& operator=(const BinaryDataReader&) = delete;

    bool headerValid(const std::string& tag);
    int getVersion() const { return version; }
    int readInt();
    float readFloat();
    // False once a read has failed (a missing file, or reading past the end of the data).
    bool good() const { return stream && !stream->fail(); }

protected:
    std::istream* stream;
    int version = -1;
};

class BinaryDataWriter {
public:
    explicit BinaryDataWriter(std::ostream* stream); // takes ownership
    virtual ~BinaryDataWriter();
    BinaryDataWriter(const BinaryDataWriter&) = delete;
    BinaryDataWriter& operator=(const BinaryDataWriter&) = delete;

    void writeHeader(const std::string& tag, int version);
    void writeInt(int value);
    void writeFloat(float value);
    bool good() const;

protected:
    std::ostream* stream;
};

class BinaryFileReader : public BinaryDataReader {
public:
    explicit BinaryFileReader(const std::string& path);
};

// commit() writes the file to a temporary file beside the target, renames it over the target
// and says whether the whole file was written; on failure, and for a writer destroyed without
// commit(), the old file stays as it was.
class BinaryFileWriter : public BinaryDataWriter {
public:
    explicit BinaryFileWriter(const std::string& path);
    ~BinaryFileWriter() override;
    bool commit();

private:
    std::string path;
    bool committed = false;
};

class BinaryResourceReader : public BinaryDataReader {
public:
    explicit BinaryResourceReader(const std::string& resourceName); // throws EResource
};
