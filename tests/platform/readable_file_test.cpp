#include "foundation/ReadableFile.h"
#include "support/FileContents.h"
#include "support/OpenDescriptors.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Only a regular file within the bound is opened: a FIFO (no writer, so a blocking open would
// never return), a link to an endless device and a folder are refused without reading, and so is
// a file past the bound and one that says it is empty but is not (read by its size, it would be
// taken for an empty file). Each refusal says its own reason, and none leaves a descriptor open.
TEST(ReadableFile, OpensOnlyARegularFileWithinItsBound) {
    TemporaryHome home;
    writeTextFile(home.path("file"), "12345");
    writeTextFile(home.path("empty"), "");
    ASSERT_EQ(mkfifo(home.path("fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", home.path("zero"));
    fs::create_symlink(home.path("file"), home.path("link"));
    fs::create_directory(home.path("folder"));
    const std::string missing = std::strerror(ENOENT);
    const struct {
        const char* name; // in the home, or a whole path
        uint64_t bound;
        ReadableFile::Problem problem;
        std::string says;
    } cases[] = {
        {"file", 5, ReadableFile::none, ""},
        {"empty", 5, ReadableFile::none, ""},
        {"link", 5, ReadableFile::none, ""},
        {"fifo", 5, ReadableFile::notARegularFile, "not a regular file"},
        {"zero", 5, ReadableFile::notARegularFile, "not a regular file"},
        {"folder", 5, ReadableFile::notARegularFile, "not a regular file"},
        {"file", 4, ReadableFile::tooLarge, "larger than 4 bytes"},
        {"missing", 5, ReadableFile::cannotLook, missing},
        {"/proc/self/status", ReadableFile::cNoBound, ReadableFile::notEmpty,
         "said to be empty, yet it is not (a file the system makes as it is read)"},
    };
    for (const auto& c : cases) {
        const std::string path = c.name[0] == '/' ? c.name : home.path(c.name);
        SCOPED_TRACE(path + " within " + std::to_string(c.bound));
        const std::set<int> before = openDescriptors();
        {
            ReadableFile file(path, c.bound);
            EXPECT_EQ(file.getProblem(), c.problem) << file.describeProblem();
            EXPECT_EQ(file.isOpen(), c.problem == ReadableFile::none);
            EXPECT_EQ(file.describeProblem(), c.says);
        }
        std::string contents = "left";
        EXPECT_EQ(readWholeFile(path, contents, c.bound), c.problem == ReadableFile::none);
        if (c.problem == ReadableFile::none) {
            EXPECT_EQ(contents, c.name == std::string("empty") ? "" : "12345");
        }
        EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
    }
}

// The two ways to read a file up to the size it had when opened: whole, and a part at its end.
const struct {
    const char* read;
    bool (*readIt)(ReadableFile& file);
} cReads[] = {
    {"whole",
     [](ReadableFile& file) {
         std::string contents;
         return file.readAll(contents);
     }},
    {"a part at its end",
     [](ReadableFile& file) {
         char part[4];
         return file.readAt(file.getSize() - sizeof part, part, sizeof part);
     }},
};

// A file cut while it is read (another program rewriting it) is not taken for the whole file,
// which a reader would then take as damaged or, worse, as all there is.
TEST(ReadableFile, AFileThatShrankAfterItWasOpenedIsRefused) {
    TemporaryHome home;
    const std::string path = home.path("file");
    for (const auto& c : cReads) {
        SCOPED_TRACE(c.read);
        writeTextFile(path, "0123456789");
        const std::set<int> before = openDescriptors();
        {
            ReadableFile file(path);
            ASSERT_TRUE(file.isOpen()) << file.describeProblem();
            ASSERT_EQ(truncate(path.c_str(), 3), 0);
            EXPECT_FALSE(c.readIt(file));
            EXPECT_EQ(file.getProblem(), ReadableFile::changed);
            EXPECT_EQ(file.describeProblem(),
                      "changed while it was read (its size is not the one it had when opened)");
        }
        EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
    }
}

// A file the system makes as it is read may say a size it does not hold (under /sys, 4096 bytes
// for a line of text): it is refused as such, not as one that changed while it was read.
TEST(ReadableFile, AFileThatHoldsFewerBytesThanItsSizeSaysIsRefusedSayingSo) {
    const std::string path = fileHoldingLessThanItsSize();
    if (path.empty())
        GTEST_SKIP() << "no file under /sys here holds fewer bytes than its size says";
    for (const auto& c : cReads) {
        SCOPED_TRACE(path + ", " + c.read);
        const std::set<int> before = openDescriptors();
        {
            ReadableFile file(path);
            ASSERT_TRUE(file.isOpen()) << file.describeProblem();
            EXPECT_FALSE(c.readIt(file));
            EXPECT_EQ(file.getProblem(), ReadableFile::holdsLess);
            EXPECT_EQ(file.describeProblem(), "holds fewer bytes than its size says");
        }
        EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
    }
}

} // namespace
