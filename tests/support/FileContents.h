#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whole-file reads and writes for tests. The writers make the missing parent folders; a file that
// cannot be read reads as empty.
void writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFileBytes(const std::string& path);

// Names directly inside a folder, sorted, hidden ones included; none for a missing folder.
std::vector<std::string> listFolder(const std::string& path);

// A file the system makes as it is read that says a size it does not hold (under /sys, 4096
// bytes for a line of text); empty where there is none.
std::string fileHoldingLessThanItsSize();
