// A hostile host session on the built bundle, through its one entry point: random block sizes,
// sample-rate changes, the bypass toggled every block, every control automated with random
// values and its limits, MIDI floods, saved chunks restored between blocks. The output stays
// finite and bounded, and two instances driven by the same seed stay bit-identical.

#include "host/support/ProductEngine.h"
#include "hostsdk/PlugInTypes.h"
#include "hostsdk/host/HostBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

using namespace host_test;

namespace {

constexpr int32_t cMaxFrames = 2048;
// Far above anything the engine reaches from a full-scale input: the delay ring saturates
// towards +30 dBFS and the output stages add at most a few tens of dB.
constexpr float cOutputBound = 1.0e4f;

// One process and its buffers; `samples` collects every output sample for the comparison.
struct Player {
    hostsdk::HostProcess* process = nullptr;
    std::vector<float> in[2], out[2];
    std::vector<uint32_t> savedChunkIDs;
    std::vector<std::vector<unsigned char>> savedChunks;
    std::vector<float> samples;

    void saveChunks() {
        savedChunkIDs.clear();
        savedChunks.clear();
        for (int32_t i = 0; i < process->GetNumChunks(); ++i) {
            uint32_t id = process->GetChunkID(i);
            int32_t size = 0;
            ASSERT_EQ(process->GetChunkSize(id, &size), noErr);
            std::vector<unsigned char> bytes(static_cast<size_t>(size));
            int32_t written = 0;
            ASSERT_EQ(process->GetChunk(id, bytes.data(), size, &written), noErr);
            savedChunkIDs.push_back(id);
            savedChunks.push_back(bytes);
        }
    }
};

// Draws one session step from the generator and applies it to both players alike.
class HostileHost {
public:
    explicit HostileHost(uint32_t seed) : random(seed) {}

    int32_t controlValue(hostsdk::HostProcess* p, int32_t control) {
        hostsdk::ControlInfo info{};
        p->GetControlInfo(control, &info);
        int32_t value = 0;
        switch (random() % 4) {
        case 0: // the lower limit
            if (info.kind == hostsdk::cControlLinear)
                p->ContinuousToControl(control, info.minimum, &value);
            else
                p->DiscreteToControl(control, 0, &value);
            return value;
        case 1: // the upper limit
            if (info.kind == hostsdk::cControlLinear)
                p->ContinuousToControl(control, info.maximum, &value);
            else
                p->DiscreteToControl(control, info.numValues - 1, &value);
            return value;
        case 2: // the extremes of the host's range
            return random() % 2 ? std::numeric_limits<int32_t>::max()
                                : std::numeric_limits<int32_t>::min();
        default:
            return int32_t(random());
        }
    }

    std::vector<SMIDIBufferedPacket> midiFlood(int32_t frames) {
        std::vector<SMIDIBufferedPacket> packets(random() % 200);
        for (SMIDIBufferedPacket& packet : packets) {
            packet = SMIDIBufferedPacket{};
            packet.fTime = uint32_t(random() % uint32_t(frames));
            const uint8_t channel = uint8_t(random() % 16);
            const uint8_t kinds[] = {0x90, 0x80, 0xB0, 0xC0, 0xE0, 0xD0, 0xA0};
            packet.fData[0] = uint8_t(kinds[random() % 7] | channel);
            packet.fData[1] = uint8_t(random() % 128);
            packet.fData[2] = uint8_t(random() % 128);
            packet.fLength =
                (packet.fData[0] & 0xF0) == 0xC0 || (packet.fData[0] & 0xF0) == 0xD0 ? 2 : 3;
        }
        std::stable_sort(packets.begin(), packets.end(),
                         [](const SMIDIBufferedPacket& a, const SMIDIBufferedPacket& b) {
                             return a.fTime < b.fTime;
                         });
        return packets;
    }

