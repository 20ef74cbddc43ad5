#include "support/OwnXServer.h"
#include "support/TemporaryHome.h"
#include "support/Unprivileged.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace tools_test;
namespace fs = std::filesystem;

namespace {

// A build as the permission cases find it: a program that reads a file of the bundle beside it.
std::vector<std::string> makeBuild(const std::string& folder) {
    fs::create_directories(folder + "/Tool.bundle/Contents");
    std::ofstream(folder + "/tool")
        << "#!/bin/sh\nexec cat \"${0%/*}/Tool.bundle/Contents/Info\"\n";
    std::ofstream(folder + "/Tool.bundle/Contents/Info") << "beside the program\n";
    fs::permissions(folder + "/tool", fs::perms(0755));
    return {folder + "/tool", folder + "/Tool.bundle"};
}

// The program's output where it ran as the user, its exit status on the first line.
std::string runAs(const Unprivileged& user, const std::string& program, const TemporaryHome& home) {
    const int pid = spawnProgram({program}, home.path("run.out"), home.path("run.err"), &user);
    int status = -1;
    if (pid > 0)
        waitpid(pid_t(pid), &status, 0);
    return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n" +
           readText(home.path("run.out")) + readText(home.path("run.err"));
}

} // namespace

// Where the tests run as root from a build below a folder only root may enter (a clone below
// /root), the unprivileged runs start copies of the programs, which find what lay beside them.
TEST(UnprivilegedRuns, StartCopiesOfABuildTheUserCannotReach) {
    TemporaryHome home;
    const std::string locked = home.path("locked");
    const std::vector<std::string> build = makeBuild(locked + "/build");
    fs::permissions(locked, fs::perms::owner_all);
    Unprivileged user;
    const std::vector<std::string> reached = user.reachable(build);
    ASSERT_EQ(reached.size(), build.size());
    EXPECT_EQ(runAs(user, reached[0], home), "0\nbeside the program\n");
    EXPECT_EQ(fs::path(reached[0]).parent_path(), fs::path(reached[1]).parent_path());
    // Asked again, the same copies.
    EXPECT_EQ(user.reachable(build), reached);
    if (!user.switches())
        return;
    EXPECT_NE(reached, build);
    struct stat program, info;
    ASSERT_EQ(stat(reached[0].c_str(), &program), 0);
    ASSERT_EQ(stat((reached[1] + "/Contents/Info").c_str(), &info), 0);
    EXPECT_EQ(program.st_mode & 07777, 0755u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// A build the user reaches runs where it is.
TEST(UnprivilegedRuns, StartABuildTheUserReachesWhereItIs) {
    TemporaryHome home;
    fs::permissions(home.root(), fs::perms(0755));
    const std::vector<std::string> build = makeBuild(home.path("open/build"));
    Unprivileged user;
    EXPECT_EQ(user.reachable(build), build);
    EXPECT_EQ(runAs(user, build[0], home), "0\nbeside the program\n");
}

// The copies keep a build's links as links: a root-only file linked from inside the build stays
// out of the user's reach, and a link to a file of the build still leads to it.
TEST(UnprivilegedRuns, CopyLinksAsLinks) {
    TemporaryHome home;
    const std::string locked = home.path("locked");
    const std::string contents = locked + "/build/Linked.bundle/Contents";
    fs::create_directories(contents);
    std::ofstream(contents + "/Info") << "beside the program\n";
    std::ofstream(home.path("secret")) << "root's own\n";
    fs::permissions(home.path("secret"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(home.path("secret"), contents + "/Secret");
    fs::create_symlink("Info", contents + "/Alias");
    fs::permissions(locked, fs::perms::owner_all);
    Unprivileged user;
    if (!user.switches())
        return;
    const std::string copy = user.reachable({locked + "/build/Linked.bundle"})[0] + "/Contents";
    user.run([&] {
        EXPECT_NE(access((copy + "/Secret").c_str(), R_OK), 0);
        EXPECT_EQ(readText(copy + "/Alias"), "beside the program\n");
    });
    EXPECT_TRUE(fs::is_symlink(copy + "/Secret"));
}
