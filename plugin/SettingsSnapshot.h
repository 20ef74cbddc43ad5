#pragma once

#include "foundation/SettingSerializer.h"

#include <map>
#include <string>

// What the preferences held when they were read, so that a later write stores only the keys
// whose values have changed since: an instance that changed nothing writes nothing, and keys
// that another process changed meanwhile are not overwritten with stale values.
class SettingsSnapshot {
public:
    void clear() { values.clear(); }
    void record(const std::string& key, const std::string& value) { values[key] = value; }
    bool holds(const std::string& key, const std::string& value) const;

private:
    std::map<std::string, std::string> values;
};

// Passes a pass of serialize on to a serializer. Reading, it records every value read in the
// snapshot; writing, it skips the values that the snapshot holds unchanged.
class SnapshotSerializer : public SettingSerializer {
public:
    SnapshotSerializer(SettingSerializer* inner, SettingsSnapshot* snapshot)
        : inner(inner), snapshot(snapshot) {}

    using SettingSerializer::serializeInt;
    using SettingSerializer::serializeString;

    bool isWriting() const override { return inner->isWriting(); }
    void serializeBinary(const std::string& key, std::vector<uint8_t>& data) override;
    int serializeInt(const std::string& key, int value, int defaultValue) override;
    std::string serializeString(const std::string& key, const std::string& value,
                                const std::string& defaultValue) override;

private:
    SettingSerializer* inner;
    SettingsSnapshot* snapshot;
};
