#pragma once

#include "foundation/Property.h"

#include <atomic>
#include <string>

// Whether the parameters changed since the current preset was loaded or saved. Parameter changes
// set it on any thread, the audio thread included (learned controllers, program changes), so it
// is one atomic word that is set without a lock, an allocation or a call out; its owner hears of
// a change only on the main thread, when deliver() finds the mark differing from what the owner
// was last told.
class PresetModifiedMark : public AbstractProperty {
public:
    PresetModifiedMark() : AbstractProperty(nullptr) {}
    PresetModifiedMark(const PresetModifiedMark&) = delete;

    bool get() const { return marked.load(); }
    operator bool() const { return get(); }
    // Any thread; the owner is told at the next deliver().
    void set(bool value) { marked.store(value); }

    // Main thread only: set, then tell the owner at once.
    PresetModifiedMark& operator=(bool value) {
        set(value);
        deliver();
        return *this;
    }
    // Main thread only.
    void deliver() {
        bool value = marked.load();
        if (value != told) {
            told = value;
            notify();
        }
    }
    void setOwner(PropertyOwner* newOwner) { owner = newOwner; } // main thread

private:
    std::atomic<bool> marked{false};
    bool told = false; // what the owner was last told; main thread only
};

// The current preset of one engine instance. The editor owns the properties' notifications. The
// name and path are main-thread properties; the modified mark may change on any thread.
class PresetContext {
public:
    PresetContext() = default;
    PresetContext(const PresetContext&) = delete;
    PresetContext& operator=(const PresetContext&) = delete;

    Property<std::string> name;
    Property<std::string> path;  // relative to the preset root
    PresetModifiedMark modified; // set by every parameter change, cleared by a load or save
};
