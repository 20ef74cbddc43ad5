/*
 * Lends the host's MIDI packets and transport to a process for one block at a time. BeginBlock
 * stores the host's pointers in the world without copying what they point at; nodes and the
 * transport queries read them there until EndBlock clears them, so a pointer obtained during a
 * block must not be kept past it. Nodes enter and leave the world's list in their constructor and
 * destructor, so the world must outlive them.
 */
#include "hostsdk/plugin/EffectMIDI.h"

#include <algorithm>

void CEffectMIDIWorld::AddNode(CEffectMIDINode* node) {
    nodes.push_back(node);
}

void CEffectMIDIWorld::RemoveNode(CEffectMIDINode* node) {
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}

void CEffectMIDIWorld::BeginBlock(const SMIDIBufferedPacket* blockPackets, long count,
                                  const hostsdk::TransportState* blockTransport) {
    // Pointer and count are dropped together: a null pointer with a count of 5 is stored as null
    // and 0.
    packets = count > 0 ? blockPackets : nullptr;
    packetCount = packets ? count : 0;
    transport = blockTransport;
}

void CEffectMIDIWorld::EndBlock() {
    BeginBlock(nullptr, 0, nullptr);
}

CEffectMIDINode::CEffectMIDINode(CEffectMIDIWorld* world, EMIDINodeType, const char* name, void*)
    : world(world), name(name ? name : "") {
    if (world)
        world->AddNode(this);
}

CEffectMIDINode::~CEffectMIDINode() {
    if (world)
        world->RemoveNode(this);
}

ComponentResult CEffectMIDINode::Initialize(unsigned long, unsigned char) {
    // Refusing a null world keeps IsReceiving false, which lets the buffered node use GetWorld()
    // without a check.
    if (!world)
        return cPlugInErrMidiUnavailable;
    initialized = true;
    return noErr;
}

const SMIDIBufferedPacket* CEffectMIDIBufferedNode::GetBufferPtr() const {
    return IsReceiving() ? GetWorld()->GetBlockPackets() : nullptr;
}

long CEffectMIDIBufferedNode::GetBufferSize() const {
    return IsReceiving() ? GetWorld()->GetBlockPacketCount() : 0;
}

ComponentResult CEffectMIDITransport::GetCurrentRTASSampleLocation(long long* location) const {
    const hostsdk::TransportState* state = world ? world->GetTransport() : nullptr;
    if (!state || !location)
        return cPlugInErrNoTransport;
    *location = state->sampleLocation;
    return noErr;
}

ComponentResult CEffectMIDITransport::GetCurrentTempo(double* tempo) const {
    const hostsdk::TransportState* state = world ? world->GetTransport() : nullptr;
    if (!state || !tempo)
        return cPlugInErrNoTransport;
    *tempo = state->tempo;
    return noErr;
}

ComponentResult CEffectMIDITransport::GetCurrentMeter(long* numerator, long* denominator) const {
    const hostsdk::TransportState* state = world ? world->GetTransport() : nullptr;
    if (!state || !numerator || !denominator)
        return cPlugInErrNoTransport;
    *numerator = state->meterNumerator;
    *denominator = state->meterDenominator;
    return noErr;
}

ComponentResult CEffectMIDITransport::GetBarBeatPosition(long* bars, long* beats, long long* ticks,
                                                         long long location) const {
    const hostsdk::TransportState* state = world ? world->GetTransport() : nullptr;
    // With sampleLocation 48000, asking for 48001 fails and leaves the outputs untouched.
    if (!state || !bars || !beats || !ticks || location != state->sampleLocation)
        return cPlugInErrNoTransport;
    *bars = state->bars;
    *beats = state->beats;
    *ticks = state->ticks;
    return noErr;
}
