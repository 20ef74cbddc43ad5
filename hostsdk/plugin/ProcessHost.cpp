/*
 * Gives the host a plain interface to one plug-in process: controls, rendering, MIDI inputs,
 * chunks, the editor view and programs. Calls that may run throwing plug-in code mostly go through
 * guard, which turns an exception into a result code and a text. Controls are looked up by number
 * for each call, and a failed lookup becomes an error code or null. Strings handed out are kept in
 * members or borrowed from the controls, so the host need not free them. Release ends the object's
 * life and tells the creator first.
 */
#include "hostsdk/plugin/ProcessHost.h"

#include "hostsdk/plugin/EffectGroup.h"
#include "hostsdk/plugin/EffectProcess.h"
#include "hostsdk/plugin/EffectType.h"
#include "hostsdk/plugin/HostCalls.h"
#include "hostsdk/plugin/PlugInViews.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hostsdk {
namespace {

constexpr int cMaxChannels = 8;

// Owns the process and the library's view of it. The destructor is private, so the object has to
// live on the heap and end through Release.
class ProcessHostImpl final : public ProcessHost {
public:
    // The process must not be null, as it is used at once. The two casts find out what it can do:
    // midi or renderer is null when the process does not derive from that class, and later calls
    // test for this.
    ProcessHostImpl(CEffectProcess* process, ReleaseHandler onRelease)
        : process(process), onRelease(std::move(onRelease)),
          midi(dynamic_cast<CEffectProcessMIDI*>(process)),
          renderer(dynamic_cast<CEffectProcessRTAS*>(process)) {
        // Channel counts are read once here, so Render does not ask the type for each block.
        // Without a type both stay 0.
        if (CEffectType* type = process->GetEffectType()) {
            numInputs = type->GetNumInputChannels();
            numOutputs = type->GetNumOutputChannels();
        }
    }

    // The view goes after the process: the plug-in may still reach its view while it goes.
    void Release() override {
        // The owner hears of the release first, while this object is still whole, so its list does
        // not keep a pointer to a dying process.
        if (onRelease)
            onRelease(this);
        // Both destructors may run plug-in code, hence the guard.
        guard(error, [&] {
            process.reset();
            view.reset();
            return noErr;
        });
        delete this;
    }

    const char* GetLastError() override { return error.get(); }

    uint32_t GetTypeID() override {
        CEffectType* type = process->GetEffectType();
        return type ? type->GetTypeID() : 0;
    }

    void SetListener(HostListener* listener) override { process->SetHostListener(listener); }

    int32_t GetNumControls() override { return int32_t(process->GetNumControls()); }

    int32_t GetMasterBypassControl() override {
        return int32_t(process->GetMasterBypassControlIndex());
    }

    int32_t GetControlInfo(int32_t number, ControlInfo* info) override {
        CPluginControl* control = findControl(number);
        if (!control || !info)
            return cPlugInErrUnknownControl;
        *info = ControlInfo{};
        // The names pointer is borrowed from the control, so it is valid only while the control
        // exists.
        info->id = control->GetID();
        info->kind = control->GetKind();
        info->names = control->GetNames().c_str();
        info->automatable = control->IsAutomatable();
        info->defaultValue = int32_t(control->GetDefaultValue());
        // On/off and list controls both match the first cast and report their number of values. A
        // linear control reports its number of steps in the same field and fills in its range too;
        // for a discrete control minimum, maximum and step keep the defaults set above.
        if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(control)) {
            info->numValues = int32_t(discrete->GetNumValues());
        } else if (auto* linear = dynamic_cast<CPluginControl_Linear*>(control)) {
            info->numValues = int32_t(linear->GetNumSteps());
            info->minimum = linear->GetMinimum();
            info->maximum = linear->GetMaximum();
            info->step = linear->GetStep();
        }
        return noErr;
    }

