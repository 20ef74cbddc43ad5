/*
 * Takes an exclusive flock on the display's file, waiting while another holds it.
 */
#include "support/XDisplayLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <string>

int lockXDisplay(const char* displayName) {
    std::string lockPath = "/tmp/duskvale-x11-tests";
    // ":1.0" becomes "_1_0", so no character of the name can add a folder.
    for (const char* c = displayName; *c; ++c)
        lockPath += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    int lock = ::open((lockPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0 && flock(lock, LOCK_EX) != 0) {
        close(lock);
        return -1;
    }
    return lock;
}
