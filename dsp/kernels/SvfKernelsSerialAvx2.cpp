// The serial pass again, for processors with AVX2: the same operations in VEX encoding (the
// build adds no FMA and contracts nothing, so every result keeps its bits).
#define DUSKVALE_KERNEL_SET kernels_avx2
#include "dsp/kernels/SvfKernelsSerialSet.cpp"
