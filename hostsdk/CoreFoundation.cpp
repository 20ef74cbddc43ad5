#include "hostsdk/CoreFoundation.h"

#include "foundation/System.h"

#include <cstring>
#include <dlfcn.h>
#include <new>
#include <unistd.h>

namespace {

std::string parentFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string folderName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a module was loaded from. A host loads it through the descriptor it checked the file
// on (/proc/self/fd/N), so that the file loaded is the one checked; the descriptor leads to it.
std::string loadedFile(const char* name) {
    const std::string byDescriptor = "/proc/self/fd/";
    if (std::strncmp(name, byDescriptor.c_str(), byDescriptor.size()) != 0)
        return name;
    char target[4096];
    ssize_t length = readlink(name, target, sizeof target);
    return length > 0 && size_t(length) < sizeof target ? std::string(target, size_t(length))
                                                        : std::string(name);
}

// The bundle that holds this module, or empty when the module is not inside one (a program
// linked with the library itself).
const std::string& moduleBundlePath() {
    static const std::string path = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&CFBundleGetBundleWithIdentifier), &info) ||
            !info.dli_fname)
            return std::string();
        std::string platformFolder = parentFolder(loadedFile(info.dli_fname));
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
    delete object;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
    const std::string& path = moduleBundlePath();
    if (!identifier || path.empty() ||
        readInfoPlistString(path, "CFBundleIdentifier") != identifier->text)
        return nullptr;
    return reinterpret_cast<CFBundleRef>(const_cast<char*>(path.c_str()));
}

CFStringRef createCFString(const std::string& text) {
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingMacRoman);
}
