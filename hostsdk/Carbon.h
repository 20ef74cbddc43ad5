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

namespace hostsdk {
class ViewEvents;
}

struct OpaqueWindowPtr;
struct OpaqueControlRef {
    OpaqueWindowPtr* window;
};
using ControlRef = OpaqueControlRef*;

// A host window, made and owned by the host. A window on screen names its X11 window and the
// display of the host's connection (null: $DISPLAY); the plug-in's view opens its own
// connection to that display and makes its window inside. An offscreen window has no native
// window: the view draws into the host's pixels instead. Once made, the root control belongs to
// the window. While the view's user interface exists, events is its event source, which the
// host's loop waits on and calls; the host closes the view before it deletes the window.
struct OpaqueWindowPtr {
    unsigned long nativeWindow = 0;
    const char* displayName = nullptr;
    // Offscreen: rows top down, four bytes r, g, b, a (opaque) per pixel, width x height.
    unsigned char* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    hostsdk::ViewEvents* events = nullptr;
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
