#pragma once

namespace plughost {

// The sample rates a render runs at, from --rate or an input file.
constexpr int cMinRate = 8000;
constexpr int cMaxRate = 384000;
// The longest render, input and tail together.
constexpr double cMaxRenderSeconds = 3600.0;

} // namespace plughost
