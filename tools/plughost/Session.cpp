#include "tools/plughost/Session.h"

#include "tools/plughost/Controls.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/OutputSet.h"
#include "tools/plughost/Programs.h"
#include "tools/plughost/Transport.h"
#include "tools/plughost/readers/StateFile.h"
#include "tools/plughost/readers/TerminalText.h"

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

namespace {

// The line for a program the plug-in's list does not hold: how many it holds, and why its
// folder yields none where it cannot be read.
std::string missingProgram(int number, const ProgramList& list) {
    size_t count = list.programs.size();
    std::string line = "--program " + std::to_string(number) + " " + bankAndProgram(number) +
                       ": the plug-in has " + std::to_string(count) + " programs" +
                       (count == 0 ? std::string() : ", 0 to " + std::to_string(count - 1)) +
                       " in " + printable(list.root) + " (plughost info lists them)";
    if (list.stoppedShort)
        line += std::string("; ") + cScanStoppedShort;
    std::string why = unusableFolder(list.root);
    if (!why.empty())
        line += "; " + printable(why);
    return line;
}

bool sameProgram(const Program& a, const Program& b) {
    return a.path == b.path && a.name == b.name;
}

// The program change is rendered before frame 0, as when a session opens on a preset. Whether
// the preset listed loaded shows in the plug-in's current preset: a preset that cannot be loaded
// leaves it (and the settings) as they were, which must not pass for it. Where the current
// preset already was the one listed (a state saved with it), a load cannot be told from none.
void selectProgram(Session& session, int number, const RenderOptions& options, int rate) {
    hostsdk::HostProcess* process = session.process;
    ProgramList list = programList(process);
    if (size_t(number) >= list.programs.size())
        throw HostError(missingProgram(number, list));
    const Program& program = list.programs[size_t(number)];
    std::string file = presetFile(list.root, program);
    Program before;
    currentProgram(process, before);

    std::vector<SMIDIBufferedPacket> packets;
    for (const TimedMidiEvent& event : programChangeEvents(number))
        packets.push_back(packetOf(event, 0));
    float silence[1] = {0.0f};
    float* channels[2] = {silence, silence};
    hostsdk::TransportState transport =
        transportAt(0, rate, options.tempo, options.meterNumerator, options.meterDenominator);
    check(
        process,
        process->Render(channels, channels, 0, packets.data(), int32_t(packets.size()), &transport),
        "the program change failed");

    Program current;
    if (!currentProgram(process, current) || sameProgram(current, program))
        return;
    std::string line = "--program " + std::to_string(number) + " " + bankAndProgram(number) + " " +
                       printable(program.folder + program.name) + ": " + printable(file) + ": ";
    if (sameProgram(current, before))
        throw HostError(line + "the plug-in could not load it: " + unloadableFile(file));
    // The other preset's place where that is what differs, else its name.
    std::string other = current.path != program.path ? current.path : current.name;
    throw HostError(line + "the plug-in loaded \"" + printable(other) + "\" instead");
}

} // namespace

std::unique_ptr<Session> openSession(const RenderOptions& options, const std::string& bundlePath,
                                     int rate) {
    auto session = std::make_unique<Session>(bundlePath, options.type);
    hostsdk::HostProcess* process = session->process;
    Controls controls(process);
    check(process, process->SetSampleRate(rate), "the plug-in refused the sample rate");
    if (!options.stateIn.empty())
        restoreStateFile(process, options.stateIn);
    // The program comes first, so that the settings and the automation apply on top of it.
    if (options.program >= 0)
        selectProgram(*session, options.program, options, rate);
    for (const ControlSetting& setting : options.settings) {
        int32_t control = controls.findParameter(setting.name);
        check(process,
              process->SetControlValue(control, controls.controlValue(control, setting.value)),
              "cannot set " + setting.name);
    }
    return session;
}

OutputFile* addStateFile(OutputSet& outputs, const std::string& path) {
    return path.empty() ? nullptr : &outputs.add(path, "state file");
}

void writeStateFile(OutputFile* file, hostsdk::HostProcess* process) {
    if (!file)
        return;
    file->write(saveState(process));
    file->finish();
}

} // namespace plughost
