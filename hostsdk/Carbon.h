#pragma once

// The few window-system records and calls of the host's toolbox that a plug-in's view uses.
// A port stands for the host window that shows the plug-in's view; the host makes both.

#include <cstdint>

using OSStatus = int32_t;

// Points and rectangles in window coordinates, vertical first as the toolbox orders them.
struct Point {
    int16_t v;
    int16_t h;
};

struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct OpaqueWindowPtr;
struct OpaqueControlRef {
    OpaqueWindowPtr* window;
};
using ControlRef = OpaqueControlRef*;

// A host window: its native window (an X11 window id, 0 for none) and, once made, its root
// control, which the window owns.
struct OpaqueWindowPtr {
    unsigned long nativeWindow = 0;
    ControlRef rootControl = nullptr;

    OpaqueWindowPtr() = default;
    OpaqueWindowPtr(const OpaqueWindowPtr&) = delete;
    OpaqueWindowPtr& operator=(const OpaqueWindowPtr&) = delete;
    ~OpaqueWindowPtr() { delete rootControl; }
};
using WindowRef = OpaqueWindowPtr*;

struct OpaqueGrafPtr {
    WindowRef window = nullptr;
};
using GrafPtr = OpaqueGrafPtr*;

constexpr OSStatus errNoRootControl = -30586;
constexpr OSStatus paramErr = -50;

// The window a port draws into; null for a null port.
WindowRef GetWindowFromPort(GrafPtr port);
// noErr with the window's root control, or errNoRootControl when it has none.
OSStatus GetRootControl(WindowRef window, ControlRef* root);
// Makes the window's root control: noErr, or paramErr for a null window or one that has a root
// control already.
OSStatus CreateRootControl(WindowRef window, ControlRef* root);

// A length-prefixed string as a zero-terminated one; dst holds at least src[0] + 1 bytes.
char* p2cstrcpy(char* dst, const unsigned char* src);
