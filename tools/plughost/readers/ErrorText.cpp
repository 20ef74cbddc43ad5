#include "tools/plughost/readers/ErrorText.h"

namespace plughost {

std::string printable(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f)
            shown += char(c);
        else
            shown += {'\\', 'x', digits[c >> 4], digits[c & 15]};
    }
    return shown;
}

std::string counted(uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace plughost
