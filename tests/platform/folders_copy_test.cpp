// Installing folder trees: copies that never overwrite, never follow links to folders and never
// leave a half file under a real name.

#include "foundation/Files.h"
#include "foundation/System.h"
#include "support/DeviceNodes.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;

class FolderCopy : public ::testing::Test {
protected:
    void SetUp() override {
        source = home.path("source");
        destination = home.path("destination");
        createFolder(source + "/sub/deeper");
        createFolder(source + "/.hiddenfolder");
        writeTextFile(source + "/a.qmp", "factory a");
        writeTextFile(source + "/sub/b.qmp", "factory b");
        writeTextFile(source + "/sub/deeper/c.qmp", std::string("bin\0ary", 7));
        writeTextFile(source + "/.hidden", "hidden");
        writeTextFile(source + "/.hiddenfolder/x", "hidden");
    }
    TemporaryHome home;
    std::string source;
    std::string destination;
};

TEST_F(FolderCopy, CopiesTheWholeTreeButHiddenNames) {
    EXPECT_TRUE(copyFolderContents(source, destination));
    EXPECT_EQ(listFolder(destination), (Names{"a.qmp", "sub"}));
    EXPECT_EQ(listFolder(destination + "/sub"), (Names{"b.qmp", "deeper"}));
    EXPECT_EQ(readTextFile(destination + "/a.qmp"), "factory a");
    EXPECT_EQ(readTextFile(destination + "/sub/deeper/c.qmp"), std::string("bin\0ary", 7));
}

TEST_F(FolderCopy, OnlyMissingFilesAreCopiedInEverySubfolder) {
    createFolder(destination + "/sub");
    writeTextFile(destination + "/a.qmp", "user a");
    writeTextFile(destination + "/sub/b.qmp", "user b");
    EXPECT_TRUE(copyFolderContents(source, destination));
    EXPECT_EQ(readTextFile(destination + "/a.qmp"), "user a");
    EXPECT_EQ(readTextFile(destination + "/sub/b.qmp"), "user b");
    EXPECT_EQ(readTextFile(destination + "/sub/deeper/c.qmp"), std::string("bin\0ary", 7));
    EXPECT_TRUE(copyFolderContents(source, destination)); // again: nothing changes
    EXPECT_EQ(readTextFile(destination + "/a.qmp"), "user a");
    EXPECT_EQ(listFolder(destination), (Names{"a.qmp", "sub"}));
}

