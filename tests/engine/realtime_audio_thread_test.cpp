// The audio thread's promise in steady state: a render call (sync, MIDI from the host, process)
// neither allocates, nor takes a lock, nor touches the file system, in each benchmark setting a
// to d, in host blocks of any size, with parameter changes from the host arriving between the
// calls, and with program changes, bank selects and learned controllers in the MIDI.
//
// Allocations are counted by the shared counter (malloc and every operator new of this thread).
// Locks are counted by this program's own pthread_mutex_lock, which every caller in the process
// (std::mutex and the system layer's critical section among them) reaches first and which passes
// on to the C library's. File system calls are counted the same way, by this program's own open,
// stat, read and their relatives (the C library's calls among its own functions do not come
// through here, so fopen and fread are counted themselves).
#include "engine/support/DuskvaleRig.h"
#include "foundation/System.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "support/AllocationCounter.h"
#include "support/EngineBenchSettings.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

thread_local long fileCallCount = 0;

// The C library's function of that name, looked up once.
template <class Function> Function next(std::atomic<void*>& slot, const char* name) {
    void* function = slot.load(std::memory_order_acquire);
    if (!function) {
        function = dlsym(RTLD_NEXT, name);
        slot.store(function, std::memory_order_release);
    }
    if (countingLocks)
        ++fileCallCount;
    return reinterpret_cast<Function>(function);
}

} // namespace

// The exception specifications are those of the C library's declarations.
#define DUSKVALE_PASS_ON(NAME, TYPE, ...)                                                          \
    static std::atomic<void*> slot{nullptr};                                                       \
    return next<TYPE>(slot, NAME)(__VA_ARGS__)

