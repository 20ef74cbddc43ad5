// What stands at an output's name: a regular file (through links) is replaced keeping its
// permissions; a folder, FIFO, device or link loop never is; the null device swallows the output.
// Every device and FIFO here is made in the temporary folder, never in /dev, where the test may
// make devices; only the null device falls back to the machine's where it may not.

#include "support/DeviceNodes.h"
#include "support/FileSizeLimit.h"
#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace tools_test;

namespace {

struct Output {
    const char* name;
    // The run's arguments; "{out}" stands for the output's path, "{tmp}" for the folder.
    std::vector<std::string> arguments;
};

void PrintTo(const Output& output, std::ostream* out) {
    *out << output.name;
}

const std::vector<Output> cOutputs = {
    {"Wav", {"render", "--length", "0.1", "--tail", "0", "noise", "{out}"}},
    {"RenderState",
     {"render", "--length", "0.1", "--tail", "0", "--state-out", "{out}", "noise",
      "{tmp}/out.wav"}},
    {"Screenshot", {"editor", "--screenshot", "{out}"}},
    {"EditorState", {"editor", "--screenshot", "{tmp}/shot.png", "--state-out", "{out}"}},
};

// The file type bits of what stands at a path, links not followed; 0 when nothing does.
unsigned typeAt(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & S_IFMT) : 0u;
}

class PlughostOutputs : public ::testing::TestWithParam<Output> {
protected:
    std::string path(const std::string& name) const { return home.path(name); }
    RunResult run(const std::string& out) {
        std::vector<std::string> arguments;
        for (std::string argument : GetParam().arguments) {
            for (const auto& [key, value] :
                 {std::pair<std::string, std::string>{"{out}", out}, {"{tmp}", home.root()}})
                if (size_t at = argument.find(key); at != std::string::npos)
                    argument.replace(at, key.size(), value);
            arguments.push_back(argument);
        }
        return runPlughost(arguments, home.root());
    }
    // No temporary file is left beside the outputs.
    void expectNoTemporaryFiles() {
        for (const std::string& name : folderEntries(home.root()))
            EXPECT_NE(name[0], '.') << name;
    }

    TemporaryHome home;
};

TEST_P(PlughostOutputs, OnlyARegularFileIsReplacedAndNothingElseAtTheName) {
    mkfifo(path("fifo").c_str(), 0644);
    std::filesystem::create_directory(path("folder"));
    std::filesystem::create_symlink("loop-b", path("loop-a"));
    std::filesystem::create_symlink("loop-a", path("loop-b"));
    std::filesystem::create_symlink("fifo", path("to-fifo"));
    std::vector<std::string> names = {"fifo", "folder", "loop-a", "to-fifo"};
    // Devices that fail every write, as /dev/full does, and that take every write, as /dev/zero
    // does: neither is the null device. Making one needs the right to.
    const bool devices =
        makeCharacterDevice(path("full"), 1, 7) && makeCharacterDevice(path("zero"), 1, 5);
    if (devices)
        names.insert(names.end(), {"full", "zero"});
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const unsigned type = typeAt(path(name));
        RunResult result = run(path(name));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind("plughost: cannot write ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(path(name)), std::string::npos) << result.err;
        EXPECT_EQ(typeAt(path(name)), type) << "what stood at the name was replaced";
    }
    EXPECT_EQ(typeAt(path("to-fifo")), unsigned(S_IFLNK));
    EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
    expectNoTemporaryFiles();
    if (!devices)
        GTEST_SKIP() << "devices not tried: making one needs root or CAP_MKNOD and a mount that "
                        "allows devices";
}

