// The unit pair again, for processors with AVX2: the two units' lanes in one 8-lane register
// (the build adds no FMA and contracts nothing, so every result keeps its bits).
#define DUSKVALE_KERNEL_SET kernels_avx2
#include "dsp/kernels/SvfKernelsPairSet.cpp"
