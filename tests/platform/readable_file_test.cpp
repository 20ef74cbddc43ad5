#include "foundation/ReadableFile.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Only a regular file within the bound is opened: a FIFO (no writer, so a blocking open would
// never return), a link to an endless device and a folder are refused without reading, and so is
// a file past the bound.
TEST(ReadableFile, OpensOnlyARegularFileWithinItsBound) {
    TemporaryHome home;
    writeTextFile(home.path("file"), "12345");
    ASSERT_EQ(mkfifo(home.path("fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", home.path("zero"));
    fs::create_directory(home.path("folder"));
    const struct {
        const char* name;
        uint64_t bound;
        ReadableFile::Problem problem;
    } cases[] = {{"file", 5, ReadableFile::none},
                 {"fifo", 5, ReadableFile::notARegularFile},
                 {"zero", 5, ReadableFile::notARegularFile},
                 {"folder", 5, ReadableFile::notARegularFile},
                 {"file", 4, ReadableFile::tooLarge},
                 {"missing", 5, ReadableFile::cannotLook}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (" within " + std::to_string(c.bound)));
        ReadableFile file(home.path(c.name), c.bound);
        EXPECT_EQ(file.getProblem(), c.problem) << file.describeProblem();
        EXPECT_EQ(file.isOpen(), c.problem == ReadableFile::none);
        std::string contents = "left";
        EXPECT_EQ(readWholeFile(home.path(c.name), contents, c.bound),
                  c.problem == ReadableFile::none);
        if (c.problem == ReadableFile::none) {
            EXPECT_EQ(contents, "12345");
        }
    }
}

} // namespace
