#include "platform/posix/FilesTemporary.h"

#include "foundation/ReadableFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes a rename in the folder durable; a failure here loses nothing already written.
void syncFolder(const std::string& path) {
    int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Flushes and closes; a file whose data did not reach the disk counts as not written.
bool finishFile(int fd) {
    bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

// Moves the finished temporary file to its name unless something already has that name.
bool moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // File systems without RENAME_NOREPLACE: link() refuses an existing name just as well.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

bool isDigits(const std::string& text, size_t from, size_t to) {
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

std::string readText(const char* path) {
    char text[256];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    ssize_t length = read(fd, text, sizeof text);
    close(fd);
    return length > 0 ? std::string(text, size_t(length)) : std::string();
}

// Where this process's id means something: the machine (its name and this boot of it) and the
// process-id namespace, as 16 hex digits. Writers elsewhere (another machine sharing the
// folder, a sandbox with ids of its own) have another place, and their ids say nothing here.
struct WriterPlace {
    std::string tag;
    bool known = false; // false: a random tag that no other process has, and no file is ours
};

const WriterPlace& writerPlace() {
    static const WriterPlace place = [] {
        WriterPlace found;
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        char nameSpace[64] = {};
        ssize_t length = readlink("/proc/self/ns/pid", nameSpace, sizeof nameSpace - 1);
        std::string boot = readText("/proc/sys/kernel/random/boot_id");
        found.known = length > 0 && boot.size() >= 32;
        std::string identity = found.known ? boot + "\n" + nameSpace + "\n" + host : "";
        uint64_t hash = 0xcbf29ce484222325u; // FNV-1a
        for (unsigned char c : identity)
            hash = (hash ^ c) * 0x100000001b3u;
        if (!found.known)
            hash = std::random_device{}() * 0x100000001ull ^ std::random_device{}();
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", (unsigned long long)hash);
        found.tag = text;
        return found;
    }();
    return place;
}

// The writer's process id when the name is one of ours made here
// (".<name>.<place>-<pid>-<counter>.tmp"), else 0.
pid_t temporaryFileOwner(const std::string& name) {
    const std::string suffix = ".tmp";
    const std::string& place = writerPlace().tag;
    if (!writerPlace().known || name.size() < 8 || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    size_t counterEnd = name.size() - suffix.size();
    size_t dash = name.rfind('-', counterEnd - 1);
    if (dash == std::string::npos || !isDigits(name, dash + 1, counterEnd))
        return 0;
    size_t pidDash = name.rfind('-', dash - 1);
    if (pidDash == std::string::npos || !isDigits(name, pidDash + 1, dash) || dash - pidDash > 10 ||
        pidDash < place.size() + 3)
        return 0;
    size_t placeStart = pidDash - place.size();
    if (name[placeStart - 1] != '.' || name.compare(placeStart, place.size(), place) != 0)
        return 0;
    long pid = std::strtol(name.c_str() + pidDash + 1, nullptr, 10);
    return pid > 0 && pid <= 0x3fffffff ? pid_t(pid) : 0;
}

// A file as this code creates it: a regular file of ours with no other name, never set-user-ID
// or set-group-ID.
bool madeByUs(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1 &&
           (info.st_mode & (S_ISUID | S_ISGID)) == 0;
}

// A writer killed mid-save (SIGXFSZ, SIGKILL) leaves its temporary file behind. Only a file of
// our naming and making whose writer provably no longer runs (same machine, boot and
// process-id namespace, and no process of its id) is removed; anything else, a live writer's
// file in this or another process or on another machine included, is never touched.
void removeDeadWritersFiles(const std::string& folder) {
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return;
    int folderFd = dirfd(listing);
    while (dirent* entry = readdir(listing)) {
        pid_t owner = temporaryFileOwner(entry->d_name);
        if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info;
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && madeByUs(info))
            unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(listing);
}

// The path that symbolic links at `path` lead to (the path itself when it is no link; the target
// need not exist); empty for a loop or a link that cannot be read, with errno saying why.
std::string followSymbolicLinks(const std::string& path) {
    std::string current = path;
    // As many hops as the kernel itself follows before ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        char target[4096];
        ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length < 0)
            return errno == EINVAL || errno == ENOENT ? current : std::string();
        if (size_t(length) == sizeof target || length == 0) {
            errno = ENAMETOOLONG;
            return "";
        }
        std::string next(target, size_t(length));
        current = next[0] == '/' ? next : folderOf(current) + "/" + next;
    }
    errno = ELOOP;
    return "";
}

} // namespace

// Temporary files that writers which no longer run left in the folder are removed first.
int createTemporaryFileBeside(const std::string& path, std::string& temporaryPath) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    removeDeadWritersFiles(folder);
    // Room for the suffix within the 255 bytes a name may have.
    name = name.substr(0, 180);
    std::string stem =
        folder + "." + name + "." + writerPlace().tag + "-" + std::to_string(getpid()) + "-";
    // A name left behind by a process that died with the same id is simply skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = stem + std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
        int fd =
            open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAllBytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

FileToReplace findFileToReplace(const std::string& path) {
    FileToReplace found;
    found.path = followSymbolicLinks(path);
    if (found.path.empty()) {
        found.error = errno;
        return found;
    }
    struct stat existing;
    if (lstat(found.path.c_str(), &existing) != 0) {
        found.error = errno;
        if (errno == ENOENT)
            found.kind = FileToReplace::missing;
        else
            found.path.clear();
        return found;
    }
    found.mode = existing.st_mode;
    struct stat null;
    if (S_ISREG(existing.st_mode))
        found.kind = FileToReplace::file;
    else if (S_ISCHR(existing.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
             null.st_rdev == existing.st_rdev)
        found.kind = FileToReplace::nullDevice;
    else
        found.kind = FileToReplace::notAFile;
    return found;
}

bool writeFileReplacing(const std::string& path, const std::string& contents) {
    // The replaced file keeps its permissions, as far as they are safe to keep.
    FileToReplace target = findFileToReplace(path);
    bool exists = target.kind == FileToReplace::file;
    if (!exists && target.kind != FileToReplace::missing)
        return false;
    std::string temporaryPath;
    int fd = createTemporaryFileBeside(target.path, temporaryPath);
    if (fd < 0)
        return false;
    bool written = (!exists || fchmod(fd, target.keptPermissions()) == 0) &&
                   writeAllBytes(fd, contents.data(), contents.size());
    if (!finishFile(fd) || !written || rename(temporaryPath.c_str(), target.path.c_str()) != 0) {
        unlink(temporaryPath.c_str());
        return false;
    }
    syncFolder(target.path);
    return true;
}

bool copyFileWithoutReplacing(const std::string& source, const std::string& destination,
                              uint64_t maxBytes) {
    // The source may be a link to a regular file; only the destination's name is never followed.
    // One past the bound is refused before a byte of it is read.
    ReadableFile file(source, maxBytes);
    if (!file.isOpen())
        return false;
    std::string temporaryPath;
    int out = createTemporaryFileBeside(destination, temporaryPath);
    if (out < 0)
        return false;
    // As far as its size when opened, as every reader takes a file: one that changes meanwhile
    // is not copied.
    bool copied = true;
    char buffer[65536];
    for (uint64_t offset = 0; copied && offset < file.getSize(); offset += sizeof buffer) {
        const size_t count = size_t(std::min<uint64_t>(sizeof buffer, file.getSize() - offset));
        copied = file.readAt(offset, buffer, count) && writeAllBytes(out, buffer, count);
    }
    if (!finishFile(out) || !copied || !moveWithoutReplacing(temporaryPath, destination)) {
        unlink(temporaryPath.c_str());
        return false;
    }
    syncFolder(destination);
    return true;
}
