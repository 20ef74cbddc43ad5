/*
 * Converts numbers and dates to text, parses numbers, splits lists and orders names.
 * Floating-point conversions hold a CNumericLocale while they call the C library; it switches the
 * calling thread to the "C" locale and puts the previous one back when it goes out of scope.
 * Depending on the parser, bad input shows as false, the caller's default or an empty optional.
 * The comparisons fold ASCII letters only, so their order does not depend on the locale.
 */
#include "foundation/Helpers.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// Numbers in files and preferences always use the "C" notation, whatever locale the host
// program has set: a decimal comma would make a saved value unreadable elsewhere.
class CNumericLocale {
public:
    CNumericLocale() {
        // Created once and kept for the life of the process. If that fails, previous stays null,
        // the thread's locale is left alone and the destructor has nothing to restore.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (cLocale)
            previous = uselocale(cLocale);
    }
    ~CNumericLocale() {
        if (previous)
            uselocale(previous);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t previous = locale_t(0);
};

// True when strtod consumed the whole text (an empty text counts, giving 0).
bool parseWholeDouble(const std::string& text, double& result) {
    CNumericLocale cLocale;
    const char* start = text.c_str();
    char* end = nullptr;
    result = std::strtod(start, &end);
    // Comparing with size() also rejects a zero byte inside the text, where strtod stops. Leading
    // white space passes, but "1.5 " fails because of the space at its end.
    return end == start + text.size();
}

int foldAscii(signed char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

} // namespace

bool strToFloat(const std::string& text, double& result) {
    return parseWholeDouble(text, result);
}

double strToFloatDef(const std::string& text, double defaultValue) {
    double value = 0.0;
    return parseWholeDouble(text, value) ? value : defaultValue;
}

int strToIntDef(const std::string& text, int defaultValue) {
    // Reads what "%d" reads (white space, a sign, digits; trailing text ignored), but gives a
    // defined answer for out-of-range digits: the nearest int.
    const char* start = text.c_str();
    char* end = nullptr;
    long value = std::strtol(start, &end, 10);
    if (end == start)
        return defaultValue;
    // Where long is wider than int, these checks do the clamping; where both have the same width,
    // strtol has already stopped at the limits.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string intToStr(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

// The format must take exactly one double. Infinities and NaN are answered before it is looked at,
// so even a null format gives "INF" or "-INF" for them.
std::string floatToStr(double value, const char* format) {
    if (value > DBL_MAX)
        return "INF";
    if (!(value >= -DBL_MAX))
        return "-INF"; // below the finite range, and NaN
    if (!format)
        return std::string();
    CNumericLocale cLocale;
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, format, value);
    if (length < 0)
        return std::string();
    // The length leaves out the terminator: 63 characters still fit the buffer, 64 need the second
    // pass.
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    // One extra byte for the terminator, which the resize drops again. "%f" of 1e100 comes here
    // with 108 characters.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string dateToStr(const std::tm& date) {
    static const char* const monthNames[12] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    // A month outside 0 to 11 takes the nearest name, as it would otherwise index past the table.
    int month = date.tm_mon < 0 ? 0 : (date.tm_mon > 11 ? 11 : date.tm_mon);
    // Widened so that any year count in the record converts without overflow.
    long long year = static_cast<long long>(date.tm_year) + 1900;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %d, %lld", monthNames[month], date.tm_mday, year);
    return buffer;
}

int compareText(const std::string& a, const std::string& b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Signed bytes: 0x80 and above order before all ASCII.
        int ca = foldAscii(static_cast<signed char>(a[i]));
        int cb = foldAscii(static_cast<signed char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With equal common parts the shorter text comes first: "Pad" before "Pads".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Folders come before other entries, and folders with a leading underscore before the remaining
// folders. That underscore is left out when names are compared, so "_Zoo" precedes "Bass" but "_b"
// follows "_A". Outside folders an underscore is an ordinary character.
int comparePresetTreeEntries(bool folderA, const std::string& nameA, bool folderB,
                             const std::string& nameB) {
    if (folderA != folderB)
        return folderA ? -1 : 1;
    if (!folderA)
        return compareText(nameA, nameB);
    bool underscoreA = !nameA.empty() && nameA[0] == '_';
    bool underscoreB = !nameB.empty() && nameB[0] == '_';
    if (underscoreA != underscoreB)
        return underscoreA ? -1 : 1;
    return compareText(nameA.substr(underscoreA ? 1 : 0), nameB.substr(underscoreB ? 1 : 0));
}

// Accepts digits only: a sign, a space or an empty text gives no value.
std::optional<unsigned> parseDecimalSetting(const char* setting) {
    if (!setting || !*setting)
        return std::nullopt;
    unsigned long long value = 0;
    for (const char* c = setting; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(*c - '0');
        // Checked after each digit, so value is still within unsigned when the next step
        // multiplies it by ten, and the wider type holds the product.
        if (value > std::numeric_limits<unsigned>::max())
            return std::nullopt;
    }
    return unsigned(value);
}

// Gives one part more than there are delimiters: "a,,b" split at ',' gives "a", "" and "b", and an
// empty text gives one empty part. The text must not be an element of parts, which is cleared
// before the text is read.
void splitString(const std::string& text, std::vector<std::string>& parts, char delimiter) {
    parts.clear();
    size_t start = 0;
    for (;;) {
        size_t found = text.find(delimiter, start);
        if (found == std::string::npos) {
            parts.push_back(text.substr(start));
            return;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}
