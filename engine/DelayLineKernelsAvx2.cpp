// The delay line's loops again, for processors with AVX2 (no FMA, nothing contracted).
#define DUSKVALE_KERNEL_SET kernels_avx2
#include "engine/DelayLineKernelsSet.cpp"
