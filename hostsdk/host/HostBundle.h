#pragma once

// The host's side of loading a bundle: <bundle>/Contents/Linux/<name>.so, where <name> is the
// bundle folder's name without ".bundle", entered through its one entry point.

#include "hostsdk/HostInterface.h"

#include <string>

namespace hostsdk {

class HostBundle {
public:
    HostBundle() = default;
    HostBundle(const HostBundle&) = delete;
    HostBundle& operator=(const HostBundle&) = delete;
    ~HostBundle() { close(); }

    // False with a text in getError() when the library cannot be loaded, has no entry point,
    // or the plug-in fails to start.
    bool open(const std::string& bundlePath);
    // Closes the module (its processes go with it) and unloads the library.
    void close();

    PlugInModule* getModule() const { return module; }
    const std::string& getError() const { return error; }
    static std::string getLibraryPath(const std::string& bundlePath);

private:
    void* library = nullptr;
    int libraryFile = -1; // the library's descriptor, by which it was loaded
    PlugInModule* module = nullptr;
    std::string error;
};

} // namespace hostsdk
