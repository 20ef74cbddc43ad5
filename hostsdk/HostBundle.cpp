#include "hostsdk/HostBundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace hostsdk {
namespace {

// A FIFO would hang the loader (or the plug-in reading its Info.plist) waiting for a writer, and a
// device could be acted on by opening it. A missing file is left to the loader to report.
bool isPresentButNotRegular(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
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
    for (const std::string& path : {bundlePath + "/Contents/Info.plist", libraryPath}) {
        if (isPresentButNotRegular(path)) {
            error = "Cannot load " + path + ": not a regular file";
            return false;
        }
    }
    library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = "Cannot load " + libraryPath + ": " + (reason ? reason : "unknown reason");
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
}

} // namespace hostsdk
