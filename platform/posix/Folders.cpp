#include "foundation/Files.h"

#include <cerrno>
#include <sys/stat.h>

bool folderExists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool createFolder(const std::string& path) {
    std::string folder = path;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // The root (and the parent of a top-level folder, "") always exists; asking for its parent
    // again would never end.
    if (folder.empty() || folderExists(folder))
        return true;
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return false; // relative: it would depend on the working folder of the host
    if (!createFolder(folder.substr(0, slash)))
        return false;
    if (mkdir(folder.c_str(), 0777) == 0)
        return true;
    // Someone else may have made it meanwhile.
    return errno == EEXIST && folderExists(folder);
}
