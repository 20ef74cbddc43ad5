/*
 * Treats paths as plain text with "/" as the delimiter, without consulting the file system.
 */
#include "foundation/Helpers.h"

char getPathDelimiter() {
    return '/';
}

std::string getFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stripExtension(const std::string& text) {
    // The last "." anywhere counts, also one in a folder name.
    size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// The folder part goes first, so a dot in a folder name cannot cut the result: "a.b/c" gives "c".
std::string getFileNameNoExt(const std::string& path) {
    return stripExtension(getFileName(path));
}

std::string includeTrailingPathDelimiter(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return path;
    return path + '/';
}

// Removes one slash at most: "a//" gives "a/".
std::string excludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}
