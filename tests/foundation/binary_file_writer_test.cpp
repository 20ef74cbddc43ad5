#include "foundation/BinaryData.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h> // chmod
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
const Bytes oldContent = {'o', 'l', 'd', 0, 1, 0, 0, 0};
const Bytes newContent = {'n', 'e', 'w', 0, 2, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0x80, 0x3F};

void writeNew(BinaryFileWriter& writer) {
    writer.writeHeader("new", 2);
    writer.writeInt(42);
    writer.writeFloat(1.0f);
}

// Lowers the process's file-size limit for the scope, so that writes beyond it fail (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

// Each test writes in the temporary HOME folder, which starts empty, so that a listing shows what
// the writer left there.

TEST(BinaryFileWriter, CommitReplacesTheFileAndLeavesNothingElse) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/preset.qmp";
    writeFileBytes(target, oldContent);
    {
        BinaryFileWriter writer(target);
        writeNew(writer);
        EXPECT_EQ(readFileBytes(target), oldContent); // untouched until the commit
        EXPECT_TRUE(writer.commit());
        EXPECT_FALSE(writer.commit()); // nothing left to commit
    }
    EXPECT_EQ(readFileBytes(target), newContent);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"preset.qmp"});
}

TEST(BinaryFileWriter, CreatesANewFile) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/map.qmm";
    {
        BinaryFileWriter writer(target);
        writeNew(writer);
        EXPECT_TRUE(writer.commit());
    }
    EXPECT_EQ(readFileBytes(target), newContent);
    BinaryFileReader reader(target);
    ASSERT_TRUE(reader.headerValid("new"));
    EXPECT_EQ(reader.getVersion(), 2);
    EXPECT_EQ(reader.readInt(), 42);
    EXPECT_EQ(reader.readFloat(), 1.0f);
}

TEST(BinaryFileWriter, WithoutCommitTheOldFileStays) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/preset.qmp";
    writeFileBytes(target, oldContent);
    {
        BinaryFileWriter writer(target);
        writeNew(writer);
    }
    EXPECT_EQ(readFileBytes(target), oldContent);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"preset.qmp"});
}

TEST(BinaryFileWriter, MissingFolderFails) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    BinaryFileWriter writer(folder + "/absent/preset.qmp");
    writeNew(writer);
    EXPECT_FALSE(writer.commit());
    EXPECT_TRUE(listFolder(folder).empty());
}

TEST(BinaryFileWriter, FolderInPlaceOfTheTargetFails) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/taken";
    std::filesystem::create_directory(target);
    writeFileBytes(target + "/inside", oldContent);
    {
        BinaryFileWriter writer(target);
        writeNew(writer);
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(readFileBytes(target + "/inside"), oldContent);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"taken"});
}

TEST(BinaryFileWriter, WriteErrorFailsAndKeepsTheOldFile) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/preset.qmp";
    writeFileBytes(target, oldContent);
    {
        BinaryFileWriter writer(target);
        FileSizeLimit limit(100);
        writer.writeHeader("new", 2);
        for (int i = 0; i < 1000; ++i)
            writer.writeInt(i);
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_EQ(readFileBytes(target), oldContent);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"preset.qmp"});
}

TEST(BinaryFileWriter, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the super-user";
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/preset.qmp";
    writeFileBytes(target, oldContent);
    chmod(folder.c_str(), 0555);
    {
        BinaryFileWriter writer(target);
        writeNew(writer);
        EXPECT_FALSE(writer.commit());
    }
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(readFileBytes(target), oldContent);
}
