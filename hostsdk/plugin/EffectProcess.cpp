/*
 * Holds a process's controls and carries their values between the plug-in, the host and saved
 * chunks. Values set through the process end in UpdateControlValueInAlgorithm; those from the
 * plug-in are also reported to the host listener, while host edits and restored chunks take
 * HostSetControlValue, which reports nothing. Sizes of library chunks are worked out from the
 * present controls or MIDI nodes, so GetChunkSize has to be asked before a buffer is made for
 * GetChunk. The MIDI process serves one more chunk and passes other IDs on to the base class.
 */
#include "hostsdk/plugin/EffectProcess.h"

#include "hostsdk/plugin/EffectType.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The controls chunk: a count, then an ID and a control value per control.
constexpr long cControlEntrySize = 8;

// Copied as bytes, so the position in the chunk needs no particular alignment.
void writeInt(unsigned char* at, uint32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

uint32_t readInt(const unsigned char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The number of entries of entrySize bytes after a count at the start of the chunk's data,
// or -1 when the chunk's size does not hold them.
long readEntryCount(const SFicPlugInChunk* chunk, long entrySize) {
    // The count itself must lie within fSize before it is read.
    if (chunk->fSize < cChunkHeaderSize + 4)
        return -1;
    // Kept in 64 bits so that the product below cannot overflow. Three 8-byte entries need 56 + 4
    // + 24 = 84 bytes; a larger fSize is accepted and the rest ignored.
    int64_t count = int32_t(readInt(chunk->GetData()));
    if (count < 0 || cChunkHeaderSize + 4 + count * entrySize > chunk->fSize)
        return -1;
    return long(count);
}

} // namespace

CEffectProcess::CEffectProcess() {
    // The size is left open with -1 because the controls are added later.
    AddChunk(cControlsChunkID, "Complete Controls State", -1);
}

CEffectProcess::~CEffectProcess() = default;

void CEffectProcess::AddChunk(OSType id, const char* name, long dataSize) {
    for (const ChunkDeclaration& chunk : chunks)
        if (chunk.id == id)
            return;
    chunks.push_back({id, name ? name : "", dataSize < 0 ? -1 : dataSize});
}

void CEffectProcess::AddControl(CPluginControl* control) {
    std::unique_ptr<CPluginControl> owned(control);
    if (!owned)
        throw std::invalid_argument("A null control cannot be added");
    controls.push_back(std::move(owned));
}

void CEffectProcess::DefineMasterBypassControlIndex(unsigned long control) {
    // Not checked against the controls, so the index may be defined before its control is added.
    // The initial 0 matches no control, as numbers start at 1.
    masterBypass = long(control);
}

CPluginControl* CEffectProcess::GetControl(long control) const {
    if (control < 1 || control > GetNumControls())
        return nullptr;
    return controls[size_t(control - 1)].get();
}

ComponentResult CEffectProcess::SetControlValue(long control, long value) {
    CPluginControl* target = GetControl(control);
    if (!target)
        return cPlugInErrUnknownControl;
    target->SetValue(value);
    // Loaded once into a local, so the null test and the call use the same pointer even if
    // SetHostListener runs in between. The host is told the value read back from the control, not
    // the one passed in.
    if (hostsdk::HostListener* listener = hostListener.load())
        listener->ControlChanged(int32_t(control), int32_t(target->GetValue()));
    UpdateControlValueInAlgorithm(control);
    return noErr;
}

ComponentResult CEffectProcess::HostSetControlValue(long control, long value) {
    CPluginControl* target = GetControl(control);
    if (!target)
        return cPlugInErrUnknownControl;
    target->SetValue(value);
    UpdateControlValueInAlgorithm(control);
    return noErr;
}

ComponentResult CEffectProcess::GetControlValue(long control, long* value) const {
    CPluginControl* target = GetControl(control);
    if (!target || !value)
        return cPlugInErrUnknownControl;
    *value = target->GetValue();
    return noErr;
}

ComponentResult CEffectProcess::TouchControl(long control) {
    CPluginControl* target = GetControl(control);
    if (!target)
        return cPlugInErrUnknownControl;
    target->Touch();
    if (hostsdk::HostListener* listener = hostListener.load())
        listener->ControlTouched(int32_t(control));
    return noErr;
}

ComponentResult CEffectProcess::ReleaseControl(long control) {
    CPluginControl* target = GetControl(control);
    if (!target)
        return cPlugInErrUnknownControl;
    // A refused release stops here, so the host hears nothing of it.
    if (!target->Release())
        return cPlugInErrBadArgument;
    if (hostsdk::HostListener* listener = hostListener.load())
        listener->ControlReleased(int32_t(control));
    return noErr;
}

ComponentResult CEffectProcess::Initialize() {
    // Runs before the loop so that controls the plug-in adds in EffectInit are applied too.
    EffectInit();
    for (long control = 1; control <= GetNumControls(); ++control)
        UpdateControlValueInAlgorithm(control);
    return noErr;
}

long CEffectProcess::GetLibraryChunkDataSize(OSType chunkID) const {
    if (chunkID == cControlsChunkID)
        return 4 + cControlEntrySize * GetNumControls();
    return -1;
}

long CEffectProcess::GetChunkSize(OSType chunkID) const {
    for (const ChunkDeclaration& chunk : chunks) {
        if (chunk.id != chunkID)
            continue;
        // A fixed declared size wins; otherwise the virtual call lets a derived class size its own
        // chunks. Three controls give 4 + 8 * 3 = 28 bytes of data, 84 with the header.
        long dataSize = chunk.dataSize >= 0 ? chunk.dataSize : GetLibraryChunkDataSize(chunkID);
        // The -1 is passed on by itself: with the header added it would become 55 and look like a
        // real size.
        return dataSize < 0 ? -1 : cChunkHeaderSize + dataSize;
    }
    return -1;
}

// The buffer must already hold GetChunkSize(chunkID) bytes. Of the header, just fSize is written;
// the other fields are left as they were.
ComponentResult CEffectProcess::GetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
    if (chunkID != cControlsChunkID)
        return cPlugInErrUnknownChunk;
    unsigned char* data = chunk->GetData();
    writeInt(data, uint32_t(GetNumControls()));
    for (long control = 1; control <= GetNumControls(); ++control) {
        // Entries follow the 4-byte count, so controls 1, 2 and 3 start at data offsets 4, 12 and
        // 20.
        unsigned char* entry = data + 4 + cControlEntrySize * (control - 1);
        writeInt(entry, GetControl(control)->GetID());
        writeInt(entry + 4, uint32_t(int32_t(GetControl(control)->GetValue())));
    }
    chunk->fSize = int32_t(cChunkHeaderSize + GetLibraryChunkDataSize(chunkID));
    return noErr;
}

