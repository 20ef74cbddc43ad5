#include "dsp/graph/WaveProfiler.h"

#include <atomic>

namespace wave {

namespace {
// Registered from any thread, read on the audio thread.
std::atomic<Profiler*> waveProfiler{nullptr};
} // namespace

void registerWaveProfiler(Profiler* profiler) {
    waveProfiler.store(profiler, std::memory_order_release);
}

Profiler* getWaveProfiler() {
    return waveProfiler.load(std::memory_order_acquire);
}

} // namespace wave
