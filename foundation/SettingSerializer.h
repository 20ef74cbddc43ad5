#pragma once

// One interface that both reads and writes named settings, so that a class describes its
// settings once, in one serialize routine, and runs it against a reader or a writer:
//     value = serializer.serializeInt("Key", value);
// A reader returns the stored value (or the default when none is stored); a writer stores the
// value and returns it.

#include <cstdint>
#include <string>
#include <vector>

class SettingSerializer {
public:
    virtual ~SettingSerializer() = default;

    virtual bool isWriting() const = 0;
    virtual void serializeBinary(const std::string& key, std::vector<uint8_t>& data) = 0;
    // A bool goes through serializeInt as 0 or 1; anything but 0 reads as true.
    virtual bool serializeBool(const std::string& key, bool value, bool defaultValue);
    // A float goes through serializeString as "%.15lg" text; text that is not entirely a number
    // reads as the default.
    virtual double serializeFloat(const std::string& key, double value, double defaultValue);
    // An int goes through serializeString as decimal text unless the store keeps numbers.
    virtual int serializeInt(const std::string& key, int value, int defaultValue);
    virtual std::string serializeString(const std::string& key, const std::string& value,
                                        const std::string& defaultValue) = 0;

    // Shorthands that pass the value as its own default.
    bool serializeBool(const std::string& key, bool value) {
        return serializeBool(key, value, value);
    }
    double serializeFloat(const std::string& key, double value) {
        return serializeFloat(key, value, value);
    }
    int serializeInt(const std::string& key, int value) { return serializeInt(key, value, value); }
    std::string serializeString(const std::string& key, const std::string& value) {
        return serializeString(key, value, value);
    }
};

// Readers and writers of the user's preferences under an application ID (VersionInfo's
// settings path). A reader reads the store once; a writer's values become durable when it is
// deleted. Owned by the caller.
SettingSerializer* createSettingReader(const std::string& applicationID);
SettingSerializer* createSettingWriter(const std::string& applicationID);
