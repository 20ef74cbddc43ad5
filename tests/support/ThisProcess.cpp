/*
 * Reads the process's own entries under /proc to count threads and find a mapped file.
 */
#include "support/ThisProcess.h"

#include <filesystem>
#include <fstream>

int threadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 8, "Threads:") == 0)
            return std::stoi(line.substr(8));
    return 0;
}

bool mapsFile(const std::string& path) {
    std::error_code error;
    // On failure the name is empty, which no text starting with '/' equals, so the result is
    // false.
    const std::string name = std::filesystem::canonical(path, error).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // The path is the last field, after the inode's.
        const size_t at = line.find('/');
        if (at != std::string::npos && line.compare(at, std::string::npos, name) == 0)
            return true;
    }
    return false;
}
