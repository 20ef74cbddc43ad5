// The unit pair again, for processors with AVX2: the eight lanes in one register.
#define DUSKVALE_KERNEL_SET kernels_avx2
#include "dsp/kernels/SvfKernelsPairSet.cpp"
