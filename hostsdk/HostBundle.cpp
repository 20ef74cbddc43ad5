#include "hostsdk/HostBundle.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostsdk {
namespace {

constexpr const char* cNotRegular = "not a regular file";

// A file of the bundle, opened only when it is a regular file: a FIFO would hang the loader (or
// the plug-in reading its Info.plist) waiting for a writer, and a device could be acted on by
// opening it. What stands at the name is looked at before it is opened, so that a device there is
// never opened, and what was opened is looked at again, so that nothing put at the name in
// between is taken. The descriptor, or -1 with `problem` saying why.
int openRegularFile(const std::string& path, std::string& problem) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        problem = cNotRegular;
        return -1;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        problem = cNotRegular;
        return -1;
    }
    return fd;
}

// The name the loader opens the file by: the descriptor's own, so that the file loaded is the one
// looked at. No two libraries loaded at once share it, as a library loaded by it keeps its
// descriptor open.
std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// True while a library loaded by that name is loaded.
bool loadedAs(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    link_map* map = nullptr;
    const bool same =
        dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && name == map->l_name;
    dlclose(handle);
    return same;
}

} // namespace

std::string HostBundle::getLibraryPath(const std::string& bundlePath) {
    std::string path = bundlePath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string suffix = ".bundle";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return path + "/Contents/Linux/" + name + ".so";
}

bool HostBundle::open(const std::string& bundlePath) {
    close();
    error.clear();
    std::string libraryPath = getLibraryPath(bundlePath);
    // A missing Info.plist is left to the plug-in to report.
    const std::string plistPath = bundlePath + "/Contents/Info.plist";
    std::string problem;
    int plist = openRegularFile(plistPath, problem);
    if (plist >= 0)
        ::close(plist);
    else if (problem == cNotRegular) {
        error = "Cannot load " + plistPath + ": " + problem;
        return false;
    }
    libraryFile = openRegularFile(libraryPath, problem);
    if (libraryFile < 0) {
        error = "Cannot load " + libraryPath + ": " + problem;
        return false;
    }
    const std::string loaded = descriptorPath(libraryFile);
    library = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader's reason names the file as it was opened; the user knows it by its path.
        const char* text = dlerror();
        std::string reason = text ? text : "unknown reason";
        if (reason.compare(0, loaded.size() + 2, loaded + ": ") == 0)
            reason.erase(0, loaded.size() + 2);
        error = "Cannot load " + libraryPath + ": " + reason;
        return false;
    }
    auto entry = reinterpret_cast<PlugInEntryProc>(dlsym(library, cEntryPointName));
    if (!entry) {
        error = libraryPath + " has no entry point " + cEntryPointName;
        close();
        return false;
    }
    char text[512] = {};
    if (entry(cHostInterfaceVersion, &module, text, int32_t(sizeof(text))) != 0 || !module) {
        error = std::string("The plug-in failed to start: ") + text;
        module = nullptr;
        close();
        return false;
    }
    return true;
}

void HostBundle::close() {
    if (module)
        module->Close();
    module = nullptr;
    if (library)
        dlclose(library);
    library = nullptr;
    // A library the loader keeps (one that may not be unloaded) keeps its descriptor too, so that
    // its name never comes to stand for another bundle's library.
    if (libraryFile >= 0 && !loadedAs(descriptorPath(libraryFile)))
        ::close(libraryFile);
    libraryFile = -1;
}

} // namespace hostsdk
