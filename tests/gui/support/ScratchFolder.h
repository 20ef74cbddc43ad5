/*
 * Points the home variables at names under a fresh folder and puts the old environment back when
 * the scope ends. The folder object owns one scoped variable per name, and its destructor restores
 * them before deleting the tree.
 */
#pragma once

// A temporary folder that stands in for the home and XDG folders while a test runs, and a
// variable of the environment set for the length of a scope.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace guitest {

class ScopedEnvironment {
public:
    ScopedEnvironment(const std::string& name, const std::optional<std::string>& value)
        : name(name) {
        // Copied, since a later setenv may invalidate the pointer; a variable that was unset
        // leaves this empty and is unset again at the end.
        if (const char* old = std::getenv(name.c_str()))
            saved = old;
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    ~ScopedEnvironment() {
        saved ? setenv(name.c_str(), saved->c_str(), 1) : unsetenv(name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name;
    std::optional<std::string> saved;
};

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/duskvale-gui-XXXXXX";
        // mkdtemp writes the chosen name into the pattern, which must therefore be a writable
        // array.
        root = mkdtemp(pattern);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            homes.emplace_back(std::make_unique<ScopedEnvironment>(name, (root / name).string()));
    }
    ~ScratchFolder() {
        homes.clear();
        std::filesystem::remove_all(root);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path root;

    std::string write(const std::string& name, const std::string& contents) const {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the contents are written
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

private:
    std::vector<std::unique_ptr<ScopedEnvironment>> homes;
};

} // namespace guitest
