#include "foundation/BinaryData.h"
#include "support/DeviceNodes.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h> // chmod
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

// File permissions do not bind root: as root, the writer runs as a user they bind.
TEST(BinaryFileWriter, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/preset.qmp";
    writeFileBytes(target, oldContent);
    chmod(folder.c_str(), 0555);
    Unprivileged user;
    user.handOver(home.root());
    user.run([&] {
        BinaryFileWriter writer(target);
        writeNew(writer);
        EXPECT_FALSE(writer.commit());
    });
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(readFileBytes(target), oldContent);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"preset.qmp"});
}

// Presets, maps and preferences the user keeps elsewhere and links to: the link stays a link and
// its target gets the new contents; a file the user made read-only keeps its mode.
TEST(BinaryFileWriter, WritesThroughLinksAndKeepsTheMode) {
    const struct {
        const char* name;
        const char* link;   // at the written path, relative to the home folder; null: none
        const char* target; // the file that must get the contents
        bool targetExists;
        mode_t mode;
    } cases[] = {
        {"plain file", nullptr, "preset.qmp", true, 0644},
        {"read-only file", nullptr, "preset.qmp", true, 0444},
        {"private file", nullptr, "preset.qmp", true, 0600},
        {"set-user-ID file", nullptr, "preset.qmp", true, 04755},
        {"set-group-ID file", nullptr, "preset.qmp", true, 02750},
        {"absolute link", "/abs", "kept/preset.qmp", true, 0640},
        {"relative link", "kept/preset.qmp", "kept/preset.qmp", true, 0600},
        {"link to a link", "chain", "kept/preset.qmp", true, 0644},
        {"link to a missing file", "kept/new.qmp", "kept/new.qmp", false, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryHome home;
        const std::string folder = home.path("home");
        const std::string written = folder + "/preset.qmp";
        const std::string target = folder + "/" + test.target;
        std::filesystem::create_directory(folder + "/kept");
        if (test.targetExists) {
            writeFileBytes(target, oldContent);
            chmod(target.c_str(), test.mode);
        }
        std::string linkText;
        if (test.link) {
            linkText = std::string(test.link) == "/abs" ? target : test.link;
            if (std::string(test.link) == "chain") {
                ASSERT_EQ(symlink("kept/preset.qmp", (folder + "/middle").c_str()), 0);
                linkText = "middle";
            }
            ASSERT_EQ(symlink(linkText.c_str(), written.c_str()), 0);
        }
        {
            BinaryFileWriter writer(written);
            writeNew(writer);
            EXPECT_TRUE(writer.commit());
        }
        EXPECT_EQ(readFileBytes(target), newContent);
        struct stat info;
        ASSERT_EQ(lstat(written.c_str(), &info), 0);
        if (test.link) {
            ASSERT_TRUE(S_ISLNK(info.st_mode));
            EXPECT_EQ(std::filesystem::read_symlink(written).string(), linkText);
        }
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        if (test.targetExists) {
            // New contents never inherit set-user-ID or set-group-ID.
            EXPECT_EQ(info.st_mode & 07777, test.mode & ~mode_t(06000));
        }
        for (const std::string& inside : {folder, folder + "/kept"}) {
            for (const std::string& name : listFolder(inside))
                EXPECT_NE(name[0], '.') << "left behind: " << name;
        }
    }
}

// Only a regular file is ever replaced: a link that leads to a device, a FIFO or a folder, or
// round in a circle, fails the save and stays as it was.
TEST(BinaryFileWriter, NeverReplacesWhatIsNoRegularFile) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/preset.qmp";
    const struct {
        const char* name;
        std::function<int()> make;
        mode_t type;
    } cases[] = {
        // The devices are the test's own where it may make them: a writer that replaced one
        // would not replace the machine's.
        {"link to a zero device",
         [&] {
             return symlink(ownDeviceOr(folder + "/zero", 1, 5, "/dev/zero").c_str(),
                            target.c_str());
         },
         S_IFLNK},
        {"link to a null device",
         [&] {
             return symlink(ownDeviceOr(folder + "/null", 1, 3, "/dev/null").c_str(),
                            target.c_str());
         },
         S_IFLNK},
        {"FIFO", [&] { return mkfifo(target.c_str(), 0666); }, S_IFIFO},
        {"link to a FIFO",
         [&] { return mkfifo((folder + "/fifo").c_str(), 0666) | symlink("fifo", target.c_str()); },
         S_IFLNK},
        {"link to a folder", [&] { return symlink("/", target.c_str()); }, S_IFLNK},
        {"link to itself", [&] { return symlink("preset.qmp", target.c_str()); }, S_IFLNK},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(test.make(), 0);
        const std::vector<std::string> before = listFolder(folder);
        {
            BinaryFileWriter writer(target);
            writeNew(writer);
            EXPECT_FALSE(writer.commit());
        }
        struct stat info;
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, test.type);
        EXPECT_EQ(listFolder(folder), before);
        for (const std::string& name : before)
            unlink((folder + "/" + name).c_str());
    }
}