extern "C" {
int open(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    unsigned mode = va_arg(list, unsigned);
    va_end(list);
    DUSKVALE_PASS_ON("open", int (*)(const char*, int, ...), path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    unsigned mode = va_arg(list, unsigned);
    va_end(list);
    DUSKVALE_PASS_ON("open64", int (*)(const char*, int, ...), path, flags, mode);
}
int openat(int folder, const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    unsigned mode = va_arg(list, unsigned);
    va_end(list);
    DUSKVALE_PASS_ON("openat", int (*)(int, const char*, int, ...), folder, path, flags, mode);
}
FILE* fopen(const char* path, const char* mode) {
    DUSKVALE_PASS_ON("fopen", FILE * (*)(const char*, const char*), path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    DUSKVALE_PASS_ON("fopen64", FILE * (*)(const char*, const char*), path, mode);
}
size_t fread(void* data, size_t size, size_t count, FILE* file) {
    DUSKVALE_PASS_ON("fread", size_t(*)(void*, size_t, size_t, FILE*), data, size, count, file);
}
ssize_t read(int descriptor, void* data, size_t size) {
    DUSKVALE_PASS_ON("read", ssize_t(*)(int, void*, size_t), descriptor, data, size);
}
int stat(const char* path, struct stat* result) noexcept {
    DUSKVALE_PASS_ON("stat", int (*)(const char*, struct stat*), path, result);
}
int stat64(const char* path, struct stat64* result) noexcept {
    DUSKVALE_PASS_ON("stat64", int (*)(const char*, struct stat64*), path, result);
}
int lstat(const char* path, struct stat* result) noexcept {
    DUSKVALE_PASS_ON("lstat", int (*)(const char*, struct stat*), path, result);
}
int lstat64(const char* path, struct stat64* result) noexcept {
    DUSKVALE_PASS_ON("lstat64", int (*)(const char*, struct stat64*), path, result);
}
int statx(int folder, const char* path, int flags, unsigned mask, struct statx* result) noexcept {
    DUSKVALE_PASS_ON("statx", int (*)(int, const char*, int, unsigned, struct statx*), folder, path,
                     flags, mask, result);
}
int access(const char* path, int mode) noexcept {
    DUSKVALE_PASS_ON("access", int (*)(const char*, int), path, mode);
}
DIR* opendir(const char* path) {
    DUSKVALE_PASS_ON("opendir", DIR * (*)(const char*), path);
}
}
#undef DUSKVALE_PASS_ON

namespace {

struct Counts {
    long allocations = 0;
    long locks = 0;
    long fileCalls = 0;
};

// Counts what the calling thread does in body.
template <class Body> Counts count(Body body) {
    lockCount = 0;
    fileCallCount = 0;
    countingLocks = true;
    allocation_counter::start();
    body();
    Counts c;
    c.allocations = allocation_counter::stop();
    countingLocks = false;
    c.locks = lockCount;
    c.fileCalls = fileCallCount;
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
    std::string file = std::filesystem::temp_directory_path().string() + "/duskvale-hook";
    writeTextFile(file, "x");
    Counts files = count([&] {
        std::error_code error;
        EXPECT_TRUE(std::filesystem::is_regular_file(file, error));
        EXPECT_EQ("x", readTextFile(file));
    });
    std::filesystem::remove(file);
    EXPECT_GE(files.fileCalls, 2);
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
    EXPECT_EQ(total.fileCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RealtimeAudioThread,
    ::testing::Values(HookCase{'a', 256, 44100.0f}, HookCase{'a', 1000, 96000.0f},
                      HookCase{'b', 256, 44100.0f}, HookCase{'b', 64, 96000.0f},
                      HookCase{'c', 256, 44100.0f}, HookCase{'c', 1000, 44100.0f},
                      HookCase{'d', 256, 44100.0f}, HookCase{'d', 64, 96000.0f}),
    caseName);

namespace {

// Counts the events without allocating, as the editor's queue does.
class CountingListener : public GenericPlugin::Listener {
public:
    void postEvent(int code, int) override {
        if (code == cEventPresetChange)
            ++presetChanges;
    }
    long presetChanges = 0;
};

// A current preset with the filter 1 frequency at freq, and an earlier-version file.
void writePresets(DuskvalePlugin& plugin, const std::string& root) {
    std::filesystem::create_directories(root);
    for (float freq : {0.25f, 0.5f, 0.75f}) {
        engine_bench::set(plugin.filter1.freq, freq);
        Preset preset(root + "Current " + std::to_string(int(freq * 100)) + ".qmp");
        ASSERT_TRUE(plugin.getParameters().savePreset(&preset, 2));
    }
    std::vector<uint8_t> bytes{'Q', 'D', 'e', 'l', 1, 0, 0, 0, 150, 0, 0, 0};
    for (int i = 0; i < 150; ++i) {
        uint32_t word = std::bit_cast<uint32_t>(i == 9 ? 0.8f : 0.0f); // the feedback level
        for (int b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(word >> (8 * b)));
    }
    writeFileBytes(root + "Earlier.qmp", bytes);
    GenericPlugin::sPresetManager->initialize(root);
}

} // namespace

// Program changes (of current and earlier-version presets, after bank selects) and learned
// controllers in every block: the preset applies in the block that carries it, and the render
// call still neither allocates, locks nor touches the file system.
TEST(RealtimeAudioThreadMidi, ProgramChangesAndLearnedControllers) {
    // The presets and the learned map land in a home of the test's own, made before the shared
    // objects and removed after them: no later test's program changes find them.
    TemporaryHome home;
    engine_test::DuskvaleRig rig(44100.0f);
    DuskvalePlugin& plugin = *rig;
    const std::string root = GenericPlugin::sPresetManager->getPath();
    ASSERT_EQ(0u, root.rfind(home.root() + "/", 0)) << root;
    writePresets(plugin, root);
    ASSERT_EQ(4, GenericPlugin::sPresetManager->getPresetCount());
    CountingListener listener;
    plugin.setListener(&listener);
    ControllerMapping& map = *GenericPlugin::sControllerMapping;
    map.setConnection(7, plugin.wetLevel.getIndex());
    map.setConnection(10, plugin.dryPan.getIndex());
    plugin.learnMidi(plugin.filter2.freq.getIndex()); // learnt by the first controller 12

    const int blockSize = 256;
    std::vector<float> left = engine_bench::noise(size_t(blockSize), 1);
    std::vector<float> right = engine_bench::noise(size_t(blockSize), 2);
    std::vector<float> outL(left.size()), outR(left.size());
    int step = 0;
    auto renderCall = [&] {
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outL.data(), outR.data()};
        uint8_t value = uint8_t((step * 9) & 0x7F);
        const MidiMessage messages[] = {
            {0xB0, 12, value, 10}, {0xB0, 7, value, 20},       {0xB0, 10, value, 30},
            {0xB0, 0, 0, 40},      {0xB0, 32, 0, 41},          {0xC0, uint8_t(step % 4), 0, 50},
            {0xB1, 7, value, 200}, {0xB0, 0, uint8_t(1), 210}, {0xC0, 0, 0, 211}, // no preset
            {0xB0, 0, 0, 212},
        };
        plugin.sync(120.0f, 0.0f);
        for (const MidiMessage& m : messages)
            plugin.receiveMidiMessage(m);
        plugin.process(in, 2, out, 2, blockSize);
        ++step;
    };
    for (int i = 0; i < 8; ++i)
        renderCall();

    Counts total;
    for (int i = 0; i < 200; ++i) {
        Counts call = count(renderCall);
        total.allocations += call.allocations;
        total.locks += call.locks;
        total.fileCalls += call.fileCalls;
    }
    EXPECT_EQ(total.allocations, 0);
    EXPECT_EQ(total.locks, 0);
    EXPECT_EQ(total.fileCalls, 0);
    EXPECT_GE(listener.presetChanges, 200);
    EXPECT_EQ(plugin.filter2.freq.getIndex(), map.getParameterIndex(12));

    // The last block's program (step 207: program 3, the earlier-version file) is in place.
    EXPECT_NEAR(0.8f, plugin.delayRight.feedback.getValue(), 1e-6f);
    // A current preset in the block that carries it, before the next block.
    renderCall(); // program 0: "Current 25"
    EXPECT_EQ(0.25f, plugin.filter1.freq.getValue());
    plugin.setListener(nullptr);
}

// A block with more messages than the MIDI queue's pool holds (its size less two: the free-list
// head and the queue's dummy): the pool does not grow on the audio thread; what does not fit is
// dropped and counted.
TEST(RealtimeAudioThreadMidi, AnOverfullBlockDropsWithoutGrowingThePool) {
    engine_test::DuskvaleRig rig(44100.0f);
    DuskvalePlugin& plugin = *rig;
    std::vector<float> in(1024), outL(1024), outR(1024);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    const int messages = 1100;
    Counts counts = count([&] {
        for (int i = 0; i < messages; ++i)
            plugin.receiveMidiMessage({0xE0, 0, uint8_t(i & 0x7F), i % 1024});
        plugin.process(inputs, 2, outputs, 2, 1024);
    });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.locks, 0);
    EXPECT_EQ(uint32_t(messages - (GenericPlugin::cMidiQueueSize - 2)),
              plugin.getDroppedMidiMessageCount());
    // The pool is whole again for the next block.
    counts = count([&] {
        for (int i = 0; i < 1000; ++i)
            plugin.receiveMidiMessage({0xE0, 0, 64, i});
        plugin.process(inputs, 2, outputs, 2, 1024);
    });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(uint32_t(messages - (GenericPlugin::cMidiQueueSize - 2)),
              plugin.getDroppedMidiMessageCount());
}