TEST_F(FolderCopy, WhateverHasTheNameAlreadyIsKept) {
    createFolder(destination + "/a.qmp");                 // a folder
    symlink("elsewhere", (destination + "/sub").c_str()); // a dangling link
    copyFolderContents(source, destination);
    EXPECT_TRUE(folderExists(destination + "/a.qmp"));
    struct stat info;
    ASSERT_EQ(lstat((destination + "/sub").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_FALSE(folderExists(home.path("destination/elsewhere")));
}

// Each such link fails the copy (nothing is copied in its place), and the copy ends.
TEST_F(FolderCopy, LinksToFoldersAreNotFollowedSoACycleEnds) {
    symlink(".", (source + "/sub/loop").c_str());
    symlink("..", (source + "/sub/up").c_str());
    symlink(home.path("home").c_str(), (source + "/outside").c_str());
    EXPECT_FALSE(copyFolderContents(source, destination));
    EXPECT_EQ(listFolder(destination), (Names{"a.qmp", "sub"}));
    EXPECT_EQ(listFolder(destination + "/sub"), (Names{"b.qmp", "deeper"}));
}

// Packages install shared data as links: a link that leads to a regular file, inside the source
// or outside it, directly or through another link, is copied as a file of its own.
TEST_F(FolderCopy, LinksToFilesAreCopiedAsTheFilesTheyLeadTo) {
    writeTextFile(home.path("shared/outside.qmp"), "shared outside");
    symlink("../a.qmp", (source + "/sub/inside.qmp").c_str());
    symlink(home.path("shared/outside.qmp").c_str(), (source + "/outside.qmp").c_str());
    symlink("../../outside.qmp", (source + "/sub/deeper/chained.qmp").c_str()); // to a link
    EXPECT_TRUE(copyFolderContents(source, destination));
    EXPECT_EQ(listFolder(destination), (Names{"a.qmp", "outside.qmp", "sub"}));
    const struct {
        const char* name;
        const char* contents;
    } copies[] = {{"sub/inside.qmp", "factory a"},
                  {"outside.qmp", "shared outside"},
                  {"sub/deeper/chained.qmp", "shared outside"}};
    for (const auto& copy : copies) {
        struct stat info;
        ASSERT_EQ(lstat((destination + "/" + copy.name).c_str(), &info), 0) << copy.name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << copy.name;
        EXPECT_EQ(readTextFile(destination + "/" + copy.name), copy.contents) << copy.name;
    }
}

// A file past the bound, a link that leads to one, and a link that leads to no regular file
// cannot be copied: the copy says so, copies the rest, leaves nothing at the name, and
// completes once a link there leads to a regular file. What the link leads to is never opened:
// a FIFO would wait for a writer, and a device could act.
TEST_F(FolderCopy, WhatIsNoRegularFileWithinTheBoundFailsTheCopy) {
    const uint64_t bound = 4096;
    // Sparse: a size past the bound, and nothing written.
    auto pastTheBound = [&](const std::string& path) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return fd >= 0 && ftruncate(fd, off_t(bound + 1)) == 0 && close(fd) == 0;
    };
    writeTextFile(home.path("shared/Bank/x.qmp"), "shared x");
    ASSERT_TRUE(pastTheBound(home.path("shared/large.qmp")));
    ASSERT_EQ(mkfifo(home.path("shared/pipe.qmp").c_str(), 0666), 0);
    // The test's own zero device where it may make one; nothing opens it either way.
    const std::string zero = ownDeviceOr(home.path("shared/zero"), 1, 5, "/dev/zero");
    const struct {
        const char* what;
        const char* name; // in the source
        std::string target;
    } cases[] = {
        {"a link to nothing", "sub/broken.qmp", "missing.qmp"},
        {"a link to itself", "sub/broken.qmp", "broken.qmp"},
        {"a link to a folder", "sub/broken.qmp", home.path("shared/Bank")},
        {"a subfolder that is a link", "Bank", home.path("shared/Bank")},
        {"a link to a FIFO", "sub/broken.qmp", home.path("shared/pipe.qmp")},
        {"a link to a device", "sub/broken.qmp", zero},
        {"a link to a file past the bound", "sub/broken.qmp", home.path("shared/large.qmp")},
        {"a file past the bound", "sub/large.qmp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = source + "/" + c.name;
        if (c.target.empty())
            ASSERT_TRUE(pastTheBound(at));
        else
            ASSERT_EQ(symlink(c.target.c_str(), at.c_str()), 0);
        EXPECT_FALSE(copyFolderContents(source, destination, bound));
        EXPECT_EQ(listFolder(destination), (Names{"a.qmp", "sub"}));
        EXPECT_EQ(listFolder(destination + "/sub"), (Names{"b.qmp", "deeper"}));
        EXPECT_EQ(readTextFile(destination + "/a.qmp"), "factory a");
        std::remove(at.c_str());
        ASSERT_EQ(symlink(home.path("shared/Bank/x.qmp").c_str(), at.c_str()), 0);
        EXPECT_TRUE(copyFolderContents(source, destination, bound));
        EXPECT_TRUE(readTextFile(destination + "/" + c.name) == "shared x");
        std::remove(at.c_str());
        std::remove((destination + "/" + c.name).c_str());
    }
}

TEST_F(FolderCopy, ADestinationInsideTheSourceIsNotCopiedIntoItself) {
    std::string inside = source + "/sub/installed";
    EXPECT_TRUE(copyFolderContents(source, inside));
    EXPECT_EQ(listFolder(inside), (Names{"a.qmp", "sub"}));
    EXPECT_EQ(listFolder(inside + "/sub"), (Names{"b.qmp", "deeper"}));
}

TEST_F(FolderCopy, SpecialFilesAreNotCopied) {
    ASSERT_EQ(mkfifo((source + "/pipe.qmp").c_str(), 0666), 0);
    EXPECT_TRUE(copyFolderContents(source, destination)); // returns instead of waiting
    EXPECT_EQ(listFolder(destination), (Names{"a.qmp", "sub"}));
}

TEST_F(FolderCopy, NothingToCopyFrom) {
    EXPECT_FALSE(copyFolderContents("", destination));
    EXPECT_FALSE(copyFolderContents(source, ""));
    EXPECT_FALSE(copyFolderContents(home.path("missing"), destination));
    EXPECT_FALSE(copyFolderContents(source + "/a.qmp", destination));
    EXPECT_FALSE(folderExists(destination));
}

TEST_F(FolderCopy, ACopyThatFailsHalfWayLeavesNoFileUnderItsName) {
    std::string large(200000, 'L');
    writeTextFile(source + "/large.qmp", large);
    pid_t child = fork();
    if (child == 0) {
        rlimit limit = {4096, 4096}; // the large file's write fails part of the way through
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        _exit(copyFolderContents(source, destination) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy should have reported the failure";
    // The other files arrived; the large one is absent, not half there, and no temporary remains.
    EXPECT_EQ(listFolder(destination), (Names{"a.qmp", "sub"}));
    EXPECT_EQ(readTextFile(destination + "/sub/b.qmp"), "factory b");
    // So the next installation completes it.
    EXPECT_TRUE(copyFolderContents(source, destination));
    EXPECT_EQ(readTextFile(destination + "/large.qmp"), large);
}

class ResourceInstall : public FolderCopy {
protected:
    void SetUp() override {
        FolderCopy::SetUp();
        createFolder(bundle.resource("FactoryPresets/Bank"));
        writeTextFile(bundle.resource("FactoryPresets/Default.qmp"), "default");
        writeTextFile(bundle.resource("FactoryPresets/Bank/b.qmp"), "bank b");
        writeTextFile(bundle.resource("plain.png"), "not a folder");
    }
    bool install(const std::string& name) {
        return installFolderFromResource(name, destination, 1 << 20);
    }
    TemporaryBundle bundle{home.path("Test.bundle")};
};

TEST_F(ResourceInstall, CopiesTheBundlesFolderWithoutOverwriting) {
    createFolder(destination);
    writeTextFile(destination + "/Default.qmp", "changed by the user");
    install("FactoryPresets");
    EXPECT_EQ(readTextFile(destination + "/Default.qmp"), "changed by the user");
    EXPECT_EQ(readTextFile(destination + "/Bank/b.qmp"), "bank b");
}

// The plug-in records its install as done only on true, so a file in the way of a folder is
// false, and the rest is still copied; a bundle without the folder has nothing left to copy.
TEST_F(ResourceInstall, SaysWhetherEveryFileLanded) {
    writeTextFile(destination, "a file where the folder belongs");
    EXPECT_FALSE(install("FactoryPresets"));
    std::remove(destination.c_str());
    createFolder(destination);
    writeTextFile(destination + "/Bank", "a file where a subfolder belongs");
    EXPECT_FALSE(install("FactoryPresets"));
    EXPECT_EQ(readTextFile(destination + "/Default.qmp"), "default");
    std::remove((destination + "/Bank").c_str());
    EXPECT_TRUE(install("FactoryPresets"));
    EXPECT_EQ(readTextFile(destination + "/Bank/b.qmp"), "bank b");
    EXPECT_TRUE(install("Missing"));
}

TEST_F(ResourceInstall, NamesThatAreNoResourceFolderDoNothing) {
    for (const char* name : {"Missing", "plain.png", "../Resources", "FactoryPresets/Bank", ""})
        install(name);
    EXPECT_FALSE(folderExists(destination));
}

} // namespace