// A writer killed by SIGXFSZ leaves its temporary file; the next writer in that folder removes it
// and every other temporary file that this code made on this machine, this boot and in this
// process-id namespace for a writer that no longer runs, but nothing else: not a file that only
// looks like one, nor a file of a writer elsewhere, whose process id says nothing here.
TEST(BinaryFileWriter, RemovesTemporaryFilesOfWritersThatDied) {
    TemporaryHome home;
    const std::string folder = home.path("home");
    const std::string target = folder + "/preset.qmp";
    writeFileBytes(target, oldContent);
    pid_t child = fork();
    if (child == 0) {
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit limit = {4, 4};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        BinaryFileWriter writer(target);
        writeNew(writer);
        writer.commit();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    const std::vector<std::string> left = listFolder(folder);
    ASSERT_EQ(left.size(), 2u) << "the killed writer left no temporary file";
    // ".preset.qmp.<place>-<pid>-<counter>.tmp", the place 16 hex digits.
    const std::string dead = std::to_string(child);
    const size_t pidAt = left[0].find("-" + dead + "-");
    ASSERT_EQ(pidAt, std::string(".preset.qmp.").size() + 16) << left[0];
    ASSERT_EQ(left[0].rfind(".preset.qmp.", 0), 0u) << left[0];
    const std::string place = left[0].substr(pidAt - 16, 16);
    const std::string elsewhere = place[0] == '0' ? "1" + place.substr(1) : "0" + place.substr(1);

    const std::string alive = std::to_string(getpid());
    const std::vector<std::string> kept = {
        ".preset.qmp." + place + "-" + alive + "-9.tmp",    // a writer of this process at work
        ".preset.qmp." + place + "-1-3.tmp",                // pid 1 always runs
        ".preset.qmp." + elsewhere + "-" + dead + "-3.tmp", // a writer on another machine
        ".preset.qmp." + place + "-" + dead + "-x.tmp",     // not our naming
        ".preset.qmp." + place + "-" + dead + "-3.tmp.keep",
        "preset.qmp." + place + "-" + dead + "-3.tmp", // not hidden
        "." + place + "-" + dead + "-3.tmp",           // no name before the place
        ".preset.qmp." + dead + "-3.tmp",              // the naming without a place
        ".notes.999999-1.tmp",                         // the user's own
        ".notes",
    };
    for (const std::string& name : kept)
        writeFileBytes(folder + "/" + name, oldContent);
    writeFileBytes(folder + "/.other.qmm." + place + "-" + dead + "-12.tmp", oldContent);
    // Not as this code makes its files: a folder, a link, a file with a second name.
    std::filesystem::create_directory(folder + "/.folder." + place + "-" + dead + "-1.tmp");
    const std::string link = ".link." + place + "-" + dead + "-2.tmp";
    ASSERT_EQ(symlink(target.c_str(), (folder + "/" + link).c_str()), 0);
    const std::string linked = ".linked." + place + "-" + dead + "-4.tmp";
    writeFileBytes(folder + "/" + linked, oldContent);
    ASSERT_EQ(::link((folder + "/" + linked).c_str(), (folder + "/second").c_str()), 0);
    {
        BinaryFileWriter writer(folder + "/another.qmp");
        writeNew(writer);
        EXPECT_TRUE(writer.commit());
    }
    std::vector<std::string> expected = kept;
    expected.push_back(".folder." + place + "-" + dead + "-1.tmp");
    expected.push_back(link);
    expected.push_back(linked);
    expected.push_back("second");
    expected.push_back("another.qmp");
    expected.push_back("preset.qmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listFolder(folder), expected);
    EXPECT_EQ(readFileBytes(target), oldContent);
}
