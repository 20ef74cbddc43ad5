/*
 * Gives a window its root control and hands it out again, and turns length-prefixed strings into C
 * strings.
 */
#include "hostsdk/Carbon.h"

#include <cstring>
#include <new>

WindowRef GetWindowFromPort(GrafPtr port) {
    return port ? port->window : nullptr;
}

OSStatus GetRootControl(WindowRef window, ControlRef* root) {
    if (!root)
        return paramErr;
    *root = window ? window->rootControl : nullptr;
    return *root ? 0 : errNoRootControl;
}

OSStatus CreateRootControl(WindowRef window, ControlRef* root) {
    if (!root)
        return paramErr;
    *root = nullptr;
    // A second call for the same window fails and keeps the first control.
    if (!window || window->rootControl)
        return paramErr;
    window->rootControl = new (std::nothrow) OpaqueControlRef{window};
    if (!window->rootControl)
        return paramErr;
    *root = window->rootControl;
    return 0;
}

char* p2cstrcpy(char* dst, const unsigned char* src) {
    size_t length = src[0];
    // memmove allows dst to be src: the text moves down over its length byte.
    std::memmove(dst, src + 1, length);
    dst[length] = '\0';
    return dst;
}
