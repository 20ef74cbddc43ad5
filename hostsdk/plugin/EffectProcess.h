#pragma once

// A plug-in process: one instance of an effect type in the host. The plug-in derives from
// these classes, declares its controls and chunks, and overrides the operations the library
// calls. The library keeps every control's value and applies each change at once through
// UpdateControlValueInAlgorithm, as the host does.

#include "hostsdk/Carbon.h"
#include "hostsdk/HostInterface.h"
#include "hostsdk/plugin/EffectChunk.h"
#include "hostsdk/plugin/EffectMIDI.h"
#include "hostsdk/plugin/PluginControls.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CEffectType;
class CPlugInView;

// The library's own chunks.
constexpr OSType cControlsChunkID = fourCharCode("elck"); // "Complete Controls State"
constexpr OSType cMidiChunkID = fourCharCode("midi");     // "MIDI Connection Data"

class CEffectProcess {
public:
    struct ChunkDeclaration {
        OSType id;
        std::string name;
        long dataSize; // bytes after the header; -1: the library computes it
    };

    CEffectProcess();
    CEffectProcess(const CEffectProcess&) = delete;
    CEffectProcess& operator=(const CEffectProcess&) = delete;
    virtual ~CEffectProcess();

    // Declares a chunk of dataSize bytes after the header; a second declaration of an ID is
    // ignored.
    void AddChunk(OSType id, const char* name, long dataSize);
    // Takes ownership; the control gets the next number, from 1. Throws on a null control.
    void AddControl(CPluginControl* control);
    void DefineMasterBypassControlIndex(unsigned long control);
    // Null for a number outside 1 .. GetNumControls().
    CPluginControl* GetControl(long control) const;
    long GetNumControls() const { return long(controls.size()); }
    long GetMasterBypassControlIndex() const { return masterBypass; }

    // A new value from the plug-in (its editor or its engine): stored, reported to the host,
    // which records it for automation, and applied through UpdateControlValueInAlgorithm.
    ComponentResult SetControlValue(long control, long value);
    ComponentResult GetControlValue(long control, long* value) const;
    // A user gesture on the control starts and ends; pairs may nest.
    ComponentResult TouchControl(long control);
    ComponentResult ReleaseControl(long control);

    CEffectType* GetEffectType() const { return effectType; }
    long GetSampleRate() const { return sampleRate.load(); }

    // Called by the library; the plug-in overrides what it needs.
    // EffectInit, then every control applied once.
    virtual ComponentResult Initialize();
    virtual void EffectInit() {}
    virtual void UpdateControlValueInAlgorithm(long) {}
    // The library serves its controls chunk here; other IDs give cPlugInErrUnknownChunk.
    virtual ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* chunk);
    virtual ComponentResult SetChunk(OSType chunkID, SFicPlugInChunk* chunk);
    virtual ComponentResult SetSampleRate(long rate);
    // The control under a point of the plug-in's view, 0 for none.
    virtual ComponentResult ChooseControl(Point where, long* control);
    virtual CPlugInView* CreateCPlugInView() { return nullptr; }
    virtual void GetViewRect(Rect* rect);
    virtual void SetViewPort(GrafPtr port) { viewPort = port; }

    // The program list a host reads (HostProcess::GetProgramList), on the main thread. The
    // library keeps none: cPlugInErrUnsupported.
    struct ProgramListing {
        std::string root; // ending with "/"
        long count = 0;
        bool stoppedShort = false;
    };
    struct ProgramListEntry {
        std::string path; // relative to the root
        std::string name;
    };
    virtual ComponentResult GetProgramList(ProgramListing* listing);
    // number hostsdk::cCurrentProgram: the current preset; cPlugInErrBadArgument outside the list.
    virtual ComponentResult GetProgram(long number, ProgramListEntry* entry);

    // The library's side, for the host.
    const std::vector<ChunkDeclaration>& GetChunkDeclarations() const { return chunks; }
    // Header and data of a declared chunk, -1 for an unknown one.
    long GetChunkSize(OSType chunkID) const;
    // Automation or a host edit: stored and applied, not reported back.
    ComponentResult HostSetControlValue(long control, long value);
    void SetHostListener(hostsdk::HostListener* listener) { hostListener.store(listener); }
    // Made by the effect type before Initialize; flags are the host's ProcessFlags.
    void AttachToEffectType(CEffectType* type, int32_t flags);
    int32_t GetHostFlags() const { return hostFlags; }

protected:
    // The data size of a library chunk as it would be written now.
    virtual long GetLibraryChunkDataSize(OSType chunkID) const;

private:
    std::vector<std::unique_ptr<CPluginControl>> controls;
    std::vector<ChunkDeclaration> chunks;
    long masterBypass = 0;
    CEffectType* effectType = nullptr;
    int32_t hostFlags = 0;
    std::atomic<long> sampleRate{44100};
    std::atomic<hostsdk::HostListener*> hostListener{nullptr};
    GrafPtr viewPort = nullptr;
};

// A process that receives MIDI and the transport. Serves the library's MIDI chunk.
class CEffectProcessMIDI : public virtual CEffectProcess {
public:
    CEffectProcessMIDI();

    // noErr once the process is connected to the host's MIDI.
    ComponentResult MIDILogIn();
    // noErr once the connection has ended; an error when there was none.
    ComponentResult MIDILogOut();
    bool IsLoggedIn() const { return loggedIn; }
    CEffectMIDIWorld* GetMIDIWorld() { return &world; }

    ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* chunk) override;
    ComponentResult SetChunk(OSType chunkID, SFicPlugInChunk* chunk) override;

protected:
    long GetLibraryChunkDataSize(OSType chunkID) const override;

private:
    CEffectMIDIWorld world;
    bool loggedIn = false;
};

// A process whose audio the host renders block by block on its audio thread.
class CEffectProcessRTAS : public virtual CEffectProcess {
public:
    // frames samples from each input channel to each output channel.
    virtual void RenderAudio(float** inputs, float** outputs, long frames) = 0;
};
