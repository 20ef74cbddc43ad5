/*
 * Builds the fixture behind the adapter tests: a plug-in group running on the test engine, and the
 * processes made from it. An instance holds plain pointers to one process from the host's side and
 * from inside, and the fixture keeps a copy of each so that it can release those a test leaves
 * open. Hosts are released before the group, and both go while the engine scope, a member, is
 * still in place.
 */
#include "host/support/AdapterFixture.h"

#include "hostsdk/plugin/EffectType.h"

#include <algorithm>

namespace host_test {

AdapterFixture::AdapterFixture(const EngineOptions& options) : scope(options) {
    group = std::make_unique<DigiPluginGroup>();
    group->Initialize();
}

AdapterFixture::~AdapterFixture() {
    for (Instance& instance : instances)
        if (instance.host)
            instance.host->Release();
    instances.clear();
    group.reset();
}

Instance AdapterFixture::make(OSType typeID, int32_t flags) {
    Instance instance;
    CEffectType* type = group->FindEffectType(typeID);
    if (!type)
        return instance;
    // The host created next owns this process, so releasing the host is what ends it; the other
    // pointers only look into it.
    instance.process = type->CreateProcess(flags);
    instance.host = hostsdk::createProcessHost(instance.process, nullptr);
    instance.adapter = adapterOf(instance.process);
    instance.engine = engineOf(instance.process);
    instances.push_back(instance);
    return instance;
}

void AdapterFixture::release(Instance& instance) {
    // The caller holds a copy, so the kept entry is found by its host pointer. It must be dropped,
    // or the destructor would release the same host again.
    auto found = std::find_if(instances.begin(), instances.end(),
                              [&](const Instance& i) { return i.host == instance.host; });
    if (found != instances.end())
        instances.erase(found);
    instance.host->Release();
    instance = Instance();
}

int32_t AdapterFixture::controlValueOf(const Instance& instance, int parameter, float value) const {
    // Controls are numbered two above parameters: parameter 0 is control 2.
    CPluginControl* control = instance.process->GetControl(parameter + 2);
    if (auto* linear = dynamic_cast<CPluginControl_Linear*>(control))
        return int32_t(linear->ConvertContinuousToControl(value));
    auto* discrete = dynamic_cast<CPluginControl_Discrete*>(control);
    AbstractPluginParameter* p = instance.engine->getParameter(parameter);
    // Discrete controls count from zero, so the minimum is taken off first: slope runs 1 to 3, and
    // its value 3 becomes step 2.
    return int32_t(discrete->ConvertDiscreteToControl(long(value - p->getMin())));
}

int32_t AdapterFixture::render(const Instance& instance, std::vector<std::vector<float>>& inputs,
                               std::vector<std::vector<float>>& outputs, int frames) {
    std::vector<const float*> in;
    std::vector<float*> out;
    for (auto& channel : inputs)
        in.push_back(channel.data());
    for (auto& channel : outputs)
        out.push_back(channel.data());
    return instance.host->Render(in.data(), out.data(), frames, nullptr, 0, nullptr);
}

} // namespace host_test
