#pragma once

// Basic types and result codes of the host's plug-in library.

#include <cstdint>

using OSType = uint32_t;
using ComponentResult = int32_t;

// Four characters packed big-endian, the way the host writes identifiers: 'QDsk'.
constexpr OSType fourCharCode(const char (&text)[5]) {
    return OSType(uint8_t(text[0])) << 24 | OSType(uint8_t(text[1])) << 16 |
           OSType(uint8_t(text[2])) << 8 | OSType(uint8_t(text[3]));
}

// Channel layout of an effect type's input, output and side chain.
enum EPlugIn_StemFormat : int32_t {
    ePlugIn_StemFormat_Mono = 0,
    ePlugIn_StemFormat_Stereo = 1,
};

// Result codes. Negative values are failures.
constexpr ComponentResult noErr = 0;
constexpr ComponentResult cPlugInErrFailed = -7150;          // the plug-in threw or gave nothing
constexpr ComponentResult cPlugInErrBadArgument = -7151;     // null pointer or bad size
constexpr ComponentResult cPlugInErrUnknownControl = -7152;  // no control with that number
constexpr ComponentResult cPlugInErrUnknownChunk = -7153;    // no chunk with that ID
constexpr ComponentResult cPlugInErrMidiUnavailable = -7154; // the host offers no MIDI
constexpr ComponentResult cPlugInErrNoTransport = -7155;     // the host gave no transport
constexpr ComponentResult cPlugInErrUnknownType = -7156;     // no effect type with that ID
constexpr ComponentResult cPlugInErrChunkRejected = -7157;   // a chunk that cannot be taken
constexpr ComponentResult cPlugInErrNoView = -7158;          // no view, or not one that can
constexpr ComponentResult cPlugInErrUnsupported = -7159;     // the plug-in does not offer it
constexpr ComponentResult cPlugInErrDisplayLost = -7160;     // the view's X connection is lost
