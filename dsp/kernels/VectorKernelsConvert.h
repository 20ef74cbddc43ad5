#pragma once

#include <xmmintrin.h>

// Float-to-int conversions of the scalar kernels, made with the same SSE instructions as the vector
// kernels so that both agree: a value outside the int range, or NaN, gives INT_MIN instead of
// undefined behaviour.
namespace vectorkernels {

inline int truncateToInt(float x) {
    return _mm_cvtt_ss2si(_mm_set_ss(x));
}

} // namespace vectorkernels
