#include "hostsdk/host/HostBundle.h"

#include "foundation/ReadableFile.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace hostsdk {
namespace {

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

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The bundle folder as the plug-in is told it: absolute, as the plug-in hands its files' paths to
// other programs (the help to the browser).
std::string bundleFolder(const std::string& bundlePath) {
    std::string path = withoutTrailingSlashes(bundlePath);
    if (path.empty() || path[0] == '/')
        return path;
    char folder[4096];
    return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + path : path;
}

} // namespace

std::string HostBundle::getLibraryPath(const std::string& bundlePath) {
    const std::string path = withoutTrailingSlashes(bundlePath);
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
    // A missing Info.plist is left to the plug-in to report. The bundle's files are opened only
    // as the plug-in's readers open them: what stands at the name is looked at first, so that a
    // device there is never opened, and what was opened is checked again.
    const std::string plistPath = bundlePath + "/Contents/Info.plist";
    ReadableFile plist(plistPath);
    if (plist.getProblem() == ReadableFile::notARegularFile ||
        plist.getProblem() == ReadableFile::notEmpty) {
        error = "Cannot load " + plistPath + ": " + plist.describeProblem();
        return false;
    }
    ReadableFile file(libraryPath);
    if (!file.isOpen()) {
        error = "Cannot load " + libraryPath + ": " + file.describeProblem();
        return false;
    }
    libraryFile = file.releaseDescriptor();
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
    // The plug-in finds its bundle where it was loaded from, whatever its library links to.
    const std::string folder = bundleFolder(bundlePath);
    char text[512] = {};
    if (entry(cHostInterfaceVersion, &module, text, int32_t(sizeof(text)), folder.c_str()) != 0 ||
        !module) {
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
