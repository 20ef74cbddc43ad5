#pragma once

// The user's preferences: one XML property list per application ID, kept as
// ${XDG_CONFIG_HOME:-~/.config}/<application ID>.plist.

#include "foundation/SettingSerializer.h"

#include <map>
#include <string>
#include <vector>

class PreferencesSerializer : public SettingSerializer {
public:
    PreferencesSerializer() = default;
    void initializeApplicationID(const std::string& applicationID);
    const std::string& getApplicationID() const { return applicationID; }

protected:
    std::string applicationID;
};

// Reads the store once, when made. Binary settings are not kept in the preferences.
class PreferencesReader : public PreferencesSerializer {
public:
    explicit PreferencesReader(const std::string& applicationID);

    using SettingSerializer::serializeInt;
    using SettingSerializer::serializeString;

    bool isWriting() const override { return false; }
    void serializeBinary(const std::string& key, std::vector<uint8_t>& data) override;
    // The stored value where it converts to an integer (an integer, a whole real, a bool, or a
    // string of decimal digits), otherwise the default.
    int serializeInt(const std::string& key, int value, int defaultValue) override;
    // The stored text where the key holds a string, otherwise the default.
    std::string serializeString(const std::string& key, const std::string& value,
                                const std::string& defaultValue) override;

    struct Stored {
        std::string kind; // the value element's name: "string", "integer", "real", "true", ...
        std::string text;
    };

private:
    std::map<std::string, Stored> values;
};

// Collects values and, when deleted, merges them into the store: keys it did not set are kept.
// The file is written whole to a temporary file and renamed into place, so it is never half
// written.
class PreferencesWriter : public PreferencesSerializer {
public:
    explicit PreferencesWriter(const std::string& applicationID);
    ~PreferencesWriter() override;
    PreferencesWriter(const PreferencesWriter&) = delete;
    PreferencesWriter& operator=(const PreferencesWriter&) = delete;

    using SettingSerializer::serializeInt;
    using SettingSerializer::serializeString;

    bool isWriting() const override { return true; }
    void serializeBinary(const std::string& key, std::vector<uint8_t>& data) override;
    int serializeInt(const std::string& key, int value, int defaultValue) override;
    std::string serializeString(const std::string& key, const std::string& value,
                                const std::string& defaultValue) override;

    // Writes what was set so far; false when the store could not be written (the old file is
    // then left as it was). The destructor calls it and cannot report the result.
    bool synchronize();

private:
    struct Pending {
        std::string key;
        bool isInteger;
        std::string text;
    };
    void set(const std::string& key, bool isInteger, std::string text);

    std::vector<Pending> pending;
    bool changed = false;
};