// Every saved control that still exists gets its value back, except the master bypass: a
// restored project starts with the plug-in running.
ComponentResult CEffectProcess::SetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
    if (chunkID != cControlsChunkID)
        return cPlugInErrUnknownChunk;
    long count = readEntryCount(chunk, cControlEntrySize);
    if (count < 0)
        return cPlugInErrChunkRejected;
    const unsigned char* data = chunk->GetData();
    for (long i = 0; i < count; ++i) {
        const unsigned char* entry = data + 4 + cControlEntrySize * i;
        OSType id = readInt(entry);
        // The cast to int32_t restores the sign before widening: 0xFFFFFFFF comes back as -1, not
        // 4294967295.
        long value = int32_t(readInt(entry + 4));
        // Matched by ID, not by position, so a chunk still loads after controls have been
        // reordered. Saved IDs that are no longer found are passed over, and controls absent from
        // the chunk keep their values.
        for (long control = 1; control <= GetNumControls(); ++control) {
            if (control == masterBypass || GetControl(control)->GetID() != id)
                continue;
            HostSetControlValue(control, value);
            break;
        }
    }
    return noErr;
}

ComponentResult CEffectProcess::SetSampleRate(long rate) {
    if (rate <= 0)
        return cPlugInErrBadArgument;
    sampleRate.store(rate);
    return noErr;
}

