#pragma once

// The few CoreFoundation calls the plug-in's registration uses.
//
// A bundle is known by its root folder path: a CFBundleRef points at the characters of that
// path, which live as long as the process, so it can serve as the system layer's module
// instance as it stands.

#include <cstdint>
#include <string>

struct OpaqueCFType {
    virtual ~OpaqueCFType() = default;
};
struct OpaqueCFString : OpaqueCFType {
    std::string text;
};
struct OpaqueCFBundle;

using CFTypeRef = const OpaqueCFType*;
using CFStringRef = const OpaqueCFString*;
using CFBundleRef = OpaqueCFBundle*;

enum CFStringEncoding : uint32_t {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingUTF8 = 0x08000100,
};

// A new string the caller releases; null for a null text. The text is kept as given (UTF-8).
CFStringRef CFStringCreateWithCString(const void* allocator, const char* text,
                                      CFStringEncoding encoding);
void CFRelease(CFTypeRef object);

// The loaded bundle whose Info.plist declares that CFBundleIdentifier, or null. The loaded
// bundle is the one the host loaded this module from (setHostBundlePath), or else the one that
// holds this module's file: <bundle>/Contents/Linux/<name>.so.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);

// The bundle folder the host says it loaded this module from; the first one told holds for the
// life of the process, as bundle references point at it.
void setHostBundlePath(const char* bundlePath);

// The system's helper: a new CoreFoundation string of the text; the caller releases it.
CFStringRef createCFString(const std::string& text);
