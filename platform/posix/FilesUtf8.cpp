/*
 * Checks text for strict UTF-8 by decoding each sequence and testing the resulting code point;
 * empty text passes, a NUL byte fails.
 */
#include "platform/posix/FilesUtf8.h"

namespace {

size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    // A continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above starts no sequence.
    return 0;
}

} // namespace

bool isValidUtf8(const std::string& text) {
    static const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = sequenceLength(lead);
        if (lead == 0 || length == 0 || i + length > text.size())
            return false;
        // The mask keeps the lead's payload bits: for E2 82 AC, 0x7F >> 3 is 0x0F, leaving 2, and
        // the loop builds 0x82, then 0x20AC.
        unsigned code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past the last plane are not UTF-8.
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
