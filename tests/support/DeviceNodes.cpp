#include "support/DeviceNodes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

bool makeCharacterDevice(const std::string& path, unsigned major, unsigned minor) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return false;
    // A mount with nodev lets the node be made but never opened. O_NONBLOCK: opening never waits.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        unlink(path.c_str());
        return false;
    }
    close(fd);
    return true;
}

std::string ownDeviceOr(const std::string& path, unsigned major, unsigned minor,
                        const std::string& machines) {
    return makeCharacterDevice(path, major, minor) ? path : machines;
}
