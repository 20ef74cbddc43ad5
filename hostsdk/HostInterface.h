#pragma once

// What a host sees of a plug-in bundle. The bundle's shared library exports one C entry point,
// PlugInEntry, which hands out a PlugInModule; every further call goes through the virtual
// operations below. No exception and no other symbol crosses between host and bundle: a call
// that fails returns a negative result code (PlugInTypes.h) and leaves a text for
// GetLastError.
//
// Threads: Render runs on the host's audio thread; everything else on its main thread, except
// that control values may be set from either.

#include "hostsdk/Carbon.h"
#include "hostsdk/MidiPacket.h"

#include <cstdint>

namespace hostsdk {

constexpr int32_t cHostInterfaceVersion = 4;
constexpr const char cEntryPointName[] = "PlugInEntry";

enum ControlKind : int32_t {
    cControlOnOff = 0,
    cControlLinear = 1,
    cControlList = 2,
};

struct ControlInfo {
    uint32_t id;
    ControlKind kind;
    const char* names; // long to short, separated by line feeds; lives with the process
    bool automatable;
    int32_t defaultValue; // a control value
    int32_t numValues;    // on/off and list: the number of values; linear: the number of steps
    double minimum;       // linear only
    double maximum;
    double step;
};

struct EffectTypeInfo {
    uint32_t typeID;
    uint32_t productID;
    uint32_t category;
    int32_t inputStem; // 0 mono, 1 stereo
    int32_t outputStem;
    int32_t sideChainStem;
    int32_t sampleRateSupport;
    const char* names; // lives with the module
    int32_t numGestalts;
    const int32_t* gestalts;
};

// The host's transport at the first sample of a block.
struct TransportState {
    int64_t sampleLocation;
    double tempo; // beats per minute
    int32_t meterNumerator;
    int32_t meterDenominator;
    int32_t bars;
    int32_t beats;
    int64_t ticks; // 3,840,000 to a whole note
};

// What a process tells its host of its own accord. Any thread, the audio thread included:
// an implementation must not block.
class HostListener {
public:
    virtual void ControlTouched(int32_t control) = 0;
    virtual void ControlReleased(int32_t control) = 0;
    // A new value that the plug-in set (from its editor or from the plug-in itself); the host
    // has already applied it.
    virtual void ControlChanged(int32_t control, int32_t value) = 0;

protected:
    virtual ~HostListener() = default;
};

enum ProcessFlags : int32_t {
    cProcessWithoutMidi = 1, // the host offers this process no MIDI
};

// Injected mouse events of an offscreen view, at window coordinates.
enum ViewMouseAction : int32_t {
    cMousePress = 0,
    cMouseDrag = 1,
    cMouseRelease = 2,
    cMouseHover = 3, // the pointer moves without a button; (-1, -1) leaves the window
};

enum ViewModifiers : int32_t {
    cModifierShift = 1,
    cModifierOption = 2,
    cModifierCommand = 4,
    cModifierControl = 8,
    cModifierDouble = 16, // the press is the second of a double click
};

// The event source of a view's user interface, found on its window record while it exists.
// Main thread. What the original platform's run loop gave a plug-in, the host's loop gives
// here: it waits until the descriptor is readable or the timeout has passed, then dispatches.
class ViewEvents {
public:
    virtual const char* GetLastError() = 0;
    virtual int32_t GetDescriptor() = 0; // -1: none (offscreen)
    virtual int32_t GetTimeout() = 0;    // milliseconds until a timer is due, -1: none
    // Handles what is queued and the timers that are due, without waiting.
    // cPlugInErrDisplayLost: the view's own connection to the X server is lost, by the server
    // going away or another client closing it; the host tells which from its own connection.
    virtual int32_t Dispatch() = 0;
    // Offscreen views only: a mouse event (ViewMouseAction, ViewModifiers bits), and the
    // editor's clock moved on (its timers run as they fall due).
    virtual int32_t Mouse(int32_t action, int32_t x, int32_t y, int32_t modifiers) = 0;
    virtual int32_t AdvanceClock(int32_t milliseconds) = 0;

protected:
    virtual ~ViewEvents() = default;
};

// The plug-in's program list: the presets its program changes select, numbered bank * 128 +
// program in this order.
struct ProgramList {
    const char* root; // the folder it numbers, ending with "/"
    int32_t count;
    // Its scan ran out of time: the folders it did not reach hold no programs in the list.
    bool stoppedShort;
};

struct ProgramEntry {
    const char* path; // relative to the root: "folder/name.qmp"
    const char* name;
};

// GetProgram's number for the plug-in's current preset.
constexpr int32_t cCurrentProgram = -1;

class HostProcess {
public:
    // Deletes the process; the pointer is invalid afterwards.
    virtual void Release() = 0;
    virtual const char* GetLastError() = 0;
    virtual uint32_t GetTypeID() = 0;
    virtual void SetListener(HostListener* listener) = 0;

