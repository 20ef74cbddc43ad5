#pragma once

// The hot kernels are built twice: for the SSE2 baseline and for AVX2 (no FMA, so the results
// are the same bits). The set is chosen once at start from the processor's features; the
// environment variable DUSKVALE_KERNELS=sse2 forces the baseline.
enum class KernelSet { Sse2, Avx2 };

// The set that a value of DUSKVALE_KERNELS (null when unset) gives on a processor that has AVX2
// or not: "sse2" forces the baseline; anything else takes the best the processor runs.
KernelSet chooseKernelSet(const char* setting, bool processorHasAvx2);
bool processorHasAvx2();
const char* kernelSetName(KernelSet set);

// The set the kernels run; a read the audio thread can afford on every call.
KernelSet activeKernelSet();
// For tests and benchmarks that compare the sets: switches every kernel to set (which the
// processor must run). Not while audio runs.
void useKernelSet(KernelSet set);
