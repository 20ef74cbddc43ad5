#pragma once

// A saved-state chunk as the host stores it: a 56-byte header, then the chunk's data. Integers
// are in the machine's byte order.

#include "hostsdk/PlugInTypes.h"

#include <cstddef>
#include <cstdint>

struct SFicPlugInChunk {
    int32_t fSize;    // header and data, in bytes
    int32_t fVersion; // the plug-in group's version
    OSType fManufacturerID;
    OSType fProductID; // the process's effect type
    OSType fChunkID;
    char fReserved[36]; // the host's

    // The data that follows the header in the same buffer.
    unsigned char* GetData() { return reinterpret_cast<unsigned char*>(this) + sizeof(*this); }
    const unsigned char* GetData() const {
        return reinterpret_cast<const unsigned char*>(this) + sizeof(*this);
    }
};
static_assert(sizeof(SFicPlugInChunk) == 56);
static_assert(offsetof(SFicPlugInChunk, fManufacturerID) == 8);

constexpr int32_t cChunkHeaderSize = int32_t(sizeof(SFicPlugInChunk));
