// The preset-name chunk: the current preset's name rides along with the host's project, so a
// reopened project shows it and keeps its place in the preset menu. And the program list a host
// reads: the store's published table, so that the list is what a program change selects.

#include "host/rtas/DigiPluginAdapter.h"

#include "plugin/PresetContext.h"
#include "plugin/presets/PresetManager.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr int32_t cPresetNameChunkSize = cChunkHeaderSize + DigiPluginAdapter::cPresetNameBytes;

// The longest start of a UTF-8 text that has at most maxBytes bytes and ends on a character
// boundary.
size_t utf8Prefix(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    size_t length = maxBytes;
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

} // namespace

// At most 63 bytes of the name and a terminating zero, so that the name restores as saved.
ComponentResult DigiPluginAdapter::GetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
    if (chunkID != cPresetNameChunkID)
        return CEffectProcessMIDI::GetChunk(chunkID, chunk);
    chunk->fSize = cPresetNameChunkSize;
    std::string name = getPlugin()->getPresetContext()->name.get();
    unsigned char* data = chunk->GetData();
    std::memset(data, 0, cPresetNameBytes);
    std::memcpy(data, name.data(), utf8Prefix(name, cPresetNameBytes - 1));
    return noErr;
}

// The name only: the parameter values come back through the host's controls chunk, and no
// preset file is read.
ComponentResult DigiPluginAdapter::SetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
    if (chunkID != cPresetNameChunkID)
        return CEffectProcessMIDI::SetChunk(chunkID, chunk);
    if (chunk->fSize < cPresetNameChunkSize)
        return cPlugInErrChunkRejected;
    // A copy, so the host's bytes stay as they came.
    char bytes[cPresetNameBytes];
    std::memcpy(bytes, chunk->GetData(), cPresetNameBytes);
    bytes[cPresetNameBytes - 1] = '\0';
    std::string name(bytes);
    name.resize(utf8Prefix(name, cPresetNameBytes - 1));
    PresetContext* context = getPlugin()->getPresetContext();
    if (name == context->name.get())
        return noErr;
    context->name = name;
    PresetManager* presets = getPlugin()->getPresetManager(-1);
    Preset* preset = presets ? presets->findPresetByName(name) : nullptr;
    context->path = preset ? presets->getPresetPath(preset) : std::string();
    return noErr;
}

ComponentResult DigiPluginAdapter::GetProgramList(ProgramListing* listing) {
    PresetManager* presets = getPlugin()->getPresetManager(-1);
    if (!presets)
        return cPlugInErrUnsupported;
    listing->root = presets->getPath();
    listing->count = presets->getPrograms().size();
    listing->stoppedShort = presets->scanStoppedShort();
    return noErr;
}

ComponentResult DigiPluginAdapter::GetProgram(long number, ProgramListEntry* entry) {
    if (number == hostsdk::cCurrentProgram) {
        PresetContext* context = getPlugin()->getPresetContext();
        entry->path = context->path.get();
        entry->name = context->name.get();
        return noErr;
    }
    PresetManager* presets = getPlugin()->getPresetManager(-1);
    if (!presets)
        return cPlugInErrUnsupported;
    if (number < 0 || number > INT_MAX)
        return cPlugInErrBadArgument;
    const ProgramTable::Program* program = presets->getPrograms().at(int(number));
    if (!program)
        return cPlugInErrBadArgument;
    entry->path = program->relativePath;
    entry->name = program->preset.getName();
    return noErr;
}
