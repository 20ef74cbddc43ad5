#include "platform/posix/Preferences.h"

#include "foundation/Files.h"
#include "platform/posix/FilesLock.h"
#include "platform/posix/FilesTemporary.h"
#include "platform/posix/FilesUtf8.h"
#include "platform/posix/FoldersStandard.h"
#include "platform/posix/PreferencesFile.h"

#include <charconv>
#include <sstream>

PreferencesWriter::PreferencesWriter(const std::string& applicationID) {
    initializeApplicationID(applicationID);
}

PreferencesWriter::~PreferencesWriter() {
    synchronize();
}

void PreferencesWriter::serializeBinary(const std::string&, std::vector<uint8_t>&) {}

int PreferencesWriter::serializeInt(const std::string& key, int value, int) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    set(key, true, std::string(digits, end));
    return value;
}

std::string PreferencesWriter::serializeString(const std::string& key, const std::string& value,
                                               const std::string&) {
    // A text the file cannot hold exactly is not stored; the caller keeps its value.
    if (isValidUtf8(value))
        set(key, false, value);
    return value;
}

void PreferencesWriter::set(const std::string& key, bool isInteger, std::string text) {
    if (!isValidUtf8(key))
        return; // a key the file cannot hold is skipped
    changed = true;
    for (Pending& entry : pending) {
        if (entry.key == key) {
            entry.isInteger = isInteger;
            entry.text = std::move(text);
            return;
        }
    }
    pending.push_back({key, isInteger, std::move(text)});
}

bool PreferencesWriter::synchronize() {
    if (!changed)
        return true;
    std::string path = getPreferencesFilePath(applicationID);
    if (path.empty() || !createFolder(getConfigFolder()))
        return false;
    // Merge into the store as it is now, so keys this writer did not set (another part of the
    // program, another host, the user) are kept. The lock keeps other processes from writing
    // between this read and the rename.
    FileLock lock(path + ".lock");
    pugi::xml_document previous;
    switch (loadPreferencesDocument(path, previous)) {
    case PreferencesStore::notAFile:
        return false; // never replaced: it is no store of ours
    case PreferencesStore::unreadable:
        return false; // never replaced: what it holds could not be merged
    case PreferencesStore::damaged:
        // Merging would drop every key it holds: it is kept aside for the user instead.
        if (!setDamagedStoreAside(path))
            return false;
        break;
    case PreferencesStore::absent:
    case PreferencesStore::read:
        break;
    }

    // Written raw with a line per key and per value: indenting each nesting level would let a
    // deeply nested foreign value grow the file without bound.
    pugi::xml_document document;
    pugi::xml_node plist = document.append_child("plist");
    plist.append_attribute("version") = "1.0";
    plist.append_child(pugi::node_pcdata).set_value("\n");
    pugi::xml_node dict = plist.append_child("dict");
    plist.append_child(pugi::node_pcdata).set_value("\n");
    auto add = [&dict](const std::string& key, auto&& appendValue) {
        dict.append_child(pugi::node_pcdata).set_value("\n\t");
        dict.append_child("key").text().set(key.c_str());
        dict.append_child(pugi::node_pcdata).set_value("\n\t");
        appendValue();
    };
    auto isPending = [this](const std::string& key) {
        for (const Pending& entry : pending) {
            if (entry.key == key)
                return true;
        }
        return false;
    };
    for (const auto& entry : getPreferencesEntries(previous)) {
        const auto& element = entry.second;
        if (!isPending(entry.first))
            add(entry.first, [&] { dict.append_copy(element); });
    }
    for (const Pending& entry : pending) {
        add(entry.key, [&] {
            dict.append_child(entry.isInteger ? "integer" : "string")
                .text()
                .set(entry.text.c_str());
        });
    }
    dict.append_child(pugi::node_pcdata).set_value("\n");
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    out << "\n";
    if (!writeFileReplacing(path, out.str()))
        return false;
    changed = false;
    return true;
}

SettingSerializer* createSettingWriter(const std::string& applicationID) {
    return new PreferencesWriter(applicationID);
}
