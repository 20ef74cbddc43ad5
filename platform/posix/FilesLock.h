#pragma once

// An advisory lock (flock) on a side file, so that processes that read, change and rewrite the
// same file take turns.

#include <string>

class FileLock {
public:
    // Waits for the lock on `lockPath` (created when missing). A lock that cannot be had (the
    // side file cannot be made, or another process holds the lock for many seconds) is given up
    // rather than hanging the caller: the holder then runs unguarded.
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return held; }

private:
    int fd = -1;
    bool held = false;
};
