/*
 * Saves a process's chunks to a file and puts them back, with put and get as a mirrored pair that
 * fixes the byte order whatever the machine's own. Saving gathers the whole image in memory first,
 * so a plug-in that fails to give a chunk leaves no file touched. Restoring reads the whole file
 * first, then checks the header and hands the chunks over one by one in file order.
 */
#include "tools/plughost/StateFile.h"

#include "tools/plughost/HostError.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace plughost {
namespace {

constexpr uint32_t cTag = 0x74734850; // "PHst" as little-endian bytes
constexpr uint32_t cVersion = 1;
constexpr size_t cMaxStateBytes = 64u << 20;

void put(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Reads a value at `at` when four bytes remain; a short file is never read beyond its end.
bool get(const std::vector<unsigned char>& in, size_t& at, uint32_t& value) {
    // The position never passes the size, so the unsigned subtraction cannot wrap.
    if (in.size() - at < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[at + size_t(i)]) << (8 * i);
    at += 4;
    return true;
}

} // namespace

void saveState(hostsdk::HostProcess* process, const std::string& path) {
    std::vector<unsigned char> out;
    int32_t count = process->GetNumChunks();
    put(out, cTag);
    put(out, cVersion);
    put(out, uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = process->GetChunkID(i);
        int32_t size = 0;
        if (process->GetChunkSize(id, &size) != 0 || size < 0)
            throw HostError(std::string("cannot save the state: ") + process->GetLastError());
        std::vector<unsigned char> chunk(static_cast<size_t>(size));
        if (process->GetChunk(id, chunk.data(), size, &size) != 0)
            throw HostError(std::string("cannot save the state: ") + process->GetLastError());
        // GetChunk was given the address of size, so the count stored here is the one it left,
        // matching the bytes appended.
        put(out, id);
        put(out, uint32_t(size));
        out.insert(out.end(), chunk.begin(), chunk.begin() + size);
    }
    std::string temporary = path + ".plughost-part";
    {
        // The block closes the stream before the rename; the flush brings out buffered write
        // errors while the temporary file can still be dropped.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        if (!file.flush()) {
            std::remove(temporary.c_str());
            throw HostError("cannot write state file " + path);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw HostError("cannot write state file " + path);
    }
}

void restoreState(hostsdk::HostProcess* process, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw HostError("cannot open state file " + path);
    std::vector<unsigned char> in;
    char buffer[65536];
    // The last, partial read fails yet still delivers bytes, hence gcount: 70000 bytes arrive as
    // 65536, then 4464, then none.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0) {
        in.insert(in.end(), buffer, buffer + file.gcount());
        if (in.size() > cMaxStateBytes)
            throw HostError("state file " + path + " is too large");
    }
    size_t at = 0;
    uint32_t tag = 0, version = 0, count = 0;
    if (!get(in, at, tag) || tag != cTag || !get(in, at, version) || version != cVersion ||
        !get(in, at, count))
        throw HostError("state file " + path + " is not a plughost state file");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, size = 0;
        // Comparing size with what remains, rather than adding it to the position, cannot
        // overflow; the 64 MiB cap also keeps it within int32_t.
        if (!get(in, at, id) || !get(in, at, size) || in.size() - at < size)
            throw HostError("state file " + path + " is cut short");
        if (process->SetChunk(id, in.data() + at, int32_t(size)) != 0)
            throw HostError("state file " + path +
                            ": the plug-in refused a chunk: " + process->GetLastError());
        at += size;
    }
}

} // namespace plughost
