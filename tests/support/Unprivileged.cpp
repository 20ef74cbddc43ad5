#include "support/Unprivileged.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The ids named in the third and fourth fields of /etc/passwd, the third of /etc/group, and the
// real, effective, saved and file-system ids of every process.
std::set<unsigned long> idsInUse() {
    std::set<unsigned long> used;
    auto fields = [&](const char* file, std::initializer_list<int> wanted) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            std::istringstream parts(line);
            std::string field;
            for (int i = 0; std::getline(parts, field, ':'); ++i)
                for (int w : wanted)
                    if (i == w && !field.empty() &&
                        field.find_first_not_of("0123456789") == std::string::npos)
                        used.insert(std::stoul(field));
        }
    };
    fields("/etc/passwd", {2, 3});
    fields("/etc/group", {2});
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Uid:", 0) != 0 && line.rfind("Gid:", 0) != 0)
                continue;
            std::istringstream numbers(line.substr(4));
            for (unsigned long id; numbers >> id;)
                used.insert(id);
        }
    }
    return used;
}

// Whether `id` is mapped into this user namespace by the map file (/proc/self/uid_map).
bool mapped(const char* mapFile, unsigned long id) {
    std::ifstream map(mapFile);
    for (unsigned long inside, outside, count; map >> inside >> outside >> count;)
        if (id >= inside && id - inside < count)
            return true;
    return false;
}

// Why the child's part failed, as it travels through the pipe: each failure's kind, line, file
// and message, the texts preceded by their lengths.
std::string encode(const ::testing::TestPartResultArray& results) {
    std::ostringstream out;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& r = results.GetTestPartResult(i);
        if (!r.failed())
            continue;
        const std::string file = r.file_name() ? r.file_name() : "";
        const std::string message = r.message();
        out << (r.fatally_failed() ? 'F' : 'N') << ' ' << r.line_number() << ' ' << file.size()
            << ' ' << file << ' ' << message.size() << ' ' << message;
    }
    return out.str();
}

void reportDecoded(const std::string& text, uid_t uid) {
    std::istringstream in(text);
    char kind = 0;
    int line = 0;
    size_t size = 0;
    while (in >> kind >> line >> size) {
        in.get();
        std::string file(size, '\0');
        in.read(file.data(), std::streamsize(size));
        in >> size;
        in.get();
        std::string message(size, '\0');
        in.read(message.data(), std::streamsize(size));
        const std::string told = message + "\n(in a part run as user " + std::to_string(uid) +
                                 (kind == 'F' ? ", where it ended the part)" : ")");
        if (file.empty())
            ADD_FAILURE() << told;
        else
            ADD_FAILURE_AT(file.c_str(), line) << told;
    }
}

void writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        done += size_t(count);
    }
}

bool runnable(const fs::file_status& status) {
    using fs::perms;
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
           perms::none;
}

// Calls `visit` with `top` and everything below it, the status of what a link names: links are
// followed, as the program that loads them does (a loop ends in an error of the file system).
void walk(const fs::path& top,
          const std::function<void(const fs::path& path, const fs::path& relative,
                                   const fs::file_status& status)>& visit) {
    const fs::file_status status = fs::status(top);
    visit(top, fs::path(), status);
    if (!fs::is_directory(status))
        return;
    for (const auto& entry :
         fs::recursive_directory_iterator(top, fs::directory_options::follow_directory_symlink))
        visit(entry.path(), entry.path().lexically_relative(top), entry.status());
}

// The copies the runs as the user start, in one folder for the whole test program, removed by
// the process that made it (not by a child of it that exits).
struct Copies {
    std::mutex lock;
    fs::path folder;
    pid_t maker = 0;
    std::map<std::string, std::string> made;                            // original, copy
    std::map<std::vector<std::string>, std::vector<std::string>> asked; // paths, as reached
    ~Copies() {
        std::error_code ignored;
        if (!folder.empty() && getpid() == maker)
            fs::remove_all(folder, ignored);
    }
};

Copies& copies() {
    static Copies all;
    return all;
}

// A copy every user reaches: folders of mode 0755, programs 0755, other files 0644. Links are
// copied as links, so that what one names outside the tree stays as reachable as it was (a
// root-only file is not made readable to all) and one inside it leads to the copy.
void copyForAll(const fs::path& from, const fs::path& to) {
    auto copy = [](const fs::path& path, const fs::path& target) {
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            fs::copy_symlink(path, target);
        } else if (fs::is_directory(status)) {
            fs::create_directory(target);
            fs::permissions(target, fs::perms(0755));
        } else {
            fs::copy_file(path, target);
            fs::permissions(target, fs::perms(runnable(status) ? 0755 : 0644));
        }
    };
    copy(from, to);
    if (fs::is_directory(fs::symlink_status(from)))
        for (const auto& entry : fs::recursive_directory_iterator(from))
            copy(entry.path(), to / entry.path().lexically_relative(from));
}

} // namespace

