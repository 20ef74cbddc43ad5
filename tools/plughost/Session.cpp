#include "tools/plughost/Session.h"

#include "tools/plughost/Controls.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/OutputSet.h"
#include "tools/plughost/Programs.h"
#include "tools/plughost/Transport.h"
#include "tools/plughost/readers/StateFile.h"

#include <algorithm>

namespace plughost {
namespace {

uint32_t typeIdentifier(const std::string& text) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

} // namespace

Session::Session(const std::string& bundlePath, const std::string& type) {
    if (!bundle.open(bundlePath))
        throw HostError("cannot load bundle " + bundlePath + ": " + bundle.getError());
    process = bundle.getModule()->CreateProcess(typeIdentifier(type), 0);
    if (!process)
        throw HostError("the bundle made no " + type +
                        " process: " + bundle.getModule()->GetLastError());
}

Session::~Session() {
    if (process)
        process->Release();
}

bool Session::monoInput() {
    hostsdk::EffectTypeInfo typeInfo{};
    for (int32_t i = 0; i < bundle.getModule()->GetNumEffectTypes(); ++i)
        if (bundle.getModule()->GetEffectTypeInfo(i, &typeInfo) == 0 &&
            typeInfo.typeID == process->GetTypeID())
            return typeInfo.inputStem == 0;
    return false;
}

std::string Session::plugInName() {
    std::string names = bundle.getModule()->GetPlugInNames();
    return names.substr(0, names.find('\n'));
}

SMIDIBufferedPacket packetOf(const TimedMidiEvent& event, long long blockStart) {
    SMIDIBufferedPacket packet{};
    packet.fTime = uint32_t(std::max(0LL, event.frame - blockStart));
    packet.fLength = event.length;
    std::copy_n(event.bytes, 3, packet.fData);
    return packet;
}

void check(hostsdk::HostProcess* process, int32_t result, const std::string& what) {
    if (result != 0)
        throw HostError(what + ": " + process->GetLastError());
}

std::unique_ptr<Session> openSession(const RenderOptions& options, const std::string& bundlePath,
                                     int rate) {
    std::vector<TimedMidiEvent> programChange;
    if (options.program >= 0) {
        std::vector<Program> programs = factoryPrograms(bundlePath);
        if (size_t(options.program) >= programs.size())
            throw HostError("--program " + std::to_string(options.program) + " " +
                            bankAndProgram(options.program) + ": the plug-in has " +
                            std::to_string(programs.size()) + " programs" +
                            (programs.empty() ? std::string()
                                              : ", 0 to " + std::to_string(programs.size() - 1)) +
                            " (plughost info lists them)");
        programChange = programChangeEvents(options.program);
    }
    auto session = std::make_unique<Session>(bundlePath, options.type);
    hostsdk::HostProcess* process = session->process;
    Controls controls(process);
    check(process, process->SetSampleRate(rate), "the plug-in refused the sample rate");
    if (!options.stateIn.empty())
        restoreStateFile(process, options.stateIn);

    // The program comes first, as when a session opens on a preset: its change is rendered
    // before frame 0, so that the settings and the automation apply on top of it.
    if (!programChange.empty()) {
        std::vector<SMIDIBufferedPacket> packets;
        for (const TimedMidiEvent& event : programChange)
            packets.push_back(packetOf(event, 0));
        float silence[1] = {0.0f};
        float* channels[2] = {silence, silence};
        hostsdk::TransportState transport =
            transportAt(0, rate, options.tempo, options.meterNumerator, options.meterDenominator);
        check(process,
              process->Render(channels, channels, 0, packets.data(), int32_t(packets.size()),
                              &transport),
              "the program change failed");
    }
    for (const ControlSetting& setting : options.settings) {
        int32_t control = controls.findParameter(setting.name);
        check(process,
              process->SetControlValue(control, controls.controlValue(control, setting.value)),
              "cannot set " + setting.name);
    }
    return session;
}

void addStateFile(OutputSet& outputs, hostsdk::HostProcess* process, const std::string& path) {
    if (path.empty())
        return;
    OutputFile& state = outputs.add(path, "state file");
    state.write(saveState(process));
    state.finish();
}

} // namespace plughost
