#pragma once

// An effect type: one channel layout of the plug-in that the host offers as a plug-in, with
// the creator of its processes.

#include "hostsdk/PlugInTypes.h"

#include <string>
#include <vector>

class CEffectGroup;
class CEffectProcess;

class CEffectType {
public:
    using ProcessCreator = CEffectProcess* (*)();

    CEffectType(unsigned long typeID, unsigned long productID, unsigned long category);
    CEffectType(const CEffectType&) = delete;
    CEffectType& operator=(const CEffectType&) = delete;
    virtual ~CEffectType() = default;

    // One or more names, long to short, separated by line feeds.
    void DefineTypeNames(const char* names);
    void DefineSampleRateSupport(long support);
    void DefineStemFormats(EPlugIn_StemFormat input, EPlugIn_StemFormat output,
                           EPlugIn_StemFormat sideChain);
    void AttachEffectProcessCreator(ProcessCreator creator, void* data);
    void AddGestalt(long gestalt);

    // The first of the type's names that is at most maxLength (up to 255) characters long, as a
    // length-prefixed string in name (maxLength + 1 bytes); cPlugInErrFailed when none fits.
    ComponentResult GetProcessTypeName(long maxLength, char* name) const;

    OSType GetTypeID() const { return typeID; }
    OSType GetProductID() const { return productID; }
    unsigned long GetCategory() const { return category; }
    const std::string& GetTypeNames() const { return names; }
    long GetSampleRateSupport() const { return sampleRateSupport; }
    EPlugIn_StemFormat GetInputStem() const { return inputStem; }
    EPlugIn_StemFormat GetOutputStem() const { return outputStem; }
    EPlugIn_StemFormat GetSideChainStem() const { return sideChainStem; }
    const std::vector<int32_t>& GetGestalts() const { return gestalts; }
    bool HasGestalt(long gestalt) const;
    CEffectGroup* GetGroup() const { return group; }
    void SetGroup(CEffectGroup* owner) { group = owner; }

    // Input channels the host hands a render call: the input stem's, then one side-chain
    // channel when the type declares a side chain (gestalt 5); and output channels.
    int GetNumInputChannels() const;
    int GetNumOutputChannels() const;

    // A new, initialised process; throws when the plug-in makes none or its initialisation
    // fails. flags: the host's ProcessFlags.
    CEffectProcess* CreateProcess(int32_t flags);

private:
    OSType typeID;
    OSType productID;
    unsigned long category;
    std::string names;
    long sampleRateSupport = 0;
    EPlugIn_StemFormat inputStem = ePlugIn_StemFormat_Stereo;
    EPlugIn_StemFormat outputStem = ePlugIn_StemFormat_Stereo;
    EPlugIn_StemFormat sideChainStem = ePlugIn_StemFormat_Mono;
    ProcessCreator creator = nullptr;
    std::vector<int32_t> gestalts;
    CEffectGroup* group = nullptr;
};

// The type of a process the host renders on its audio thread.
class CEffectTypeRTAS : public CEffectType {
public:
    using CEffectType::CEffectType;
};

constexpr long cGestaltSideChain = 5;
