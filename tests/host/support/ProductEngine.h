#pragma once

#include <string>

class GenericPlugin;

namespace host_test {

// The built bundle of the product (its path comes from the build).
std::string bundlePath();

// Makes the process read its resources from the built bundle, as the bundle's own library
// does, so that the product's engine can be made inside the test program.
void useBuiltBundleResources();

} // namespace host_test