Unprivileged::Unprivileged() {
    if (geteuid() != 0)
        return;
    const std::set<unsigned long> used = idsInUse();
    // Started where accounts seldom are, and apart per test program, so that two programs run at
    // once seldom share the user.
    for (unsigned long id = 61000 + static_cast<unsigned long>(getpid()) % 3000; id < 65000; ++id) {
        if (!used.count(id) && mapped("/proc/self/uid_map", id) &&
            mapped("/proc/self/gid_map", id)) {
            user = uid_t(id);
            group = gid_t(id);
            return;
        }
    }
    throw std::runtime_error("no unused user and group id for the permission cases");
}

void Unprivileged::handOver(const std::string& folder) const {
    if (!switches())
        return;
    // Only a tree of the test's own: below the temporary folder, never that folder itself.
    const fs::path temporary = fs::canonical(fs::temp_directory_path());
    const fs::path tree = fs::canonical(folder);
    const auto end =
        std::mismatch(temporary.begin(), temporary.end(), tree.begin(), tree.end()).first;
    if (end != temporary.end() || tree == temporary)
        throw std::invalid_argument(folder + " is no folder of a test's own");
    auto give = [this](const fs::path& path) {
        if (lchown(path.c_str(), user, group) != 0)
            throw std::runtime_error("cannot hand " + path.string() + " over");
    };
    give(tree);
    // The iterator does not follow links: a link is handed over, not what it names.
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        give(entry.path());
}

std::vector<std::string> Unprivileged::reachable(const std::vector<std::string>& paths) const {
    if (!switches())
        return paths;
    Copies& all = copies();
    std::lock_guard<std::mutex> held(all.lock);
    if (auto known = all.asked.find(paths); known != all.asked.end())
        return known->second;
    if (reaches(paths)) {
        all.asked[paths] = paths;
        return paths;
    }
    if (all.folder.empty()) {
        // Below the temporary folder, where the test's own homes are, or else below /tmp:
        // wherever the user may enter every folder of the path.
        for (const fs::path& base : {fs::temp_directory_path(), fs::path("/tmp")}) {
            std::string pattern = (base / "duskvale-reachable-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                continue;
            fs::permissions(pattern, fs::perms(0755));
            if (reaches({pattern})) {
                all.folder = pattern;
                all.maker = getpid();
                break;
            }
            fs::remove(pattern);
        }
        if (all.folder.empty())
            throw std::runtime_error("no folder for copies that user " + std::to_string(user) +
                                     " reaches");
    }
    std::vector<std::string> reached;
    for (const std::string& path : paths) {
        if (!all.made.count(path)) {
            const fs::path target = all.folder / fs::path(path).filename();
            if (fs::exists(fs::symlink_status(target)))
                throw std::invalid_argument("a copy named as " + path + " is there already");
            copyForAll(path, target);
            all.made[path] = target.string();
        }
        reached.push_back(all.made[path]);
    }
    all.asked[paths] = reached;
    return reached;
}

bool Unprivileged::reaches(const std::vector<std::string>& paths) const {
    // What the user needs, gathered here: the child only asks the kernel. Reading a path takes
    // search permission on each folder above it as well.
    std::vector<std::pair<std::string, int>> needed;
    for (const std::string& path : paths)
        walk(path, [&](const fs::path& each, const fs::path&, const fs::file_status& status) {
            const bool folder = fs::is_directory(status);
            needed.emplace_back(each.string(), folder || runnable(status) ? R_OK | X_OK : R_OK);
        });
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
    if (child == 0) {
        bool all = becomeUser();
        for (const auto& [path, mode] : needed)
            all = all && faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
        _exit(all ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Unprivileged::becomeUser() const {
    return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0 &&
           getuid() == user && geteuid() == user && getegid() == group;
}

void Unprivileged::run(const std::function<void()>& part) const {
    if (!switches()) {
        part();
        return;
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // What this process still holds in its buffers must not be written by the child as well.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(pipeEnds[0]);
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            if (!becomeUser()) {
                ADD_FAILURE() << "cannot become user " << user << ": " << std::strerror(errno);
            } else {
                try {
                    part();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "the part threw: " << e.what();
                } catch (...) {
                    ADD_FAILURE() << "the part threw";
                }
            }
        }
        writeAll(pipeEnds[1], encode(results));
        std::fflush(nullptr);
        // Nothing of this process's own is torn down here: its objects belong to the parent.
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string told;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        told.append(buffer, size_t(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    reportDecoded(told, user);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as user " << user << " did not end normally (status " << status << ")";
}
