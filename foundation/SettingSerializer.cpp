#include "foundation/SettingSerializer.h"

#include "foundation/Helpers.h"

// The number conversions below are the "C" notation whatever the host's locale, so a stored
// value reads back the same everywhere.

bool SettingSerializer::serializeBool(const std::string& key, bool value, bool defaultValue) {
    return serializeInt(key, value ? 1 : 0, defaultValue ? 1 : 0) != 0;
}

double SettingSerializer::serializeFloat(const std::string& key, double value,
                                         double defaultValue) {
    std::string text =
        serializeString(key, floatToStr(value, "%.15lg"), floatToStr(defaultValue, "%.15lg"));
    return strToFloatDef(text, defaultValue);
}

int SettingSerializer::serializeInt(const std::string& key, int value, int defaultValue) {
    std::string text = serializeString(key, intToStr(value), intToStr(defaultValue));
    return strToIntDef(text, defaultValue);
}
