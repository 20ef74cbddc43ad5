#include "tools/plughost/readers/ErrorText.h"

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

// Characters a terminal does not show as such: the C0 and C1 controls and DEL, and the format
// characters that reorder the text around them (the bidirectional marks, embeddings, overrides
// and isolates) or hide it (zero-width spaces, invisible operators, the byte order mark, tags).
// The joiners ZWJ and ZWNJ stay: names in several scripts and emoji need them.
bool hidden(uint32_t code) {
    static const uint32_t ranges[][2] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x061C, 0x061C}, {0x180E, 0x180E},
        {0x200B, 0x200B}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
        {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F},
    };
    for (const auto& range : ranges)
        if (code >= range[0] && code <= range[1])
            return true;
    return false;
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
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = utf8Sequence(text, at, code);
        if (length == 0) {
            escape(shown, uint8_t(text[at++]));
            continue;
        }
        for (size_t i = 0; i < length; ++i, ++at) {
            if (hidden(code))
                escape(shown, uint8_t(text[at]));
            else
                shown += text[at];
        }
    }
    return shown;
}

std::string counted(uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace plughost
