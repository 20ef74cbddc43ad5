#include "tools/plughost/readers/TerminalText.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace plughost {

namespace {

void escape(std::string& shown, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    shown += {'\\', 'x', digits[c >> 4], digits[c & 15]};
}

// The length of the valid UTF-8 sequence at text[at] (shortest form, no surrogate, at most
// U+10FFFF) and its code point; 0 when none starts there.
size_t utf8Sequence(const std::string& text, size_t at, uint32_t& code) {
    unsigned char first = uint8_t(text[at]);
    size_t length = first < 0x80             ? 1
                    : (first & 0xE0) == 0xC0 ? 2
                    : (first & 0xF0) == 0xE0 ? 3
                    : (first & 0xF8) == 0xF0 ? 4
                                             : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    static const uint32_t firstBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    code = first & firstBits[length];
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = uint8_t(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    static const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// How a terminal shows a character: most as themselves. Never as such: the C0 and C1 controls
// and DEL, the line and paragraph separators, the format characters that reorder the text around
// them (bidirectional marks, embeddings, overrides, isolates) and those that show nothing
// (zero-width spaces, the soft hyphen, fillers, invisible operators, the byte order mark, tags,
// which can carry a whole hidden text, the hieroglyph format controls, and the rest that
// renderers ignore by default), and the noncharacters, which no text holds. Variation
// selectors and joiners show nothing either, but choose how what they attach to shows (an
// emoji's colour form, a family of emoji, a Persian word's letter forms): as the name would show
// elsewhere, they stay where they attach to a character shown, and are escaped where they do not.
enum class Shows { itself, never, selector, joiner };

Shows shows(uint32_t code) {
    struct Range {
        uint32_t first, last;
        Shows shows;
    };
    // The noncharacters U+FFFE and U+FFFF of every plane; U+FDD0 to U+FDEF are in the table.
    if ((code & 0xFFFE) == 0xFFFE)
        return Shows::never;
    static const Range ranges[] = {
        {0x0000, 0x001F, Shows::never},   {0x007F, 0x009F, Shows::never},
        {0x00AD, 0x00AD, Shows::never},   {0x034F, 0x034F, Shows::never},
        {0x061C, 0x061C, Shows::never},   {0x115F, 0x1160, Shows::never},
        {0x17B4, 0x17B5, Shows::never},   {0x180B, 0x180D, Shows::selector},
        {0x180E, 0x180E, Shows::never},   {0x180F, 0x180F, Shows::selector},
        {0x200B, 0x200B, Shows::never},   {0x200C, 0x200D, Shows::joiner},
        {0x200E, 0x200F, Shows::never},   {0x2028, 0x202E, Shows::never},
        {0x2060, 0x206F, Shows::never},   {0x3164, 0x3164, Shows::never},
        {0xFDD0, 0xFDEF, Shows::never},   {0xFE00, 0xFE0F, Shows::selector},
        {0xFEFF, 0xFEFF, Shows::never},   {0xFFA0, 0xFFA0, Shows::never},
        {0xFFF0, 0xFFFB, Shows::never},   {0x13430, 0x1343F, Shows::never},
        {0x1BCA0, 0x1BCA3, Shows::never}, {0x1D173, 0x1D17A, Shows::never},
        {0xE0000, 0xE00FF, Shows::never}, {0xE0100, 0xE01EF, Shows::selector},
        {0xE01F0, 0xE0FFF, Shows::never},
    };
    for (const Range& range : ranges)
        if (code >= range.first && code <= range.last)
            return range.shows;
    return Shows::itself;
}

} // namespace

std::string printable(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f)
            shown += char(c);
        else
            escape(shown, c);
    }
    return shown;
}

std::string shownName(const std::string& text) {
    struct Character {
        size_t at, length;
        Shows shows; // never for a byte that starts no valid sequence
        uint32_t code;
    };
    std::vector<Character> characters;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = utf8Sequence(text, at, code);
        characters.push_back(
            {at, std::max<size_t>(length, 1), length ? shows(code) : Shows::never, code});
        at += characters.back().length;
    }
    // A character a selector or joiner can attach to: one shown as itself, and no space.
    auto base = [&](size_t i) {
        return i < characters.size() && characters[i].shows == Shows::itself &&
               characters[i].code != ' ';
    };
    std::string shown;
    bool afterBase = false, afterSelector = false; // the character before, shown as it is
    for (size_t i = 0; i < characters.size(); ++i) {
        const Character& c = characters[i];
        bool asItIs = c.shows == Shows::itself || (c.shows == Shows::selector && afterBase) ||
                      (c.shows == Shows::joiner && (afterBase || afterSelector) && base(i + 1));
        if (asItIs)
            shown.append(text, c.at, c.length);
        else
            for (size_t k = 0; k < c.length; ++k)
                escape(shown, uint8_t(text[c.at + k]));
        afterBase = base(i);
        afterSelector = asItIs && c.shows == Shows::selector;
    }
    return shown;
}

void writeToStandardError(const char* text, size_t length, int milliseconds) {
    pollfd fd{STDERR_FILENO, POLLOUT, 0};
    while (length > 0) {
        const int ready = poll(&fd, 1, milliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(fd.revents & POLLOUT))
            return;
        // A pipe that is ready has room for PIPE_BUF bytes; more could wait for a reader.
        const ssize_t written = write(STDERR_FILENO, text, std::min<size_t>(length, PIPE_BUF));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeToStandardError(const std::string& text, int milliseconds) {
    writeToStandardError(text.data(), text.size(), milliseconds);
}

std::string counted(uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace plughost
