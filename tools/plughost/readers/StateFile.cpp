/*
 * Writes a process's chunks into one buffer and hands them back from such a buffer. saveState and
 * parseStateFile must agree on the layout, which both build from 32-bit values through put and
 * get. restoreState parses the whole buffer and picks out the chunks the process declares before
 * its first SetChunk, so malformed bytes never reach the process. The parsed chunks point into the
 * caller's buffer, which must outlive them.
 */
#include "tools/plughost/readers/StateFile.h"

#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/FileBytes.h"
#include "tools/plughost/readers/TerminalText.h"

#include <algorithm>

namespace plughost {
namespace {

constexpr uint32_t cTag = 0x74734850; // "PHst" as little-endian bytes
constexpr uint32_t cVersion = 1;
constexpr size_t cMaxStateBytes = 64u << 20;

// Shifting gives the lowest byte first whatever the machine's byte order: 1 becomes 01 00 00 00.
void put(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Reads a value at `at` when four bytes remain; a short file is never read beyond its end.
bool get(const uint8_t* in, size_t size, size_t& at, uint32_t& value) {
    // The subtraction needs `at` to be at most `size`; it holds because callers advance only over
    // bytes already checked.
    if (size - at < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[at + size_t(i)]) << (8 * i);
    at += 4;
    return true;
}

} // namespace

// Highest byte first, so 0x656C636B reads "elck".
std::string fourChars(uint32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((id >> shift) & 0xff);
        text += c >= 32 && c < 127 ? c : '?';
    }
    return text;
}

std::vector<StateChunk> parseStateFile(const uint8_t* data, size_t size) {
    size_t at = 0;
    uint32_t tag = 0, version = 0, count = 0;
    if (!get(data, size, at, tag) || tag != cTag || !get(data, size, at, version) ||
        version != cVersion || !get(data, size, at, count))
        throw HostError("is not a plughost state file");
    std::vector<StateChunk> chunks;
    // Nothing is reserved from `count`, which is unchecked: a false one ends in the throw below
    // once the bytes run out.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, length = 0;
        if (!get(data, size, at, id) || !get(data, size, at, length) || size - at < length)
            throw HostError("is cut short");
        chunks.push_back({id, data + at, length});
        at += length;
    }
    // Bytes beyond the last chunk are chunks the count does not admit to.
    if (at != size)
        throw HostError("has " + counted(size - at, "byte") + " after its " +
                        counted(count, "chunk"));
    return chunks;
}

std::vector<uint8_t> saveState(hostsdk::HostProcess* process) {
    std::vector<uint8_t> out;
    int32_t count = process->GetNumChunks();
    put(out, cTag);
    put(out, cVersion);
    put(out, uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = process->GetChunkID(i);
        int32_t size = 0;
        // The size is asked for first, to allocate the buffer. GetChunk then reports its own size,
        // which may be smaller but not larger than the buffer, and that second size is the one
        // written.
        if (process->GetChunkSize(id, &size) != 0 || size < 0)
            throw HostError(std::string("cannot save the state: ") + process->GetLastError());
        std::vector<uint8_t> chunk(static_cast<size_t>(size));
        if (process->GetChunk(id, chunk.data(), size, &size) != 0 || size < 0 ||
            size_t(size) > chunk.size())
            throw HostError(std::string("cannot save the state: ") + process->GetLastError());
        put(out, id);
        put(out, uint32_t(size));
        out.insert(out.end(), chunk.begin(), chunk.begin() + size);
    }
    return out;
}

void restoreState(hostsdk::HostProcess* process, const uint8_t* data, size_t size) {
    std::vector<StateChunk> chunks = parseStateFile(data, size);
    std::vector<uint32_t> declared;
    for (int32_t i = 0; i < process->GetNumChunks(); ++i)
        declared.push_back(process->GetChunkID(i));
    // A chunk of another plug-in or version is passed over, as a host does; a file of nothing
    // but such chunks would silently restore nothing.
    std::string others;
    std::vector<StateChunk> known;
    for (const StateChunk& chunk : chunks) {
        if (std::find(declared.begin(), declared.end(), chunk.id) != declared.end())
            known.push_back(chunk);
        else
            others += (others.empty() ? "" : ", ") + fourChars(chunk.id);
    }
    // Thrown before any SetChunk, so the process is untouched in this case.
    if (known.empty())
        throw HostError(chunks.empty()
                            ? std::string("holds no chunk; it restores nothing")
                            : "restores nothing: no chunk of the plug-in among " + others);
    for (const StateChunk& chunk : known) {
        // SetChunk takes a signed size, so a larger one is refused here instead of turning
        // negative.
        if (chunk.size > uint32_t(INT32_MAX) ||
            process->SetChunk(chunk.id, chunk.data, int32_t(chunk.size)) != 0)
            throw HostError(": the plug-in refused its chunk " + fourChars(chunk.id) + ": " +
                            process->GetLastError());
    }
}

void restoreStateFile(hostsdk::HostProcess* process, const std::string& path) {
    std::vector<uint8_t> bytes = readFileBytes(path, "state file", cMaxStateBytes);
    try {
        restoreState(process, bytes.data(), bytes.size());
    } catch (const HostError& error) {
        std::string what = error.what();
        // A message starting with a colon joins the path directly, "state file a: the plug-in
        // refused ..."; the others need a space, "state file a is cut short".
        throw HostError("state file " + path + (what[0] == ':' ? "" : " ") + what);
    }
}

} // namespace plughost