    const char* GetControlValueName(int32_t number, int32_t index) override {
        auto* discrete = dynamic_cast<CPluginControl_Discrete*>(findControl(number));
        if (!discrete || index < 0 || index >= discrete->GetNumValues())
            return nullptr;
        ComponentResult result = guard(error, [&] {
            // Kept in a member because the host receives a bare pointer. The next successful call
            // overwrites it, so the host has to copy a name it wants to keep.
            valueName = discrete->GetValueName(index);
            return noErr;
        });
        return result == noErr ? valueName.c_str() : nullptr;
    }

    int32_t GetControlValue(int32_t number, int32_t* value) override {
        CPluginControl* control = findControl(number);
        if (!control || !value)
            return cPlugInErrUnknownControl;
        *value = int32_t(control->GetValue());
        return noErr;
    }

    int32_t SetControlValue(int32_t number, int32_t value) override {
        return guard(error, [&] {
            if (!findControl(number))
                return cPlugInErrUnknownControl;
            // Goes through the process rather than straight to the control, so the process takes
            // part in the change and its result reaches the host.
            return process->HostSetControlValue(number, value);
        });
    }

    int32_t GetTouchCount(int32_t number, int32_t* count) override {
        CPluginControl* control = findControl(number);
        if (!control || !count)
            return cPlugInErrUnknownControl;
        *count = control->GetTouchCount();
        return noErr;
    }

    int32_t ContinuousToControl(int32_t number, double value, int32_t* controlValue) override {
        // A discrete control fails this cast just as an unknown number does, so both give the same
        // code. The three conversions below work likewise, each for its own kind of control.
        auto* continuous = dynamic_cast<CPluginControl_Continuous*>(findControl(number));
        if (!continuous || !controlValue)
            return cPlugInErrUnknownControl;
        *controlValue = int32_t(continuous->ConvertContinuousToControl(value));
        return noErr;
    }

    int32_t ControlToContinuous(int32_t number, int32_t controlValue, double* value) override {
        auto* continuous = dynamic_cast<CPluginControl_Continuous*>(findControl(number));
        if (!continuous || !value)
            return cPlugInErrUnknownControl;
        *value = continuous->ConvertControlToContinuous(controlValue);
        return noErr;
    }

    int32_t DiscreteToControl(int32_t number, int32_t index, int32_t* controlValue) override {
        auto* discrete = dynamic_cast<CPluginControl_Discrete*>(findControl(number));
        if (!discrete || !controlValue)
            return cPlugInErrUnknownControl;
        *controlValue = int32_t(discrete->ConvertDiscreteToControl(index));
        return noErr;
    }

    int32_t ControlToDiscrete(int32_t number, int32_t controlValue, int32_t* index) override {
        auto* discrete = dynamic_cast<CPluginControl_Discrete*>(findControl(number));
        if (!discrete || !index)
            return cPlugInErrUnknownControl;
        *index = int32_t(discrete->ConvertControlToDiscrete(controlValue));
        return noErr;
    }

    int32_t SetSampleRate(int32_t rate) override {
        return guard(error, [&] { return process->SetSampleRate(rate); });
    }

