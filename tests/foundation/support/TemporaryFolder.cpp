/*
 * Sets up and removes a private folder tree for a test and provides small helpers to read and
 * write whole files. The constructor creates the tree, remembers the environment variables it is
 * about to change and points them into it. The destructor puts the environment back and then
 * deletes the tree. The variables belong to the whole process, so two such objects should be
 * nested and not overlap in another order.
 */
#include "foundation/support/TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "duskvale-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    root = pattern;
    files = root + "/files";
    fs::create_directory(files);
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_MUSIC_DIR", "home/Music"},
        {"XDG_DOCUMENTS_DIR", "home/Documents"},
    };
    for (const auto& [variable, folder] : folders) {
        // The old value must be copied before setenv replaces it. Variables that were not set are
        // listed apart, because restoring them as empty would not be the same as removing them.
        if (const char* previous = std::getenv(variable))
            savedEnvironment.emplace_back(variable, previous);
        else
            unsetEnvironment.emplace_back(variable);
        fs::create_directories(root + "/" + folder);
        setenv(variable, (root + "/" + folder).c_str(), 1);
    }
}

TemporaryFolder::~TemporaryFolder() {
    for (const auto& [variable, value] : savedEnvironment)
        setenv(variable.c_str(), value.c_str(), 1);
    for (const auto& variable : unsetEnvironment)
        unsetenv(variable.c_str());
    // With an error code these calls report failure without throwing, which matters in a
    // destructor.
    std::error_code ignored;
    // A test may have taken away write access to its folder.
    fs::permissions(files, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

std::vector<std::string> TemporaryFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(files))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
