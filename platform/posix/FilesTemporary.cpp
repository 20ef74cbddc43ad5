#include "platform/posix/FilesTemporary.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

} // namespace

int createTemporaryFileBeside(const std::string& path, std::string& temporaryPath) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Room for the suffix within the 255 bytes a name may have.
    name = name.substr(0, 200);
    std::string stem = folder + "." + name + "." + std::to_string(getpid()) + "-";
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

bool writeFileReplacing(const std::string& path, const std::string& contents) {
    std::string temporaryPath;
    int fd = createTemporaryFileBeside(path, temporaryPath);
    if (fd < 0)
        return false;
    bool written = writeAllBytes(fd, contents.data(), contents.size());
    if (!finishFile(fd) || !written || rename(temporaryPath.c_str(), path.c_str()) != 0) {
        unlink(temporaryPath.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

bool copyFileWithoutReplacing(const std::string& source, const std::string& destination) {
    // O_NONBLOCK: a FIFO that slipped in must not hang the open; only regular files are copied.
    int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    std::string temporaryPath;
    int out = createTemporaryFileBeside(destination, temporaryPath);
    if (out < 0) {
        close(in);
        return false;
    }
    bool copied = true;
    char buffer[65536];
    for (;;) {
        ssize_t count = read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            copied = count == 0;
            break;
        }
        if (!writeAllBytes(out, buffer, size_t(count))) {
            copied = false;
            break;
        }
    }
    close(in);
    if (!finishFile(out) || !copied || !moveWithoutReplacing(temporaryPath, destination)) {
        unlink(temporaryPath.c_str());
        return false;
    }
    syncFolder(destination);
    return true;
}