    int32_t Render(const float* const* inputs, float* const* outputs, int32_t frames,
                   const SMIDIBufferedPacket* packets, int32_t numPackets,
                   const TransportState* transport) override {
        // Checked before anything is read: the channel arrays below have a fixed size, so a type
        // with more than 8 inputs or outputs is refused. A block of 0 frames may come with null
        // buffers.
        if (!renderer || frames < 0 || numInputs > cMaxChannels || numOutputs > cMaxChannels ||
            (frames > 0 && ((numInputs > 0 && !inputs) || !outputs)) ||
            (numPackets > 0 && !packets)) {
            error.set("Bad render arguments");
            return cPlugInErrBadArgument;
        }
        // Unused entries stay null, as do all entries of a side whose array was null in a block of
        // 0 frames.
        float* in[cMaxChannels] = {};
        float* out[cMaxChannels] = {};
        // The const is dropped because RenderAudio takes plain float pointers; the input samples
        // still belong to the host.
        for (int i = 0; inputs && i < numInputs; ++i)
            in[i] = const_cast<float*>(inputs[i]);
        for (int i = 0; outputs && i < numOutputs; ++i)
            out[i] = outputs[i];
        // The MIDI world gets the block's packets and transport before rendering, so the plug-in
        // can read them while it renders. A negative packet count is taken as none.
        CEffectMIDIWorld* world = midi ? midi->GetMIDIWorld() : nullptr;
        if (world)
            world->BeginBlock(packets, numPackets < 0 ? 0 : numPackets, transport);
        // Only the rendering is guarded, so an exception still leads on to EndBlock and the block
        // that was begun gets closed.
        ComponentResult result = guard(error, [&] {
            renderer->RenderAudio(in, out, frames);
            return noErr;
        });
        if (world)
            world->EndBlock();
        return result;
    }

    int32_t GetNumMidiInputs() override {
        return midi ? int32_t(midi->GetMIDIWorld()->GetNodes().size()) : 0;
    }

    int32_t SetMidiInputConnected(int32_t input, bool connected) override {
        // GetNumMidiInputs gives 0 for a process without MIDI, so this test also ensures that midi
        // is not null below.
        if (input < 0 || input >= GetNumMidiInputs())
            return cPlugInErrBadArgument;
        midi->GetMIDIWorld()->GetNodes()[size_t(input)]->SetConnected(connected);
        return noErr;
    }

    int32_t GetNumChunks() override { return int32_t(process->GetChunkDeclarations().size()); }

    uint32_t GetChunkID(int32_t index) override {
        const auto& chunks = process->GetChunkDeclarations();
        // An index out of range gives 0 rather than an error.
        return index >= 0 && size_t(index) < chunks.size() ? chunks[size_t(index)].id : 0;
    }

    int32_t GetChunkSize(uint32_t id, int32_t* size) override {
        // A negative size is the process's way of saying that it does not know the ID.
        long chunkSize = process->GetChunkSize(id);
        if (chunkSize < 0 || !size) {
            error.set("No chunk with that ID");
            return cPlugInErrUnknownChunk;
        }
        *size = int32_t(chunkSize);
        return noErr;
    }

    int32_t GetChunk(uint32_t id, void* buffer, int32_t bufferSize, int32_t* size) override {
        return guard(error, [&] {
            long chunkSize = process->GetChunkSize(id);
            if (chunkSize < 0) {
                error.set("No chunk with that ID");
                return cPlugInErrUnknownChunk;
            }
            // The plug-in writes into a zeroed buffer of the size it announced, not into the
            // host's memory, so the host gets nothing until the result has been checked.
            std::vector<unsigned char> storage(size_t(chunkSize), 0);
            auto* chunk = reinterpret_cast<SFicPlugInChunk*>(storage.data());
            ComponentResult result = process->GetChunk(id, chunk);
            if (result != noErr) {
                error.set("The plug-in did not give the chunk");
                return result;
            }
            // The size the plug-in wrote may be below the announced one but not above it. If it
            // announced 1000 bytes and set fSize to 600, 600 are handed over.
            if (chunk->fSize < cChunkHeaderSize || chunk->fSize > chunkSize) {
                error.set("The plug-in gave a chunk of a wrong size");
                return cPlugInErrFailed;
            }
            // The library fills in version and IDs itself, over whatever the plug-in put there, so
            // that SetChunk can later recognise the chunk. fSize stays as the plug-in set it.
            writeHeader(chunk, id);
            // Stored before the buffer is tested, so a call with a null or short buffer fails but
            // still tells the host how many bytes it needs.
            if (size)
                *size = chunk->fSize;
            if (!buffer || bufferSize < chunk->fSize) {
                error.set("The buffer is too small for the chunk");
                return cPlugInErrBadArgument;
            }
            std::memcpy(buffer, storage.data(), size_t(chunk->fSize));
            return noErr;
        });
    }

