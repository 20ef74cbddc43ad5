#pragma once

// The loop of a group of up to four SignalSmoothers, built for the SSE2 baseline and again for
// AVX2 (see dsp/kernels/KernelSet.h); smoothLevelLanes runs the active set. Each lane computes
// what SignalSmoother's scalar step computes, so both sets give the same bits.

// The smoothers of a group, one per lane; lanes from count on are computed but not stored.
struct SmootherLanes {
    const float* x[4];
    float* y[4];
    float low[4];
    float band[4];
    float coefficient[4];
    bool rectified[4];
};

// Runs n samples of lanes 0 .. count - 1 (count 1 .. 4) and keeps the states in lanes.
void smoothLevelLanes(SmootherLanes& lanes, int count, int n);

namespace kernels_sse2 {
void smoothLevelLanes(SmootherLanes& lanes, int count, int n);
}
namespace kernels_avx2 {
void smoothLevelLanes(SmootherLanes& lanes, int count, int n);
}
