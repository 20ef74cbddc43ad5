#pragma once

// HOME and the XDG folders in a temporary folder for the whole run, removed at exit: an engine
// reads and writes the preferences, the MIDI map and the preset folder of whatever home it finds,
// and a benchmark must never touch the real user's. Call it before the first engine is made.

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& benchHome() {
    static const std::string* root = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "duskvale-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR"})
            setenv(name, (pattern + "/" + name).c_str(), 1);
        auto* path = new std::string(pattern); // outlives every static destructor
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(benchHome(), ignored);
        });
        return path;
    }();
    return *root;
}
