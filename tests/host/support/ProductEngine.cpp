/*
 * Hands tests the built bundle's path and registers that bundle as the module instance.
 */
#include "host/support/ProductEngine.h"

#include "foundation/System.h"

#ifndef DUSKVALE_BUNDLE
#error "DUSKVALE_BUNDLE names the built bundle"
#endif

namespace host_test {

std::string bundlePath() {
    return DUSKVALE_BUNDLE;
}

void useBuiltBundleResources() {
    // Static, so the registered pointer outlives this call.
    static const std::string path = DUSKVALE_BUNDLE;
    registerModuleInstance(const_cast<char*>(path.c_str()));
}

} // namespace host_test
