#pragma once

#include <string>

// Text in this system is UTF-8; names and values that are not (or hold a NUL) cannot be stored
// faithfully in the preferences file, so it passes them over.
bool isValidUtf8(const std::string& text);
