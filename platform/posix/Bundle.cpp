/*
 * Locates the bundle folder and hands out the resources in it, either as paths or as streams held
 * in memory. A stream request goes through the path lookup, which asks for the bundle folder: the
 * registered module instance or, when none is registered, the folder of the running executable.
 * The registered pointer is stored as it is and read as a C string, so it must point to a
 * NUL-terminated path that stays valid while registered.
 */
#include "foundation/BinaryData.h"
#include "foundation/ReadableFile.h"
#include "foundation/System.h"
#include "platform/posix/BundleFiles.h"

#include <atomic>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path buffer of this many bytes takes the resource path; a longer path is not handed out.
constexpr size_t kMaxPathBytes = 1024;
// Far beyond any resource the bundle ships; a larger one is not read at all.
constexpr uint64_t kMaxResourceBytes = 16 * 1024 * 1024;

std::atomic<void*> moduleInstance{nullptr};

std::string findExecutableFolder() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and does not report truncation, so a result that fills all 4096
    // bytes counts as a failure.
    if (length <= 0 || size_t(length) >= buffer.size())
        return ".";
    buffer.resize(size_t(length));
    size_t slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

// The static string is computed once and keeps the returned pointer valid for later calls.
const char* mainBundle() {
    static const std::string folder = findExecutableFolder();
    return folder.c_str();
}

} // namespace

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string getBundleContentsPath(const std::string& bundlePath) {
    return bundlePath + "/Contents";
}

std::string getBundleResourcesPath(const std::string& bundlePath) {
    return getBundleContentsPath(bundlePath) + "/Resources";
}

void registerModuleInstance(void* bundle) {
    moduleInstance.store(bundle);
}

// Null when nothing was registered; getBundle falls back to the executable's folder instead.
void* getModuleInstance() {
    return moduleInstance.load();
}

void* getBundle() {
    void* bundle = moduleInstance.load();
    return bundle ? bundle : const_cast<char*>(mainBundle());
}

std::string getBundlePath() {
    return static_cast<const char*>(getBundle());
}

std::string getResourcePath(const std::string& name) {
    if (!isPlainFileName(name))
        return "";
    std::string path = getBundleResourcesPath(getBundlePath()) + "/" + name;
    // The added 1 is the terminating NUL: a path of 1023 bytes passes, one of 1024 gives the empty
    // result.
    if (path.size() + 1 > kMaxPathBytes || !isRegularFile(path))
        return "";
    return path;
}

// The caller owns the returned stream. A refused name, a missing file and a failed read all end in
// the same EResource.
std::istream* createResourceStream(const std::string& name) {
    std::string path = getResourcePath(name);
    std::string contents;
    if (path.empty() || !readWholeFile(path, contents, kMaxResourceBytes))
        throw EResource("Resource not found");
    return new std::istringstream(std::move(contents));
}