    // The host's bytes are copied first; a chunk is refused before the plug-in sees it when
    // its header does not fit the bytes given, or it comes from another manufacturer or
    // another chunk.
    int32_t SetChunk(uint32_t id, const void* data, int32_t size) override {
        return guard(error, [&] {
            // The size is asked for only to learn whether the ID is known.
            if (process->GetChunkSize(id) < 0) {
                error.set("No chunk with that ID");
                return cPlugInErrUnknownChunk;
            }
            if (!data || size < cChunkHeaderSize) {
                error.set("The chunk is shorter than its header");
                return cPlugInErrChunkRejected;
            }
            // The checks below and the plug-in both use this copy, which is gone once the call
            // returns; a plug-in that needs the data later has to copy it.
            std::vector<unsigned char> storage(static_cast<const unsigned char*>(data),
                                               static_cast<const unsigned char*>(data) + size);
            auto* chunk = reinterpret_cast<SFicPlugInChunk*>(storage.data());
            // Bytes after the chunk are tolerated: with 600 bytes given, an fSize of 500 passes
            // this test and 700 is refused.
            if (chunk->fSize < cChunkHeaderSize || chunk->fSize > size) {
                error.set("The chunk's size field does not match its bytes");
                return cPlugInErrChunkRejected;
            }
            // Version and product ID are not compared, so a chunk from another version or type of
            // the same manufacturer still reaches the plug-in.
            if (chunk->fManufacturerID != manufacturerID()) {
                error.set("The chunk comes from another manufacturer");
                return cPlugInErrChunkRejected;
            }
            if (chunk->fChunkID != id) {
                error.set("The chunk carries another chunk ID");
                return cPlugInErrChunkRejected;
            }
            ComponentResult result = process->SetChunk(id, chunk);
            if (result != noErr)
                error.set("The plug-in refused the chunk");
            return result;
        });
    }

    int32_t GetViewSize(int32_t* width, int32_t* height) override {
        return guard(error, [&] {
            if (!width || !height)
                return cPlugInErrBadArgument;
            // Starts as all zeros, so a process that leaves the rectangle alone reports a size of
            // 0 by 0.
            Rect rect{};
            process->GetViewRect(&rect);
            *width = rect.right - rect.left;
            *height = rect.bottom - rect.top;
            return noErr;
        });
    }

    // A new view replaces the library's earlier one, which goes once the new one exists.
    int32_t OpenView(GrafPtr port) override {
        return guard(error, [&] {
            if (!port || !GetWindowFromPort(port)) {
                error.set("No port to open the view in");
                return cPlugInErrBadArgument;
            }
            // Made before the port is set, so the view exists when the process learns its port. If
            // creation throws, the earlier view and port stay; if it gives null, the earlier view
            // stays and the process still gets the new port.
            std::unique_ptr<CPlugInView> made(process->CreateCPlugInView());
            if (made)
                view = std::move(made);
            process->SetViewPort(port);
            return noErr;
        });
    }

    int32_t CloseView() override {
        return guard(error, [&] {
            // Only the port is taken away. The view object stays until a later OpenView replaces
            // it or Release deletes it.
            process->SetViewPort(nullptr);
            return noErr;
        });
    }

    int32_t DrawView(const Rect* area) override {
        return guard(error, [&] {
            if (!area)
                return cPlugInErrBadArgument;
            if (!view)
                return cPlugInErrNoView;
            // DrawContents takes a Rect it may change, so it gets a copy of the host's.
            Rect rect = *area;
            view->DrawContents(&rect);
            return noErr;
        });
    }

