/*
 * Builds a bundle folder on disk and registers its path as the module instance, keeping the one
 * found before so that the destructor can put it back. Bundles whose lives overlap must therefore
 * end in reverse order. The destructor's body removes no files; a bundle made without a path sits
 * in a TemporaryHome it owns.
 */
#include "support/Sandbox.h"

#include "foundation/System.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TemporaryBundle::TemporaryBundle() : ownHome(std::make_unique<TemporaryHome>()) {
    rootPath = ownHome->path("Test.bundle");
    fs::create_directories(resources());
    previous = getModuleInstance();
    registerModuleInstance(rootPath.data());
}

TemporaryBundle::TemporaryBundle(std::string path)
    : rootPath(std::move(path)), previous(getModuleInstance()) {
    fs::create_directories(resources());
    registerModuleInstance(rootPath.data());
}

TemporaryBundle::~TemporaryBundle() {
    registerModuleInstance(previous);
}

std::string TemporaryBundle::resource(const std::string& relative) const {
    std::string path = resources() + "/" + relative;
    // Makes the parent folders only, so that the caller can open the file for writing at once.
    fs::create_directories(fs::path(path).parent_path());
    return path;
}

// For a root of /tmp/x/Test.bundle, "a" gives /tmp/x/a, beside the bundle.
std::string TemporaryBundle::file(const std::string& name) const {
    return (fs::path(rootPath).parent_path() / name).string();
}

void TemporaryBundle::writeInfo(const std::string& version, const std::string& identifier,
                                const std::string& helpBook) const {
    std::ofstream out(rootPath + "/Contents/Info.plist", std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    if (!identifier.empty())
        out << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>\n";
    out << "<key>CFBundleShortVersionString</key><string>" << version << "</string>\n";
    if (!helpBook.empty())
        out << "<key>CFBundleHelpBookName</key><string>" << helpBook << "</string>\n";
    out << "</dict></plist>\n";
}
