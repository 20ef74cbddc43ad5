// The audio thread's promise in steady state: a render call (sync, MIDI from the host, process)
// neither allocates nor takes a lock, in each benchmark setting a to d, in host blocks of any
// size, with parameter changes from the host arriving between the calls.
//
// Allocations are counted by the shared counter (malloc and every operator new of this thread).
// Locks are counted by this program's own pthread_mutex_lock, which every caller in the process
// (std::mutex and the system layer's critical section among them) reaches first and which passes
// on to the C library's.
#include "engine/support/DuskvaleRig.h"
#include "foundation/System.h"
#include "support/AllocationCounter.h"
#include "support/EngineBenchSettings.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

thread_local bool countingLocks = false;
thread_local long lockCount = 0;

using LockFunction = int (*)(pthread_mutex_t*);
// Constant-initialized: locks taken by other static initializers find it too. The C library's
// lookup takes its own locks internally, never through this function.
std::atomic<LockFunction> libraryLock{nullptr};

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    LockFunction lock = libraryLock.load(std::memory_order_acquire);
    if (!lock) {
        lock = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        libraryLock.store(lock, std::memory_order_release);
    }
    if (countingLocks)
        ++lockCount;
    return lock(mutex);
}

namespace {

struct Counts {
    long allocations = 0;
    long locks = 0;
};

// Counts what the calling thread does in body.
template <class Body> Counts count(Body body) {
    lockCount = 0;
    countingLocks = true;
    allocation_counter::start();
    body();
    Counts c;
    c.allocations = allocation_counter::stop();
    countingLocks = false;
    c.locks = lockCount;
    return c;
}

struct HookCase {
    char setting;
    int blockSize;
    float sampleRate;
};

std::string caseName(const ::testing::TestParamInfo<HookCase>& info) {
    return std::string(1, info.param.setting) + "_" + std::to_string(info.param.blockSize) + "_" +
           std::to_string(int(info.param.sampleRate));
}

} // namespace

// The hooks themselves: the system layer's critical section (the lock of the queues' node pools)
// and an allocation on this thread are seen.
TEST(RealtimeHooks, SeeALockAndAnAllocation) {
    std::unique_ptr<CriticalSection> section(createCriticalSection());
    Counts locked = count([&] {
        section->enter();
        section->leave();
    });
    EXPECT_EQ(locked.locks, 1);
    Counts allocated = count([] {
        int* p = new int(1);
        asm volatile("" : : "r"(p) : "memory"); // kept: the pair must not be optimised away
        delete p;
    });
    EXPECT_GE(allocated.allocations, 1);
}

class RealtimeAudioThread : public ::testing::TestWithParam<HookCase> {};

TEST_P(RealtimeAudioThread, SteadyStateNeitherAllocatesNorLocks) {
    const HookCase c = GetParam();
    engine_test::DuskvaleRig rig(c.sampleRate);
    DuskvalePlugin& plugin = *rig;
    engine_bench::applySetting(plugin, c.setting);

    const size_t frames = size_t(c.sampleRate);
    std::vector<float> left = engine_bench::noise(frames, 1);
    std::vector<float> right = engine_bench::noise(frames, 2);
    std::vector<float> outL(size_t(c.blockSize)), outR(size_t(c.blockSize));
    uint32_t midiStep = 0;
    size_t position = 0;
    float beat = 0.0f;
    auto renderCall = [&] {
        if (position + size_t(c.blockSize) > frames)
            position = 0;
        float* in[2] = {left.data() + position, right.data() + position};
        float* out[2] = {outL.data(), outR.data()};
        plugin.sync(120.0f, beat);
        if (c.setting == 'd')
            engine_bench::queueMidiStream(plugin, c.blockSize, 64, midiStep);
        plugin.process(in, 2, out, 2, c.blockSize);
        position += size_t(c.blockSize);
        beat += float(c.blockSize) / c.sampleRate * 2.0f;
    };

    // Warm-up: the settings land, ramps run out, first-use work is done.
    for (int i = 0; i < int(c.sampleRate) / c.blockSize + 1; ++i)
        renderCall();

    Counts total;
    for (int i = 0; i < 200; ++i) {
        // Host automation between the calls, applied inside the next one.
        engine_bench::set(plugin.filter1.freq, 0.3f + 0.002f * float(i % 100));
        engine_bench::set(plugin.delayLeft.delayTime, 0.2f + 0.001f * float(i % 50));
        Counts call = count(renderCall);
        total.allocations += call.allocations;
        total.locks += call.locks;
    }
    EXPECT_EQ(total.allocations, 0);
    EXPECT_EQ(total.locks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RealtimeAudioThread,
    ::testing::Values(HookCase{'a', 256, 44100.0f}, HookCase{'a', 1000, 96000.0f},
                      HookCase{'b', 256, 44100.0f}, HookCase{'b', 64, 96000.0f},
                      HookCase{'c', 256, 44100.0f}, HookCase{'c', 1000, 44100.0f},
                      HookCase{'d', 256, 44100.0f}, HookCase{'d', 64, 96000.0f}),
    caseName);
