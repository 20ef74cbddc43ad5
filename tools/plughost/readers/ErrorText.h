#pragma once

#include <cstdint>
#include <string>

namespace plughost {

// Text from a user (a command-line value, a file name, a script's word) as an error line shows
// it: bytes other than printable ASCII as \xNN, so that no escape sequence reaches the terminal.
std::string printable(const std::string& text);

// A name as a listing shows it (a preset's in plughost info): valid UTF-8 as it is; bytes that
// are not valid UTF-8, control characters (C0, DEL, C1) and the format characters that reorder
// or hide text (U+202E and its kind), byte by byte as \xNN.
std::string shownName(const std::string& text);

// "1 byte", "2 bytes": a count with its noun.
std::string counted(uint64_t count, const std::string& noun);

} // namespace plughost
