#pragma once

#include <string>

// Writes a neutral filter characteristic (no shaping, input gain 1) under each name the product
// loads into the folder, which is all an engine needs of them to start. Throws when a file
// cannot be written.
void writeNeutralCharacteristics(const std::string& folder);
