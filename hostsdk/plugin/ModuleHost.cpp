/*
 * Presents a plug-in's group to the host as one module: group and type queries are answered
 * straight from the group, and CreateProcess turns one of its effect types into a hosted process.
 * The module lists each process it has made. A process being released calls back into the module,
 * which drops it from the list, so the host may release processes singly or leave them to Close.
 * Close ends the module's life: processes first, then the group. Failures leave their text in one
 * shared error buffer.
 */
#include "hostsdk/HostInterface.h"
#include "hostsdk/plugin/EffectGroup.h"
#include "hostsdk/plugin/EffectProcess.h"
#include "hostsdk/plugin/EffectType.h"
#include "hostsdk/plugin/HostCalls.h"
#include "hostsdk/plugin/ProcessHost.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace hostsdk {
namespace {

class ModuleHost final : public PlugInModule {
public:
    explicit ModuleHost(std::unique_ptr<CEffectGroup>&& group) : group(std::move(group)) {}

    // The loop ends because each Release runs the handler set in CreateProcess, which erases that
    // process from the list.
    void Close() override {
        // Processes go before the group that owns their types.
        while (!processes.empty())
            processes.back()->Release();
        // Must stay last, as no member may be touched afterwards. The private destructor keeps
        // this the one way to end a module.
        delete this;
    }

    const char* GetLastError() override { return error.get(); }
    const char* GetPlugInNames() override { return group->GetPlugInNames().c_str(); }
    int32_t GetVersion() override { return int32_t(group->GetVersion()); }
    const char* GetManufacturerName() override { return group->GetManufacturerName().c_str(); }
    uint32_t GetManufacturerID() override { return group->GetManufacturerID(); }
    int32_t GetNumGroupGestalts() override { return int32_t(group->GetGestalts().size()); }

    int32_t GetGroupGestalt(int32_t index) override {
        const std::vector<int32_t>& gestalts = group->GetGestalts();
        return index >= 0 && size_t(index) < gestalts.size() ? gestalts[size_t(index)] : 0;
    }

    int32_t GetNumEffectTypes() override { return int32_t(group->GetNumEffectTypes()); }

    int32_t GetEffectTypeInfo(int32_t index, EffectTypeInfo* info) override {
        CEffectType* type = group->GetEffectType(index);
        if (!type || !info) {
            error.set("No effect type with that index");
            return cPlugInErrUnknownType;
        }
        info->typeID = type->GetTypeID();
        info->productID = type->GetProductID();
        info->category = uint32_t(type->GetCategory());
        info->inputStem = type->GetInputStem();
        info->outputStem = type->GetOutputStem();
        info->sideChainStem = type->GetSideChainStem();
        info->sampleRateSupport = int32_t(type->GetSampleRateSupport());
        // The names and gestalts point into the type's own storage, so they last only as long as
        // the type and its lists stay unchanged.
        info->names = type->GetTypeNames().c_str();
        info->numGestalts = int32_t(type->GetGestalts().size());
        info->gestalts = type->GetGestalts().data();
        return noErr;
    }

    HostProcess* CreateProcess(uint32_t typeID, int32_t flags) override {
        HostProcess* made = nullptr;
        guard(error, [&] {
            CEffectType* type = group->FindEffectType(typeID);
            if (!type) {
                error.set("No effect type with that ID");
                return cPlugInErrUnknownType;
            }
            // Room is made before the process exists, so push_back cannot throw and leave a live
            // process outside the list.
            processes.reserve(processes.size() + 1);
            ProcessHost::ReleaseHandler onRelease = [this](ProcessHost* process) {
                processes.erase(std::remove(processes.begin(), processes.end(), process),
                                processes.end());
            };
            ProcessHost* process = createProcessHost(type->CreateProcess(flags), onRelease);
            processes.push_back(process);
            made = process;
            return noErr;
        });
        // Still null when the type is unknown or its creation threw; the reason is then in error.
        return made;
    }

private:
    ~ModuleHost() {
        // The plug-in's group destructor runs plug-in code: nothing may escape.
        guard(error, [&] {
            // Reset here rather than left to member destruction, so that it runs inside the guard
            // while error still exists.
            group.reset();
            return noErr;
        });
    }

    std::unique_ptr<CEffectGroup> group;
    std::vector<ProcessHost*> processes;
    ErrorText error;
};

} // namespace

PlugInModule* openModule(CEffectGroup* group) {
    std::unique_ptr<CEffectGroup> owned(group);
    owned->Initialize();
    // The group moves only inside the constructor, so if the allocation fails, owned still deletes
    // it.
    return new ModuleHost(std::move(owned));
}

} // namespace hostsdk
