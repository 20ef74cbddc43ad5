#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A user that owns nothing on this machine, for the permission cases: file modes do not bind
// root, and the suite often runs as root (CI does), so there a permission case runs its part as
// this user instead. Where the tests do not run as root, the part runs as it is, as the test
// program's own user, and nothing here changes anything.
class Unprivileged {
public:
    // As root, picks a user and group id that no account in /etc/passwd or /etc/group uses and
    // no process runs as.
    Unprivileged();

    // Whether the parts run as another user (the tests run as root).
    bool switches() const { return user != 0; }
    uid_t uid() const { return user; }
    gid_t gid() const { return group; }

    // Gives that user the test's own tree below `folder` (a temporary folder the test made), links
    // themselves but never what they point to; nothing where the parts need not switch.
    void handOver(const std::string& folder) const;

    // `paths` (programs and what they load, such as a bundle beside a program) as this user
    // reaches them: the paths themselves where it may enter every folder of each path, read every
    // file and folder in them and run every program; otherwise copies that it can, side by side in
    // a folder of the test program's own (a program finds what lay beside it there too), made once
    // per test program and removed as it ends. The paths themselves where the parts need not
    // switch.
    std::vector<std::string> reachable(const std::vector<std::string>& paths) const;

    // In a process of its own, just forked: leaves every group and becomes that user. False where
    // that failed. Calls only what a child of a threaded process may call.
    bool becomeUser() const;

    // Runs `part` as that user in a child process of its own; its failures (EXPECT_..., ASSERT_...)
    // are this test's, and a child that ends otherwise than by returning from `part` fails the
    // test. Hand the files the part needs over first. The part changes nothing in this process.
    void run(const std::function<void()>& part) const;

private:
    // Whether the user may read every file and folder of `paths` and below them (and run the
    // programs), asked as that user.
    bool reaches(const std::vector<std::string>& paths) const;

    uid_t user = 0;
    gid_t group = 0;
};
