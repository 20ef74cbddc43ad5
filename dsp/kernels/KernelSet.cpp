#include "dsp/kernels/KernelSet.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

KernelSet startSet() {
    return chooseKernelSet(std::getenv("DUSKVALE_KERNELS"), processorHasAvx2());
}

// The baseline until static initialization has run, so a kernel called before then still runs.
constinit std::atomic<KernelSet> active{KernelSet::Sse2};
const bool chosen = (active.store(startSet(), std::memory_order_relaxed), true);

} // namespace

KernelSet chooseKernelSet(const char* setting, bool hasAvx2) {
    if (setting && std::strcmp(setting, "sse2") == 0)
        return KernelSet::Sse2;
    return hasAvx2 ? KernelSet::Avx2 : KernelSet::Sse2;
}

bool processorHasAvx2() {
    // Checks the operating system's support for the wide registers too.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const char* kernelSetName(KernelSet set) {
    return set == KernelSet::Avx2 ? "avx2" : "sse2";
}

KernelSet activeKernelSet() {
    return active.load(std::memory_order_relaxed);
}

void useKernelSet(KernelSet set) {
    (void)chosen;
    active.store(set, std::memory_order_relaxed);
}
