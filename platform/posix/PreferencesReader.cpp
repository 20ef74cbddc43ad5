/*
 * Loads the whole store once, at construction, into a map from key to element name and text, and
 * answers later lookups from that map alone, so changes made to the file afterwards are not seen.
 * Conversion to the asked type happens at lookup: a missing key or a value that does not convert
 * gives the caller's default. The current value passed in is ignored, and binary data is left
 * untouched.
 */
#include "platform/posix/Preferences.h"
#include "platform/posix/PreferencesFile.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

// The number in the text without its surrounding blanks and a leading "+", in the "C" notation
// whatever the locale; the whole of it must be the number.
template <class T> bool parseWhole(const std::string& text, T& result) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (first < last && blank(*first))
        ++first;
    while (last > first && blank(last[-1]))
        --last;
    // std::from_chars takes a minus sign but no plus. "+5" becomes "5", while "+-5" and a lone "+"
    // keep their plus and are refused below.
    if (first < last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    auto [end, error] = std::from_chars(first, last, result);
    return error == std::errc() && end == last && first < last;
}

bool convertToInt(const PreferencesReader::Stored& stored, int& result) {
    if (stored.kind == "true" || stored.kind == "false") {
        result = stored.kind == "true" ? 1 : 0;
        return true;
    }
    if (stored.kind == "integer" || stored.kind == "string") {
        long long value = 0;
        if (!parseWhole(stored.text, value) || value < INT_MIN || value > INT_MAX)
            return false;
        result = int(value);
        return true;
    }
    if (stored.kind == "real") {
        double value = 0;
        if (!parseWhole(stored.text, value))
            return false;
        // Truncated before the range check, so 2147483647.9 still fits as INT_MAX, and -2.9 gives
        // -2.
        value = std::trunc(value);
        if (!(value >= INT_MIN && value <= INT_MAX)) // also refuses NaN
            return false;
        result = int(value);
        return true;
    }
    return false;
}

} // namespace

void PreferencesSerializer::initializeApplicationID(const std::string& id) {
    applicationID = id;
}

PreferencesReader::PreferencesReader(const std::string& applicationID) {
    initializeApplicationID(applicationID);
    pugi::xml_document document;
    // The result is not looked at: anything but a successful read leaves the document empty, so
    // lookups then give their defaults.
    loadPreferencesDocument(getPreferencesFilePath(applicationID), document);
    // A key given twice: the later one counts, as it would for a dictionary read in order.
    for (const auto& [key, element] : getPreferencesEntries(document))
        values[key] = Stored{element.name(), getElementText(element)};
}

void PreferencesReader::serializeBinary(const std::string&, std::vector<uint8_t>&) {}

int PreferencesReader::serializeInt(const std::string& key, int, int defaultValue) {
    auto found = values.find(key);
    int result = defaultValue;
    if (found == values.end() || !convertToInt(found->second, result))
        return defaultValue;
    return result;
}

std::string PreferencesReader::serializeString(const std::string& key, const std::string&,
                                               const std::string& defaultValue) {
    auto found = values.find(key);
    // Stricter than serializeInt, which takes the string "12" as 12: an integer element is not
    // handed back as text.
    if (found == values.end() || found->second.kind != "string")
        return defaultValue;
    return found->second.text;
}

SettingSerializer* createSettingReader(const std::string& applicationID) {
    return new PreferencesReader(applicationID);
}
