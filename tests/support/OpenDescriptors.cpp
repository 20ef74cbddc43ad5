/*
 * Collects the numeric entries of the process's descriptor folder.
 */
#include "support/OpenDescriptors.h"

#include <cstdlib>
#include <dirent.h>

std::set<int> openDescriptors() {
    std::set<int> open;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return open;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            open.insert(std::atoi(entry->d_name));
    }
    // Must come before closedir, while the folder still has a descriptor to ask for.
    open.erase(dirfd(folder));
    closedir(folder);
    return open;
}