TEST_P(PlughostOutputs, ALinkLeadsToTheFileThatIsReplacedKeepingItsPermissions) {
    std::filesystem::create_directory(path("kept"));
    std::ofstream(path("kept/file")) << "old";
    chmod(path("kept/file").c_str(), 0640);
    std::filesystem::create_symlink("kept/file", path("link"));
    RunResult result = run(path("link"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(typeAt(path("link")), unsigned(S_IFLNK));
    EXPECT_NE(readText(path("kept/file")), "old");
    struct stat info;
    ASSERT_EQ(stat(path("kept/file").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(path("kept")), std::vector<std::string>{"file"});
}

// Two outputs that would land in one file are refused before anything is rendered, whichever
// way their names lead there; the file stays as it was.
TEST(PlughostSharedOutputs, TwoOutputsInOneFileAreRefusedNamingBothOptions) {
    const struct {
        const char* name;
        std::vector<std::string> arguments; // "{a}" and "{b}" stand for the two names
        const char* message;
    } commands[] = {
        {"render",
         {"render", "--length", "0.05", "--tail", "0", "impulse:0.01", "{a}", "--state-out", "{b}"},
         "OUTPUT and --state-out name the same file"},
        {"editor",
         {"editor", "--screenshot", "{a}", "--state-out", "{b}"},
         "--screenshot and --state-out name the same file"},
    };
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> make; // makes "b" lead to "a"
    } ways[] = {
        {"symbolic link",
         [](const std::string& folder) { std::filesystem::create_symlink("a", folder + "/b"); }},
        {"hard link",
         [](const std::string& folder) {
             std::filesystem::create_hard_link(folder + "/a", folder + "/b");
         }},
        {"link to a folder",
         [](const std::string& folder) {
             std::filesystem::create_directory(folder + "/kept");
             std::filesystem::rename(folder + "/a", folder + "/kept/a");
             std::filesystem::create_symlink("kept/a", folder + "/a");
             std::filesystem::create_directory_symlink("kept", folder + "/view");
             std::filesystem::create_symlink("view/a", folder + "/b");
         }},
    };
    for (const auto& command : commands) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(command.name) + ", " + way.name);
            TemporaryHome home;
            const std::string folder = home.path("out");
            std::filesystem::create_directory(folder);
            std::ofstream(folder + "/a") << "old";
            way.make(folder);
            std::vector<std::string> arguments;
            for (std::string argument : command.arguments) {
                if (argument == "{a}" || argument == "{b}")
                    argument = folder + "/" + argument[1];
                arguments.push_back(argument);
            }
            const std::vector<std::string> before = folderEntries(folder);
            RunResult result = runPlughost(arguments, home.root());
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_NE(result.err.find(command.message), std::string::npos) << result.err;
            EXPECT_EQ(folderEntries(folder), before);
            EXPECT_TRUE(readText(folder + "/a") == "old") << "the file was replaced";
        }
    }
}

// Both outputs may go to the null device: neither is kept, so neither is lost.
TEST(PlughostSharedOutputs, TheNullDeviceTakesTwoOutputs) {
    TemporaryHome home;
    const std::string null = ownDeviceOr(home.path("null"), 1, 3, "/dev/null");
    RunResult result = runPlughost(
        {"render", "--length", "0.05", "--tail", "0", "noise", null, "--state-out", null},
        home.root());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(typeAt(null), unsigned(S_IFCHR));
}

