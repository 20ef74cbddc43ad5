#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The world every fuzz target runs in: HOME and the XDG folders in a temporary folder (under
// TMPDIR, removed at exit), and a bundle of its own registered as the module, whose Resources
// hold the six filter characteristics the engine loads, written by the characteristic writer.
namespace fuzz {

// Made once, on the first call.
const std::string& homeRoot();
std::string bundlePath();

// Writes the bytes to a file in the scratch folder and returns its path.
std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size);

// A finding the sanitizers cannot see: print the reason and abort, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

} // namespace fuzz
