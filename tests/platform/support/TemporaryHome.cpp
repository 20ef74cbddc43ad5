#include "platform/support/TemporaryHome.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TemporaryHome::TemporaryHome() {
    std::string pattern = (fs::temp_directory_path() / "duskvale-home-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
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
    std::error_code ignored;
    fs::remove_all(rootPath, ignored);
}

void TemporaryHome::setVariable(const char* name, const char* value) {
    bool known = std::find(unset.begin(), unset.end(), name) != unset.end() ||
                 std::any_of(saved.begin(), saved.end(), [&](auto& s) { return s.first == name; });
    if (!known) {
        if (const char* previous = std::getenv(name))
            saved.emplace_back(name, previous);
        else
            unset.emplace_back(name);
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