    // Controls are numbered from 1.
    virtual int32_t GetNumControls() = 0;
    virtual int32_t GetMasterBypassControl() = 0; // 0 when none
    virtual int32_t GetControlInfo(int32_t control, ControlInfo* info) = 0;
    // A discrete control's value name; null outside its values. Lives until the next call.
    virtual const char* GetControlValueName(int32_t control, int32_t index) = 0;
    virtual int32_t GetControlValue(int32_t control, int32_t* value) = 0;
    // Automation or a host edit: stored and applied to the plug-in at once.
    virtual int32_t SetControlValue(int32_t control, int32_t value) = 0;
    virtual int32_t GetTouchCount(int32_t control, int32_t* count) = 0;
    // The control's conversions: a linear control's value in its own units, a discrete
    // control's value number.
    virtual int32_t ContinuousToControl(int32_t control, double value, int32_t* controlValue) = 0;
    virtual int32_t ControlToContinuous(int32_t control, int32_t controlValue, double* value) = 0;
    virtual int32_t DiscreteToControl(int32_t control, int32_t index, int32_t* controlValue) = 0;
    virtual int32_t ControlToDiscrete(int32_t control, int32_t controlValue, int32_t* index) = 0;

    virtual int32_t SetSampleRate(int32_t rate) = 0;
    // One block. inputs holds the type's input channels (then its side-chain channel),
    // outputs its output channels; the packets are the block's MIDI events in time order;
    // transport may be null when the host has none.
    virtual int32_t Render(const float* const* inputs, float* const* outputs, int32_t frames,
                           const SMIDIBufferedPacket* packets, int32_t numPackets,
                           const TransportState* transport) = 0;

    // The MIDI inputs the process opened; the host routes its MIDI to the connected ones
    // (all, until it says otherwise).
    virtual int32_t GetNumMidiInputs() = 0;
    virtual int32_t SetMidiInputConnected(int32_t input, bool connected) = 0;

    // Saved state: every chunk of the process, each a 56-byte header and its data.
    virtual int32_t GetNumChunks() = 0;
    virtual uint32_t GetChunkID(int32_t index) = 0; // 0 outside
    virtual int32_t GetChunkSize(uint32_t id, int32_t* size) = 0;
    // Writes the chunk into buffer (bufferSize bytes) and its size into *size.
    virtual int32_t GetChunk(uint32_t id, void* buffer, int32_t bufferSize, int32_t* size) = 0;
    // The data is copied; size is the number of bytes at data.
    virtual int32_t SetChunk(uint32_t id, const void* data, int32_t size) = 0;

    // The editor view, on the main thread. Its size in pixels.
    virtual int32_t GetViewSize(int32_t* width, int32_t* height) = 0;
    // Opens the editor in the port's window (a port and window the host made and keeps until
    // the view is closed). On failure the view stays empty and GetLastError tells why.
    virtual int32_t OpenView(GrafPtr port) = 0;
    virtual int32_t CloseView() = 0;
    // Draws the view's part inside area (window coordinates) into the window or its pixels.
    virtual int32_t DrawView(const Rect* area) = 0;
    // The control under a point of the view, 0 for none.
    virtual int32_t ChooseControl(Point where, int32_t* control) = 0;

    // The program list, on the main thread; cPlugInErrUnsupported when the plug-in keeps none.
    // The texts live until the next call of either.
    virtual int32_t GetProgramList(ProgramList* list) = 0;
    // Program `number` of the list, or with cCurrentProgram the preset the plug-in has now: its
    // path relative to the root where it lies below it (else the whole path, or empty when it
    // came from no file).
    virtual int32_t GetProgram(int32_t number, ProgramEntry* entry) = 0;

protected:
    virtual ~HostProcess() = default;
};

class PlugInModule {
public:
    // Releases every process still open, then the plug-in's group; the pointer is invalid
    // afterwards.
    virtual void Close() = 0;
    virtual const char* GetLastError() = 0;

    virtual const char* GetPlugInNames() = 0; // long to short, separated by line feeds
    virtual int32_t GetVersion() = 0;
    virtual const char* GetManufacturerName() = 0;
    virtual uint32_t GetManufacturerID() = 0;
    virtual int32_t GetNumGroupGestalts() = 0;
    virtual int32_t GetGroupGestalt(int32_t index) = 0;

    virtual int32_t GetNumEffectTypes() = 0;
    virtual int32_t GetEffectTypeInfo(int32_t index, EffectTypeInfo* info) = 0;
    // Null on failure (GetLastError tells why). flags: ProcessFlags.
    virtual HostProcess* CreateProcess(uint32_t typeID, int32_t flags) = 0;

protected:
    virtual ~PlugInModule() = default;
};

// The entry point: noErr and the module, or a failure code with a text in errorText
// (errorSize bytes, always terminated). bundlePath: the bundle folder the host loaded the library
// from, where the plug-in finds its Info.plist and resources whatever the library links to; null
// leaves the plug-in to find its bundle from its own path. It comes last, so that a host or a
// plug-in of another interface version still meets the version and the error text where it
// expects them, and is refused cleanly.
using PlugInEntryProc = int32_t (*)(int32_t interfaceVersion, PlugInModule** module,
                                    char* errorText, int32_t errorSize, const char* bundlePath);

} // namespace hostsdk

extern "C" int32_t PlugInEntry(int32_t interfaceVersion, hostsdk::PlugInModule** module,
                               char* errorText, int32_t errorSize, const char* bundlePath);