ComponentResult CEffectProcess::ChooseControl(Point, long* control) {
    if (control)
        *control = 0;
    return noErr;
}

ComponentResult CEffectProcess::GetProgramList(ProgramListing*) {
    return cPlugInErrUnsupported;
}

ComponentResult CEffectProcess::GetProgram(long, ProgramListEntry*) {
    return cPlugInErrUnsupported;
}

void CEffectProcess::GetViewRect(Rect* rect) {
    if (rect)
        *rect = Rect{0, 0, 0, 0};
}

// MIDILogIn reads these flags, so a login made in EffectInit relies on this having run first.
void CEffectProcess::AttachToEffectType(CEffectType* type, int32_t flags) {
    effectType = type;
    hostFlags = flags;
}

// The MIDI chunk: a count, then per MIDI input its name and whether it is connected.
namespace {
constexpr long cMidiNameSize = 32;
constexpr long cMidiEntrySize = cMidiNameSize + 4;
} // namespace

CEffectProcessMIDI::CEffectProcessMIDI() {
    // The base class constructor has run by now, so the controls chunk stands before this one in
    // the declarations.
    AddChunk(cMidiChunkID, "MIDI Connection Data", -1);
}

ComponentResult CEffectProcessMIDI::MIDILogIn() {
    if (GetHostFlags() & hostsdk::cProcessWithoutMidi)
        return cPlugInErrMidiUnavailable;
    loggedIn = true;
    return noErr;
}

ComponentResult CEffectProcessMIDI::MIDILogOut() {
    if (!loggedIn)
        return cPlugInErrMidiUnavailable;
    loggedIn = false;
    return noErr;
}

long CEffectProcessMIDI::GetLibraryChunkDataSize(OSType chunkID) const {
    // Two nodes take 4 + 36 * 2 = 76 bytes.
    if (chunkID == cMidiChunkID)
        return 4 + cMidiEntrySize * long(world.GetNodes().size());
    return CEffectProcess::GetLibraryChunkDataSize(chunkID);
}

ComponentResult CEffectProcessMIDI::GetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
    if (chunkID != cMidiChunkID)
        return CEffectProcess::GetChunk(chunkID, chunk);
    const std::vector<CEffectMIDINode*>& nodes = world.GetNodes();
    unsigned char* data = chunk->GetData();
    writeInt(data, uint32_t(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        unsigned char* entry = data + 4 + cMidiEntrySize * long(i);
        const std::string& name = nodes[i]->GetName();
        // Cleared first, and at most 31 bytes are copied, so the saved name ends in a zero and has
        // no stray bytes after it.
        std::memset(entry, 0, cMidiNameSize);
        std::memcpy(entry, name.data(), std::min<size_t>(name.size(), cMidiNameSize - 1));
        writeInt(entry + cMidiNameSize, nodes[i]->IsConnected() ? 1 : 0);
    }
    chunk->fSize = int32_t(cChunkHeaderSize + GetLibraryChunkDataSize(chunkID));
    return noErr;
}

ComponentResult CEffectProcessMIDI::SetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
    if (chunkID != cMidiChunkID)
        return CEffectProcess::SetChunk(chunkID, chunk);
    long count = readEntryCount(chunk, cMidiEntrySize);
    if (count < 0)
        return cPlugInErrChunkRejected;
    for (long i = 0; i < count; ++i) {
        const unsigned char* entry = chunk->GetData() + 4 + cMidiEntrySize * i;
        // The extra byte keeps the name terminated even when all 32 bytes in the chunk are
        // non-zero.
        char name[cMidiNameSize + 1] = {};
        std::memcpy(name, entry, cMidiNameSize);
        bool connected = readInt(entry + cMidiNameSize) != 0;
        // Each node of that name takes the state; nodes the chunk doesn't name keep theirs.
        for (CEffectMIDINode* node : world.GetNodes())
            if (node->GetName() == name)
                node->SetConnected(connected);
    }
    return noErr;
}
