#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plughost {

// Text from a user (a command-line value, a file name, a script's word) as an error line shows
// it: bytes other than printable ASCII as \xNN, so that no escape sequence reaches the terminal.
std::string printable(const std::string& text);

// A name as a listing shows it (a preset's in plughost info): valid UTF-8 as it is; byte by
// byte as \xNN, bytes that are not valid UTF-8, control characters (C0, DEL, C1), separators,
// the format characters that reorder text (U+202E and its kind), the characters that show
// nothing (U+200B, U+00AD, U+3164 and their kind) and the noncharacters (U+FFFE and its kind).
// A variation selector or joiner stays where it attaches to a character shown (U+FE0F after an
// emoji), as the name shows elsewhere.
std::string shownName(const std::string& text);

// Writes to standard error, waiting at most `milliseconds` each time it takes nothing: a reader
// that has stopped (a pipe left full) must not hold the run's end. Safe in a signal handler.
void writeToStandardError(const char* text, size_t length, int milliseconds);
void writeToStandardError(const std::string& text, int milliseconds);

// "1 byte", "2 bytes": a count with its noun.
std::string counted(uint64_t count, const std::string& noun);

} // namespace plughost
