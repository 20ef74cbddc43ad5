#include "tools/plughost/readers/FileBytes.h"

#include "tools/plughost/HostError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plughost {

std::vector<uint8_t> readFileBytes(const std::string& path, const std::string& what,
                                   size_t maxBytes) {
    // O_NONBLOCK: a FIFO named by mistake must not hang the open.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw HostError("cannot open " + what + " " + path + ": " + std::strerror(errno));
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw HostError("cannot open " + what + " " + path + ": not a regular file");
    }
    if (uint64_t(info.st_size) > maxBytes) {
        close(fd);
        throw HostError(what + " " + path + " is larger than " + std::to_string(maxBytes >> 20) +
                        " MB");
    }
    std::vector<uint8_t> bytes(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    close(fd);
    // A file that shrank meanwhile is read as far as it goes.
    bytes.resize(done);
    return bytes;
}

} // namespace plughost
