/*
 * Sits between a pass of serialize and the real serializer and compares values with what was last
 * read or written. A reading pass fills the snapshot; a writing pass forwards a value only if the
 * snapshot lacks the key or holds something else, and updates the snapshot as it does so. Binary
 * data is neither recorded nor compared, so it is forwarded on both passes.
 */
#include "plugin/SettingsSnapshot.h"

#include "foundation/Helpers.h"

namespace {
// Ints and texts are kept apart, so the text "1" never stands for the int 1.
std::string intEntry(int value) {
    // The int 7 is kept as "i7" and the text "7" as "s7".
    return "i" + intToStr(value);
}
std::string textEntry(const std::string& value) {
    return "s" + value;
}
} // namespace

bool SettingsSnapshot::holds(const std::string& key, const std::string& value) const {
    auto found = values.find(key);
    return found != values.end() && found->second == value;
}

void SnapshotSerializer::serializeBinary(const std::string& key, std::vector<uint8_t>& data) {
    inner->serializeBinary(key, data);
}

int SnapshotSerializer::serializeInt(const std::string& key, int value, int defaultValue) {
    if (!isWriting()) {
        int result = inner->serializeInt(key, value, defaultValue);
        // The value returned is what counts as held. If the inner serializer answers with the
        // default, a later write of that same default is skipped.
        snapshot->record(key, intEntry(result));
        return result;
    }
    if (snapshot->holds(key, intEntry(value)))
        return value;
    snapshot->record(key, intEntry(value));
    return inner->serializeInt(key, value, defaultValue);
}

std::string SnapshotSerializer::serializeString(const std::string& key, const std::string& value,
                                                const std::string& defaultValue) {
    if (!isWriting()) {
        std::string result = inner->serializeString(key, value, defaultValue);
        snapshot->record(key, textEntry(result));
        return result;
    }
    if (snapshot->holds(key, textEntry(value)))
        return value;
    snapshot->record(key, textEntry(value));
    return inner->serializeString(key, value, defaultValue);
}