    int32_t ChooseControl(Point where, int32_t* control) override {
        return guard(error, [&] {
            if (!control)
                return cPlugInErrBadArgument;
            // Handed to the host even when the process reports a failure, so it starts at 0 to be
            // defined in that case.
            long chosen = 0;
            ComponentResult result = process->ChooseControl(where, &chosen);
            *control = int32_t(chosen);
            return result;
        });
    }

    int32_t GetProgramList(ProgramList* list) override {
        return guard(error, [&] {
            if (!list)
                return cPlugInErrBadArgument;
            CEffectProcess::ProgramListing listing;
            ComponentResult result = process->GetProgramList(&listing);
            if (result != noErr) {
                error.set("The plug-in lists no programs");
                return result;
            }
            // listing ends with this call, so the root text moves to a member that the returned
            // pointer can rely on until the next successful listing.
            programRoot = listing.root;
            *list = ProgramList{programRoot.c_str(), int32_t(listing.count), listing.stoppedShort};
            return noErr;
        });
    }

    int32_t GetProgram(int32_t number, ProgramEntry* entry) override {
        return guard(error, [&] {
            if (!entry)
                return cPlugInErrBadArgument;
            CEffectProcess::ProgramListEntry found;
            ComponentResult result = process->GetProgram(number, &found);
            if (result != noErr) {
                error.set(result == cPlugInErrUnsupported ? "The plug-in lists no programs"
                                                          : "No program with that number");
                return result;
            }
            // Path and name have members of their own: fetching another program replaces these two
            // but leaves the root from GetProgramList valid.
            programPath = found.path;
            programName = found.name;
            *entry = ProgramEntry{programPath.c_str(), programName.c_str()};
            return noErr;
        });
    }

private:
    ~ProcessHostImpl() = default;

    // Range checking is left to the process; callers here treat null as an unknown control.
    CPluginControl* findControl(int32_t number) const { return process->GetControl(number); }

    // Gives 0 when the process has no type or its type no group. SetChunk then accepts only chunks
    // whose manufacturer field is 0, which is also what writeHeader stores in that case.
    OSType manufacturerID() const {
        CEffectType* type = process->GetEffectType();
        CEffectGroup* group = type ? type->GetGroup() : nullptr;
        return group ? group->GetManufacturerID() : 0;
    }

    void writeHeader(SFicPlugInChunk* chunk, OSType id) const {
        CEffectType* type = process->GetEffectType();
        CEffectGroup* group = type ? type->GetGroup() : nullptr;
        chunk->fVersion = group ? int32_t(group->GetVersion()) : 0;
        chunk->fManufacturerID = manufacturerID();
        // The product field carries the type's ID, not the product ID the type also has.
        chunk->fProductID = type ? type->GetTypeID() : 0;
        chunk->fChunkID = id;
    }

    // Declared before view, so plain member destruction would take the view first; Release resets
    // both explicitly to get the opposite order.
    std::unique_ptr<CEffectProcess> process;
    std::unique_ptr<CPlugInView> view;
    ReleaseHandler onRelease;
    // This and renderer are the same object as process, seen through other classes. They own
    // nothing and must not be used once process is reset.
    CEffectProcessMIDI* midi;
    CEffectProcessRTAS* renderer;
    int numInputs = 0;
    int numOutputs = 0;
    std::string valueName;
    std::string programRoot;
    std::string programPath;
    std::string programName;
    // A success does not clear it, so the text may belong to an earlier call; some refusals return
    // a code without setting a text.
    ErrorText error;
};

} // namespace

ProcessHost* createProcessHost(CEffectProcess* process, ProcessHost::ReleaseHandler onRelease) {
    // Holds the process while the host object is being allocated, so a failed allocation deletes
    // it; release then leaves the host object as its one owner.
    std::unique_ptr<CEffectProcess> owned(process);
    auto* host = new ProcessHostImpl(owned.get(), std::move(onRelease));
    owned.release();
    return host;
}

} // namespace hostsdk
