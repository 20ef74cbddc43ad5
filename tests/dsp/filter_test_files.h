/*
 * Sets up a throwaway bundle with redirected environment variables, and moves whole binary files
 * between disk and byte vectors. The paths TemporaryBundle hands out lie below its root and are
 * valid until it is destroyed. The module handle and the variables belong to the whole process, so
 * nested bundles have to end in reverse order for the earlier values to come back.
 */
#pragma once

#include "foundation/System.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace filter_test {

// A bundle with an empty Resources folder in a fresh temporary folder, registered as the module
// while it lives. HOME and the XDG folders point inside the temporary folder meanwhile, so nothing
// a test does reaches the real home. Everything is removed afterwards.
class TemporaryBundle {
public:
    TemporaryBundle() : previousModule(getModuleInstance()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "duskvale-filter-XXXXXX").string();
        // mkdtemp() writes the final name over the X characters in pattern, which is why it needs
        // a writable buffer and pattern is the path afterwards.
        root = mkdtemp(pattern.data()) ? pattern : std::string();
        bundle = root + "/Test.bundle";
        std::filesystem::create_directories(resources());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR"}) {
            const char* old = std::getenv(name);
            // nullopt marks a variable that was not set, so that it is removed later instead of
            // restored as empty. The value is copied before setenv(), which may invalidate what
            // getenv() returned.
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            std::filesystem::create_directories(root + "/home/" + name);
            setenv(name, (root + "/home/" + name).c_str(), 1);
        }
        // Passes a pointer to the characters of bundle, so bundle must keep its contents while it
        // is registered.
        registerModuleInstance(const_cast<char*>(bundle.c_str()));
    }
    ~TemporaryBundle() {
        registerModuleInstance(previousModule);
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ignored;
        // The overload with an error code reports a failure without throwing, as an exception
        // leaving a destructor would end the program.
        std::filesystem::remove_all(root, ignored);
    }
    // A copy would restore the variables and delete the folder a second time.
    TemporaryBundle(const TemporaryBundle&) = delete;
    TemporaryBundle& operator=(const TemporaryBundle&) = delete;

    std::string resources() const { return bundle + "/Contents/Resources"; }
    std::string resource(const std::string& name) const { return resources() + "/" + name; }
    std::string file(const std::string& name) const { return root + "/" + name; }

private:
    void* previousModule;
    std::string root;
    std::string bundle;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace filter_test
