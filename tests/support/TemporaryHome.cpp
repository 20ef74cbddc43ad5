/*
 * Points HOME and the XDG folders into a fresh temporary folder, and undoes that on destruction.
 * The changes go through setVariable, which notes a variable's first state in one of two lists:
 * saved for those with a value, unset for those without. The destructor replays both lists, then
 * deletes the tree.
 */
#include "support/Sandbox.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A test may have taken write access away from a folder; give it back so that all can go.
void makeRemovable(const fs::path& folder) {
    std::error_code ignored;
    // Must come before the listing, which needs read permission; reaching the entries needs search
    // permission too.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (!entry.is_symlink(ignored) && entry.is_directory(ignored))
            makeRemovable(entry.path());
}

} // namespace

TemporaryHome::TemporaryHome(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    rootPath = pattern;
    fs::create_directory(path("home"));
    setVariable("HOME", path("home").c_str());
    setVariable("XDG_CONFIG_HOME", path("config").c_str());
    setVariable("XDG_DATA_HOME", path("data").c_str());
    setVariable("XDG_CACHE_HOME", path("cache").c_str());
    setVariable("XDG_MUSIC_DIR", path("home/Music").c_str());
    setVariable("XDG_DOCUMENTS_DIR", path("home/Documents").c_str());
}

TemporaryHome::~TemporaryHome() {
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : unset)
        unsetenv(name.c_str());
    makeRemovable(rootPath);
    // Errors are dropped, since an exception leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(rootPath, ignored);
}

void TemporaryHome::setVariable(const char* name, const char* value) {
    // Only the value from before the home is kept, however often a test changes the variable.
    bool known = std::find(unset.begin(), unset.end(), name) != unset.end() ||
                 std::any_of(saved.begin(), saved.end(), [&](auto& s) { return s.first == name; });
    if (!known) {
        if (const char* previous = std::getenv(name))
            saved.emplace_back(name, previous);
        else
            unset.emplace_back(name);
    }
    // A null value removes the variable.
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}
