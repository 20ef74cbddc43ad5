#pragma once

#include "foundation/Property.h"

#include <string>

// The current preset of one engine instance. The editor owns the properties' notifications.
class PresetContext {
public:
    PresetContext() = default;
    PresetContext(const PresetContext&) = delete;
    PresetContext& operator=(const PresetContext&) = delete;

    Property<std::string> name;
    Property<std::string> path; // relative to the preset root
    Property<bool> modified;    // set by every parameter change, cleared by a load or save
};
