#pragma once

// The library's side of the host interface: every call from the host runs inside guard, so
// that nothing the plug-in throws reaches the host; the failure becomes a result code and a
// text.

#include "hostsdk/PlugInTypes.h"

#include <cstdio>
#include <exception>
#include <new>

class CEffectGroup;

namespace hostsdk {

class PlugInModule;

// The text of the last failure; written without allocating.
class ErrorText {
public:
    void set(const char* text) { std::snprintf(buffer, sizeof(buffer), "%s", text); }
    const char* get() const { return buffer; }

private:
    char buffer[512] = {};
};

template <class Call> ComponentResult guard(ErrorText& error, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        error.set("Out of memory");
    } catch (const std::exception& e) {
        error.set(e.what());
    } catch (...) {
        error.set("Unknown failure inside the plug-in");
    }
    return cPlugInErrFailed;
}

// Wraps a new plug-in group as a module for the host: runs the group's initialisation and
// takes ownership. On failure (an exception) the group is deleted and the exception passed on.
PlugInModule* openModule(CEffectGroup* group);

} // namespace hostsdk
