#pragma once

#include <string>

// Every resources test runs with HOME and the XDG folders in a temporary folder and with a copy
// of the built bundle resources registered as the module, as a first run of the product finds
// them: the first plug-in instance installs the factory content into the temporary folders.
namespace resources_test {

const std::string& temporaryRoot();
std::string bundleResourcesPath();

} // namespace resources_test
