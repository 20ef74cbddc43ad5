#include "foundation/ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The kernel's own file systems make their files as they are read: the size one says does not
// tell what it holds. Anywhere else a size is the file's, but for another program changing it.
bool isMadeAsItIsRead(int descriptor) {
    constexpr long cConfigfsMagic = 0x62656570; // not in <linux/magic.h>
    struct statfs where;
    if (fstatfs(descriptor, &where) != 0)
        return false;
    switch (long(where.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case cConfigfsMagic:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

ReadableFile::ReadableFile(const std::string& path, uint64_t maxBytes) {
    open(path, maxBytes);
}

void ReadableFile::open(const std::string& path, uint64_t maxBytes) {
    bound = maxBytes;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return fail(cannotLook, errno);
    if (!S_ISREG(info.st_mode))
        return fail(notARegularFile, 0);
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return fail(cannotOpen, errno);
    if (fstat(descriptor, &info) != 0)
        return fail(cannotOpen, errno);
    if (!S_ISREG(info.st_mode))
        return fail(notARegularFile, 0);
    size = uint64_t(info.st_size);
    if (size > maxBytes)
        return fail(tooLarge, 0);
    // A file the system makes as it is read (under /proc) says it is empty: only a read tells
    // it from one that is. Elsewhere one that holds bytes was written since it was opened.
    if (size == 0) {
        char byte;
        ssize_t got;
        do
            got = pread(descriptor, &byte, 1, 0);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return fail(cannotRead, errno);
        if (got > 0)
            return fail(isMadeAsItIsRead(descriptor) ? notEmpty : changed, 0);
    }
}

ReadableFile::~ReadableFile() {
    if (descriptor >= 0)
        close(descriptor);
}

void ReadableFile::fail(Problem why, int errorNumber) {
    problem = why;
    error = errorNumber;
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

int ReadableFile::releaseDescriptor() {
    int released = descriptor;
    descriptor = -1;
    return released;
}

std::string ReadableFile::describeProblem() const {
    switch (problem) {
    case none:
        return "";
    case notARegularFile:
        return "not a regular file";
    case tooLarge:
        return "larger than " + std::to_string(bound) + " bytes";
    case changed:
        return "changed while it was read (its size is not the one it had when opened)";
    case holdsLess:
        return "holds fewer bytes than its size says";
    case notEmpty:
        return "said to be empty, yet it is not (a file the system makes as it is read)";
    default:
        return std::strerror(error);
    }
}

size_t ReadableFile::readFrom(uint64_t offset, char* data, size_t count) {
    size_t done = 0;
    while (descriptor >= 0 && done < count) {
        ssize_t got = pread(descriptor, data + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(cannotRead, errno);
        else if (got == 0 && offset + done < size) {
            // A kernel's file says more than it holds; any other was cut since it was opened,
            // even where another program has since written it as long again.
            fail(isMadeAsItIsRead(descriptor) ? holdsLess : changed, 0);
        }
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

bool ReadableFile::readAt(uint64_t offset, char* data, size_t count) {
    return readFrom(offset, data, count) == count;
}

bool ReadableFile::readAll(std::string& contents) {
    contents.resize(size_t(size));
    contents.resize(readFrom(0, contents.data(), contents.size()));
    return descriptor >= 0;
}

bool readWholeFile(const std::string& path, std::string& contents, uint64_t maxBytes) {
    ReadableFile file(path, maxBytes);
    return file.readAll(contents);
}
