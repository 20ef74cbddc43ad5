#pragma once

#include "foundation/System.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <filesystem>
#include <string>

namespace filter_test {

// A bundle with an empty Resources folder in a temporary home, registered as the module while it
// lives; the home and everything in it are removed afterwards.
class TemporaryBundle {
public:
    TemporaryBundle() : bundle(home.path("Test.bundle")), previousModule(getModuleInstance()) {
        std::filesystem::create_directories(resources());
        registerModuleInstance(const_cast<char*>(bundle.c_str()));
    }
    ~TemporaryBundle() { registerModuleInstance(previousModule); }
    TemporaryBundle(const TemporaryBundle&) = delete;
    TemporaryBundle& operator=(const TemporaryBundle&) = delete;

    std::string resources() const { return bundle + "/Contents/Resources"; }
    std::string resource(const std::string& name) const { return resources() + "/" + name; }
    std::string file(const std::string& name) const { return home.path(name); }

private:
    TemporaryHome home;
    std::string bundle;
    void* previousModule;
};

} // namespace filter_test
