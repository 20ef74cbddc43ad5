// The bundle's one exported symbol: the host enters here and receives the plug-in's module.

#include "hostsdk/HostInterface.h"
#include "hostsdk/plugin/CoreFoundation.h"
#include "hostsdk/plugin/EffectGroup.h"
#include "hostsdk/plugin/HostCalls.h"

#include <cstdio>
#include <string>

extern "C" __attribute__((visibility("default"))) int32_t
PlugInEntry(int32_t interfaceVersion, hostsdk::PlugInModule** module, char* errorText,
            int32_t errorSize, const char* bundlePath) {
    hostsdk::ErrorText error;
    ComponentResult result = hostsdk::guard(error, [&] {
        // Only a null place is refused before the module pointer is cleared, so each later failure
        // leaves the host with null.
        if (!module) {
            error.set("No place for the module");
            return cPlugInErrBadArgument;
        }
        *module = nullptr;
        if (interfaceVersion != hostsdk::cHostInterfaceVersion) {
            error.set(("The host speaks interface version " + std::to_string(interfaceVersion) +
                       ", the plug-in version " + std::to_string(hostsdk::cHostInterfaceVersion))
                          .c_str());
            return cPlugInErrBadArgument;
        }
        // Comes before the group is made and initialised, so that plug-in code run by either step
        // finds the path already set.
        setHostBundlePath(bundlePath);
        CEffectGroup* group = CProcessGroup::CreateProcessGroup();
        if (!group) {
            error.set("The plug-in made no group");
            return cPlugInErrFailed;
        }
        *module = hostsdk::openModule(group);
        return noErr;
    });
    // The host's buffer gets an empty text on success. A longer text is cut to fit and still
    // terminated, since snprintf counts the closing zero within errorSize.
    if (errorText && errorSize > 0)
        std::snprintf(errorText, size_t(errorSize), "%s", result == noErr ? "" : error.get());
    return result;
}
