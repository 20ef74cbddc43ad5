// The smoother group's loop again, for processors with AVX2: the band states of all four lanes
// in one register of doubles (no FMA, nothing contracted).
#define DUSKVALE_KERNEL_SET kernels_avx2
#include "dsp/SignalSmootherLanesSet.cpp"
