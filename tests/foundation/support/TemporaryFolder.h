#pragma once

#include <string>
#include <vector>

// A fresh folder for one test, removed with everything in it afterwards. While it lives, HOME
// and the XDG folders point inside it, so nothing a test does reaches the real home.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // A folder of its own for the test's files, apart from the home folders.
    const std::string& path() const { return files; }
    std::string file(const std::string& name) const { return files + "/" + name; }
    std::vector<std::string> entries() const; // names directly inside path(), sorted

private:
    std::string root;
    std::string files;
    std::vector<std::pair<std::string, std::string>> savedEnvironment;
    std::vector<std::string> unsetEnvironment;
};

std::vector<unsigned char> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
