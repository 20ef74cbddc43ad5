#pragma once

// MIDI and transport of a process: the process's MIDI world, the input nodes through which the
// host hands it each block's MIDI events, and the transport queries.

#include "hostsdk/HostInterface.h"
#include "hostsdk/MidiPacket.h"
#include "hostsdk/PlugInTypes.h"

#include <atomic>
#include <string>
#include <vector>

class CEffectMIDINode;

enum EMIDINodeType : int32_t {
    eMIDINodeType_Input = 0,
};

// Owned by its process. The host's events and transport of the block being rendered are set
// on the audio thread for the length of one render call.
class CEffectMIDIWorld {
public:
    CEffectMIDIWorld() = default;
    CEffectMIDIWorld(const CEffectMIDIWorld&) = delete;
    CEffectMIDIWorld& operator=(const CEffectMIDIWorld&) = delete;

    void AddNode(CEffectMIDINode* node);
    void RemoveNode(CEffectMIDINode* node);
    const std::vector<CEffectMIDINode*>& GetNodes() const { return nodes; }

    void BeginBlock(const SMIDIBufferedPacket* packets, long count,
                    const hostsdk::TransportState* transport);
    void EndBlock();
    const SMIDIBufferedPacket* GetBlockPackets() const { return packets; }
    long GetBlockPacketCount() const { return packetCount; }
    const hostsdk::TransportState* GetTransport() const { return transport; }

private:
    std::vector<CEffectMIDINode*> nodes;
    const SMIDIBufferedPacket* packets = nullptr;
    long packetCount = 0;
    const hostsdk::TransportState* transport = nullptr;
};

// A MIDI input the host can connect to; it registers itself with its world.
class CEffectMIDINode {
public:
    CEffectMIDINode(CEffectMIDIWorld* world, EMIDINodeType type, const char* name, void* data);
    CEffectMIDINode(const CEffectMIDINode&) = delete;
    CEffectMIDINode& operator=(const CEffectMIDINode&) = delete;
    virtual ~CEffectMIDINode();

    // Opens the node for the given channels; until then it receives nothing.
    ComponentResult Initialize(unsigned long channels, unsigned char flags);

    const std::string& GetName() const { return name; }
    bool IsInitialized() const { return initialized; }
    bool IsConnected() const { return connected; }
    void SetConnected(bool on) { connected = on; }

protected:
    CEffectMIDIWorld* GetWorld() const { return world; }
    // Whether the host's events reach this node.
    bool IsReceiving() const { return initialized && connected; }

private:
    CEffectMIDIWorld* world;
    std::string name;
    // The host connects and the audio thread reads.
    std::atomic<bool> initialized{false};
    std::atomic<bool> connected{true};
};

// A node whose events the host collects for each block.
class CEffectMIDIBufferedNode : public CEffectMIDINode {
public:
    using CEffectMIDINode::CEffectMIDINode;
    // The block's first packet (null when none) and the number of packets.
    const SMIDIBufferedPacket* GetBufferPtr() const;
    long GetBufferSize() const;
};

class CEffectMIDIRTASBufferedNode : public CEffectMIDIBufferedNode {
public:
    using CEffectMIDIBufferedNode::CEffectMIDIBufferedNode;
};

// The host's transport as it stands at the first sample of the block being rendered. Every
// query gives cPlugInErrNoTransport, and no value, when the host gave none.
class CEffectMIDITransport {
public:
    explicit CEffectMIDITransport(CEffectMIDIWorld* world) : world(world) {}

    ComponentResult GetCurrentRTASSampleLocation(long long* location) const;
    ComponentResult GetCurrentTempo(double* tempo) const;
    ComponentResult GetCurrentMeter(long* numerator, long* denominator) const;
    // The position at a sample location; only the block's own location is known.
    ComponentResult GetBarBeatPosition(long* bars, long* beats, long long* ticks,
                                       long long location) const;

private:
    CEffectMIDIWorld* world;
};