// A user sending an output to the null device wants the run without the file.
TEST_P(PlughostOutputs, TheNullDeviceTakesTheOutputAndStaysADevice) {
    std::string null = path("null");
    if (!makeCharacterDevice(null, 1, 3))
        std::filesystem::create_symlink("/dev/null", null); // without the right to make devices
    const unsigned type = typeAt(null);
    RunResult result = run(null);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(typeAt(null), type);
    struct stat info;
    ASSERT_EQ(stat(null.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    expectNoTemporaryFiles();
}

// A name as long as a folder's entry may be is written under that name: the temporary file beside
// it takes a shortened one.
TEST_P(PlughostOutputs, ANameOfTheMostBytesAFolderHoldsIsWritten) {
    const std::string longest = path(std::string(255, 'n'));
    RunResult result = run(longest);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(typeAt(longest), unsigned(S_IFREG));
    expectNoTemporaryFiles();
}

// New contents must not run with the rights a set-user-ID or set-group-ID file had.
TEST_P(PlughostOutputs, AReplacedFileKeepsItsPermissionsButNoSetIdBits) {
    for (mode_t mode : {04755, 02750, 06711, 01644}) {
        SCOPED_TRACE(mode);
        std::ofstream(path("out")) << "old";
        ASSERT_EQ(chmod(path("out").c_str(), mode), 0);
        RunResult result = run(path("out"));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(readText(path("out")), "old");
        struct stat info;
        ASSERT_EQ(stat(path("out").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode & ~mode_t(06000));
    }
}

// A write beyond the file size limit fails as on a full disk, also with SIGXFSZ at its default as
// a shell leaves it: one line naming the file, status 1, the old file kept, no temporary left.
TEST_P(PlughostOutputs, AWriteBeyondTheFileSizeLimitFailsAsOnAFullDisk) {
    std::ofstream(path("out")) << "old";
    RunResult result;
    // Below every output's size, above the preferences' a run may write.
    runWithFileSizeLimit(
        1024, [&] { result = run(path("out")); }, SizeSignal::byDefault);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind("plughost: cannot write ", 0), 0u) << result.err;
    EXPECT_TRUE(result.err.ends_with(": File too large\n")) << result.err;
    EXPECT_EQ(readText(path("out")), "old");
    expectNoTemporaryFiles();
}

// Only a leftover this code made and whose writer provably died is removed from a folder that
// is written to: never a user's file that merely looks like one, nor a file of a writer on
// another machine sharing the folder.
TEST_P(PlughostOutputs, FilesThatLookLikeLeftoversButAreNotProvablyOursSurvive) {
    const std::vector<std::string> kept = {
        ".notes.999999-1.tmp",                            // the user's
        ".out.999999-1.tmp",                              // an old-style name
        ".out.0123456789abcdef-999999-1.tmp",             // a writer on another machine
        ".out." + std::string(16, '0') + "-999999-2.tmp", //
    };
    for (const std::string& name : kept)
        std::ofstream(path(name)) << "notes";
    RunResult result = run(path("out"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& name : kept)
        EXPECT_EQ(readText(path(name)), "notes") << name;
}

// An output that can never be written (its folder missing, a folder or a FIFO at its name) is
// refused with a render's line before anything opens or plays: each run here would otherwise fail
// later on its own, on a bundle that is not there or on an input cut short of its length.
TEST(PlughostOutputsFirst, OneThatCanNeverBeWrittenIsRefusedBeforeTheRunStarts) {
    TemporaryHome home;
    ASSERT_EQ(mkfifo(home.path("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(home.path("folder"));
    writeFlac(home.path("whole.flac"), noise(2, 44100, 6));
    const std::string whole = readText(home.path("whole.flac"));
    writeBytes(home.path("cut.flac"),
               std::vector<unsigned char>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    const std::string none = home.path("none.bundle");
    const struct {
        const char* name;
        std::vector<std::string> arguments; // "{out}" stands for the output's path
        const char* what;                   // the output, as the line names it
    } runs[] = {
        {"render",
         {"render", "--tail", "0", "--state-out", "{out}", home.path("cut.flac"),
          home.path("out.wav")},
         "state file "},
        {"editor",
         {"editor", "--bundle", none, "--screenshot", home.path("shot.png"), "--state-out",
          "{out}"},
         "state file "},
        {"screenshot", {"editor", "--bundle", none, "--screenshot", "{out}"}, "screenshot "},
    };
    const std::pair<const char*, const char*> targets[] = {
        {"no/such/folder/out", "No such file or directory"},
        {"folder", "it is a folder, not a regular file"},
        {"fifo", "it is a FIFO, not a regular file"},
    };
    for (const auto& run : runs) {
        for (const auto& [target, reason] : targets) {
            SCOPED_TRACE(std::string(run.name) + " " + target);
            std::vector<std::string> arguments = run.arguments;
            std::replace(arguments.begin(), arguments.end(), std::string("{out}"),
                         home.path(target));
            const unsigned type = typeAt(home.path(target));
            RunResult result = runPlughost(arguments, home.root());
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, std::string("plughost: cannot write ") + run.what +
                                      home.path(target) + ": " + reason + "\n");
            EXPECT_EQ(typeAt(home.path(target)), type);
            EXPECT_TRUE(std::filesystem::is_empty(home.path("folder")));
            EXPECT_FALSE(fileExists(home.path("out.wav")));
            EXPECT_FALSE(fileExists(home.path("shot.png")));
            for (const std::string& name : folderEntries(home.root()))
                EXPECT_NE(name[0], '.') << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, PlughostOutputs, ::testing::ValuesIn(cOutputs),
                         [](const ::testing::TestParamInfo<Output>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
