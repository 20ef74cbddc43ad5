/*
 * Prints a plug-in bundle's identity, its effect types, and the controls and programs of a live
 * process to standard output. printInfo loads the bundle, reads the module's strings, then creates
 * one process, since controls and programs are asked of a process and not of the module. The
 * printing helpers borrow that process, and printInfo releases it whether they return or throw. A
 * bundle that will not load, or that makes no process, ends in HostError; in the second case the
 * module's lines are already printed.
 */
#include "hostsdk/host/HostBundle.h"
#include "tools/plughost/Controls.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/Programs.h"
#include "tools/plughost/Render.h"
#include "tools/plughost/readers/StateFile.h"
#include "tools/plughost/readers/TerminalText.h"

#include <cstdio>
#include <string>

namespace plughost {
namespace {

// Keeps a list of names on one output line: "Long\nShort" prints as "Long|Short", and null prints
// as nothing.
std::string oneLine(const char* names) {
    std::string text = names ? names : "";
    for (char& c : text)
        if (c == '\n')
            c = '|';
    return text;
}

const char* stemName(int32_t stem) {
    return stem == 0 ? "mono" : "stereo";
}

void printControls(hostsdk::HostProcess* process) {
    Controls controls(process);
    std::printf("controls (number, parameter, name, kind, range or values, default):\n");
    for (int32_t control = 1; control <= process->GetNumControls(); ++control) {
        hostsdk::ControlInfo info{};
        // A control the process will not describe is left out, and the numbers after it keep their
        // gap.
        if (process->GetControlInfo(control, &info) != 0)
            continue;
        // Parameters count from 0 and start at control 2, so control 5 is listed as parameter 3;
        // the master bypass shows a dash instead.
        std::string parameter =
            control == process->GetMasterBypassControl() ? "-" : std::to_string(control - 2);
        std::string kind, range;
        if (info.kind == hostsdk::cControlLinear) {
            kind = "linear";
            range = formatNumber(info.minimum) + " to " + formatNumber(info.maximum);
        } else {
            kind = info.kind == hostsdk::cControlOnOff ? "on/off" : "list";
            std::vector<std::string> names = controls.valueNames(control);
            for (size_t i = 0; i < names.size(); ++i)
                range += (i ? ", " : "") + names[i];
        }
        std::printf("%4d  %3s  %s  %s  %s  default %s\n", control, parameter.c_str(),
                    controls.name(control).c_str(), kind.c_str(), range.c_str(),
                    controls.describeValue(control, info.defaultValue).c_str());
    }
}

// The numbers are those --program selects: the plug-in's own list in the home in use, asked
// after a process of the plug-in has started there (a first start installs the factory presets).
void printPrograms(hostsdk::HostProcess* process) {
    ProgramList list = programList(process);
    // Scripts find the list by its first words, "programs of".
    std::printf("programs of the home in use (number, bank/program, folder/name) in %s:\n",
                shownName(list.root).c_str());
    for (size_t i = 0; i < list.programs.size(); ++i)
        std::printf("%4zu  %-9s  %s\n", i, bankAndProgram(int(i)).c_str(),
                    shownName(list.programs[i].folder + list.programs[i].name).c_str());
    // An empty list is explained when unusableFolder gives a reason for the folder; otherwise only
    // "none" is printed.
    if (list.programs.empty()) {
        std::string why = unusableFolder(list.root);
        std::printf("  none%s\n", why.empty() ? "" : (": " + shownName(why)).c_str());
    }
    if (list.stoppedShort)
        std::printf("  %s\n", cScanStoppedShort);
}

} // namespace

void printInfo(const std::string& bundlePath) {
    hostsdk::HostBundle bundle;
    if (!bundle.open(bundlePath))
        throw HostError("cannot load bundle " + bundlePath + ": " + bundle.getError());
    hostsdk::PlugInModule* module = bundle.getModule();
    std::printf("names: %s\n", oneLine(module->GetPlugInNames()).c_str());
    std::printf("manufacturer: %s (%s)\n", module->GetManufacturerName(),
                fourChars(module->GetManufacturerID()).c_str());
    std::printf("version: %d\n", module->GetVersion());
    std::printf("effect types:\n");
    uint32_t firstType = 0;
    for (int32_t i = 0; i < module->GetNumEffectTypes(); ++i) {
        hostsdk::EffectTypeInfo info{};
        if (module->GetEffectTypeInfo(i, &info) != 0)
            continue;
        // Zero marks "none chosen yet", so the process is made from the first readable type with a
        // nonzero ID; later types are only listed.
        if (!firstType)
            firstType = info.typeID;
        std::printf("  %s  %s in, %s out  category 0x%x  %s\n", fourChars(info.typeID).c_str(),
                    stemName(info.inputStem), stemName(info.outputStem), info.category,
                    oneLine(info.names).c_str());
    }
    hostsdk::HostProcess* process = firstType ? module->CreateProcess(firstType, 0) : nullptr;
    if (!process)
        throw HostError(std::string("the bundle made no process: ") + module->GetLastError());
    // The process is released by hand, so an exception from the helpers has to pass through here
    // before it goes on to the caller.
    try {
        printControls(process);
        printPrograms(process);
    } catch (...) {
        process->Release();
        throw;
    }
    process->Release();
}

} // namespace plughost
