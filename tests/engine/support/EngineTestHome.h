#pragma once

#include <string>

// Every engine test runs with HOME and the XDG folders in a temporary folder, and with a bundle
// of its own registered as the module: its Resources hold neutral filter characteristics under
// the six names the engine loads.
namespace engine_test {

const std::string& temporaryRoot();
std::string bundleResourcesPath();
// Writes the six characteristic files (again).
void writeCharacteristicFiles();

} // namespace engine_test
