#pragma once

#include "hostsdk/HostInterface.h"

#include <cstdint>
#include <memory>
#include <vector>

class DigiPluginGroup;
class DuskvalePlugin;

// The product as the host runs it: the plug-in group, one process of the stereo type, reached
// through the host's interface and, for the readers that take files, through its engine.
namespace fuzz {

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    hostsdk::HostProcess& host() { return *process; }
    DuskvalePlugin& plugin() { return *engine; }

    // One block of a decaying noise burst through the process; aborts when the output is not
    // finite or beyond any level the engine can reach from this input.
    void renderAndCheck(int frames, const SMIDIBufferedPacket* packets = nullptr,
                        int numPackets = 0);

    static constexpr int cMaxFrames = 1024;
    // Every engine parameter is finite and within its limits.
    void checkParameters();

private:
    std::unique_ptr<DigiPluginGroup> group;
    hostsdk::HostProcess* process = nullptr;
    DuskvalePlugin* engine = nullptr;
    std::vector<float> input[2], output[2];
    uint32_t noise = 1;
};

} // namespace fuzz