    void step(int block, Player& a, Player& b) {
        const int32_t frames = int32_t(1 + random() % cMaxFrames);
        if (random() % 16 == 0) {
            const int32_t rates[] = {22050, 44100, 48000, 88200, 96000, 192000};
            const int32_t rate = rates[random() % 6];
            for (Player* p : {&a, &b})
                ASSERT_EQ(p->process->SetSampleRate(rate), noErr);
        }
        // The bypass every block; automation of a run of controls.
        const int32_t numControls = a.process->GetNumControls();
        const int32_t bypass = a.process->GetMasterBypassControl();
        const int32_t first = int32_t(2 + random() % uint32_t(numControls - 1));
        const int32_t count = int32_t(random() % 24);
        std::vector<std::pair<int32_t, int32_t>> edits{{bypass, block % 2}};
        for (int32_t k = 0; k < count; ++k) {
            int32_t control = 2 + (first - 2 + k) % (numControls - 1);
            edits.push_back({control, controlValue(a.process, control)});
        }
        for (Player* p : {&a, &b})
            for (auto [control, value] : edits)
                ASSERT_EQ(p->process->SetControlValue(control, value), noErr);

        const uint32_t chunkAction = random() % 32;
        if (chunkAction == 0) {
            for (Player* p : {&a, &b})
                p->saveChunks();
        } else if (chunkAction == 1 && !a.savedChunks.empty()) {
            for (Player* p : {&a, &b})
                for (size_t i = 0; i < p->savedChunks.size(); ++i)
                    ASSERT_EQ(p->process->SetChunk(p->savedChunkIDs[i], p->savedChunks[i].data(),
                                                   int32_t(p->savedChunks[i].size())),
                              noErr);
        }

        std::vector<SMIDIBufferedPacket> packets = midiFlood(frames);
        const float level = float(random() % 4) * 0.5f; // silence up to +6 dBFS
        for (int32_t i = 0; i < frames; ++i) {
            float v = level * (float(random() % 2001) / 1000.0f - 1.0f);
            for (Player* p : {&a, &b}) {
                p->in[0][size_t(i)] = v;
                p->in[1][size_t(i)] = -v;
            }
        }
        for (Player* p : {&a, &b}) {
            const float* in[2] = {p->in[0].data(), p->in[1].data()};
            float* out[2] = {p->out[0].data(), p->out[1].data()};
            ASSERT_EQ(p->process->Render(in, out, frames, packets.data(), int32_t(packets.size()),
                                         nullptr),
                      noErr);
            for (int c = 0; c < 2; ++c)
                p->samples.insert(p->samples.end(), p->out[c].begin(), p->out[c].begin() + frames);
        }
    }

private:
    std::mt19937 random;
};

} // namespace

TEST(HostileSession, StaysFiniteBoundedAndRepeatable) {
    hostsdk::HostBundle bundle;
    ASSERT_TRUE(bundle.open(bundlePath())) << bundle.getError();
    hostsdk::PlugInModule* module = bundle.getModule();

    // The LFOs seed their random waves from the clock's second when an instance is made; both
    // instances are made within one second, so that they start alike.
    Player a, b;
    for (;;) {
        const std::time_t before = std::time(nullptr);
        a.process = module->CreateProcess(fourCharCode("QDsk"), 0);
        b.process = module->CreateProcess(fourCharCode("QDsk"), 0);
        ASSERT_NE(a.process, nullptr) << module->GetLastError();
        ASSERT_NE(b.process, nullptr) << module->GetLastError();
        if (std::time(nullptr) == before)
            break;
        a.process->Release();
        b.process->Release();
    }
    for (Player* p : {&a, &b})
        for (int c = 0; c < 2; ++c) {
            p->in[c].assign(cMaxFrames, 0.0f);
            p->out[c].assign(cMaxFrames, 0.0f);
        }

    HostileHost host(20);
    for (int block = 0; block < 300; ++block) {
        ASSERT_NO_FATAL_FAILURE(host.step(block, a, b)) << "block " << block;
        ASSERT_EQ(a.samples.size(), b.samples.size());
        for (size_t i = 0; i < a.samples.size(); ++i) {
            ASSERT_TRUE(std::isfinite(a.samples[i])) << "block " << block;
            ASSERT_LT(std::fabs(a.samples[i]), cOutputBound) << "block " << block;
            ASSERT_EQ(std::memcmp(&a.samples[i], &b.samples[i], sizeof(float)), 0)
                << "block " << block << ", sample " << i;
        }
        a.samples.clear();
        b.samples.clear();
    }
    a.process->Release();
    b.process->Release();
}
