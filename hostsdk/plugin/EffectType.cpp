/*
 * Describes one kind of process to the host and makes its instances. The plug-in declares names,
 * stem formats, gestalts and a creator function; channel counts are derived from the stems and
 * gestalts, and CreateProcess throws unless a creator was attached first.
 */
#include "hostsdk/plugin/EffectType.h"

#include "hostsdk/plugin/EffectProcess.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Formats other than stereo count as one channel.
int stemChannels(EPlugIn_StemFormat stem) {
    return stem == ePlugIn_StemFormat_Stereo ? 2 : 1;
}

} // namespace

CEffectType::CEffectType(unsigned long typeID, unsigned long productID, unsigned long category)
    : typeID(OSType(typeID)), productID(OSType(productID)), category(category) {}

void CEffectType::DefineTypeNames(const char* typeNames) {
    names = typeNames ? typeNames : "";
}

void CEffectType::DefineSampleRateSupport(long support) {
    sampleRateSupport = support;
}

void CEffectType::DefineStemFormats(EPlugIn_StemFormat input, EPlugIn_StemFormat output,
                                    EPlugIn_StemFormat sideChain) {
    inputStem = input;
    outputStem = output;
    sideChainStem = sideChain;
}

void CEffectType::AttachEffectProcessCreator(ProcessCreator processCreator, void*) {
    creator = processCreator;
}

void CEffectType::AddGestalt(long gestalt) {
    gestalts.push_back(int32_t(gestalt));
}

bool CEffectType::HasGestalt(long gestalt) const {
    return std::find(gestalts.begin(), gestalts.end(), int32_t(gestalt)) != gestalts.end();
}

ComponentResult CEffectType::GetProcessTypeName(long maxLength, char* name) const {
    if (!name || maxLength < 0)
        return cPlugInErrBadArgument;
    // The length goes into the single byte name[0], hence the cap of 255. The buffer needs
    // maxLength + 1 bytes, and no ending zero is written.
    maxLength = std::min(maxLength, 255L);
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        // The first name that fits is taken. For "Compressor\nComp" and maxLength 6, the first has
        // 10 characters, start moves to 11, and "Comp" is written with length 4.
        if (long(end - start) <= maxLength) {
            name[0] = char(end - start);
            std::memcpy(name + 1, names.data() + start, end - start);
            return noErr;
        }
        start = end + 1;
    }
    name[0] = 0;
    return cPlugInErrFailed;
}

int CEffectType::GetNumInputChannels() const {
    // Stereo input with the side-chain gestalt gives 3.
    return stemChannels(inputStem) + (HasGestalt(cGestaltSideChain) ? 1 : 0);
}

int CEffectType::GetNumOutputChannels() const {
    return stemChannels(outputStem);
}

CEffectProcess* CEffectType::CreateProcess(int32_t flags) {
    if (!creator)
        throw std::runtime_error("The effect type has no process creator");
    // Held here so that the process is destroyed if a later step throws; release() hands it to the
    // caller.
    std::unique_ptr<CEffectProcess> process(creator());
    if (!process)
        throw std::runtime_error("The plug-in made no process");
    // Comes before Initialize so that EffectInit can already use the type and flags.
    process->AttachToEffectType(this, flags);
    if (process->Initialize() != noErr)
        throw std::runtime_error("The process could not be initialised");
    return process.release();
}
