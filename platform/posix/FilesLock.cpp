#include "platform/posix/FilesLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Holders keep the lock for one small read and write; this is far beyond that.
constexpr int kAttempts = 1000;
constexpr useconds_t kPause = 10000;
} // namespace

FileLock::FileLock(const std::string& lockPath) {
    // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO planted under the name is not opened through.
    fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        usleep(kPause);
    }
}

FileLock::~FileLock() {
    if (fd >= 0)
        close(fd); // releases the lock
}
