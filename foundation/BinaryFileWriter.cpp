#include "foundation/BinaryData.h"
#include "foundation/Files.h"

#include <sstream>

// The file is collected in memory (data files are small) and reaches the disk only in commit(),
// through the same replace-by-rename that every file the system writes goes through.
BinaryFileWriter::BinaryFileWriter(const std::string& path)
    : BinaryDataWriter(new std::ostringstream), path(path) {}

BinaryFileWriter::~BinaryFileWriter() = default;

bool BinaryFileWriter::commit() {
    if (committed)
        return false;
    committed = true;
    auto* contents = static_cast<std::ostringstream*>(stream);
    return !contents->fail() && writeFileReplacing(path, contents->str());
}
