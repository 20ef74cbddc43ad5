#pragma once

#include <string>
#include <vector>

// A fresh folder tree for one test, removed afterwards. While it lives, HOME and every XDG
// folder the system reads point inside it, so no test reads or writes the real home.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& root() const { return rootPath; }
    std::string path(const std::string& relative) const { return rootPath + "/" + relative; }
    // Sets (or, with null, unsets) a variable for the rest of this test.
    void setVariable(const char* name, const char* value);

private:
    std::string rootPath;
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> unset;
};

// Small file helpers for tests.
void writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);
// Names directly inside a folder, sorted, hidden ones included.
std::vector<std::string> listFolder(const std::string& path);
