/*
 * Reads and writes whole files in binary mode, the byte versions passing through the text ones so
 * that both keep every byte as it is. Failures are not reported to the caller.
 */
#include "support/FileContents.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

void writeTextFile(const std::string& path, const std::string& text) {
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeTextFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    const std::string text = readTextFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code given, a folder that cannot be opened yields the end iterator instead of
    // throwing, so the loop does not run.
    for (const auto& entry : fs::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileHoldingLessThanItsSize() {
    for (const char* candidate : {"/sys/devices/system/cpu/online", "/sys/kernel/uevent_seqnum",
                                  "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        std::error_code error;
        // The error is checked last because a failed file_size returns the largest value, which
        // would make the comparison true.
        if (fs::is_regular_file(candidate, error) &&
            readTextFile(candidate).size() < fs::file_size(candidate, error) && !error)
            return candidate;
    }
    return "";
}
