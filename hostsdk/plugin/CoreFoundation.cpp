/*
 * Lets the plug-in find its own bundle by identifier and supplies the text objects it asks with.
 * The bundle's path is the one given to setHostBundlePath, or else is worked out from where the
 * module was loaded. The host's path has to be set before the first lookup that depends on it.
 */
#include "hostsdk/plugin/CoreFoundation.h"

#include "foundation/System.h"

#include <cstring>
#include <dlfcn.h>
#include <new>

namespace {

std::string parentFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a" and "a" give an empty string.
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string folderName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bundle the host loaded this module from; empty when no host said.
std::string& hostBundlePath() {
    static std::string path;
    return path;
}

// The bundle that holds this module, or empty when the module is not inside one (a program
// linked with the library itself).
const std::string& moduleBundlePath() {
    if (!hostBundlePath().empty())
        return hostBundlePath();
    static const std::string path = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&CFBundleGetBundleWithIdentifier), &info) ||
            !info.dli_fname)
            return std::string();
        // "/p/X.bundle/Contents/Linux/X.so" leads to "/p/X.bundle". A library loaded as
        // "/proc/self/fd/7" fails the folder test, so it needs the host's path.
        std::string platformFolder = parentFolder(info.dli_fname);
        std::string contents = parentFolder(platformFolder);
        if (folderName(platformFolder) != "Linux" || folderName(contents) != "Contents")
            return std::string();
        return parentFolder(contents);
    }();
    return path;
}

} // namespace

CFStringRef CFStringCreateWithCString(const void*, const char* text, CFStringEncoding) {
    if (!text)
        return nullptr;
    auto* string = new (std::nothrow) OpaqueCFString;
    if (string)
        string->text = text;
    return string;
}

void CFRelease(CFTypeRef object) {
    // There is no reference count: the first release destroys the object.
    delete object;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
    const std::string& path = moduleBundlePath();
    if (!identifier || path.empty() ||
        readInfoPlistString(path, "CFBundleIdentifier") != identifier->text)
        return nullptr;
    // The reference is just a pointer to the path's characters, valid while that static string
    // stays unchanged.
    return reinterpret_cast<CFBundleRef>(const_cast<char*>(path.c_str()));
}

void setHostBundlePath(const char* bundlePath) {
    // The first path that isn't empty stays, which keeps references already handed out valid.
    if (hostBundlePath().empty() && bundlePath)
        hostBundlePath() = bundlePath;
}

CFStringRef createCFString(const std::string& text) {
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingMacRoman);
}
