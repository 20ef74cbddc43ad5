/*
 * Builds the host's control list from the engine's parameters and converts values between the two.
 * A change from the engine or the editor ends in controlChange, which only sets the host's
 * control; the parameter itself is written in UpdateControlValueInAlgorithm. Bypass, reset and
 * sample rate cross to the audio thread through atomics that beginRenderBlock collects at the
 * start of a block. EffectInit has to add the controls in parameter order, because the conversion
 * between control and parameter numbers is a fixed offset of 2.
 */
#include "host/rtas/DigiPluginAdapter.h"

#include "host/rtas/DigiViewAdapter.h"
#include "host/rtas/EngineFactory.h"
#include "host/rtas/ViewBackend.h"
#include "plugin/IndexedPluginParameter.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double cLinearStep = 0.001;

const PrefixDictionaryEntry cUnitPrefixes[] = {
    {"", 1.0}, {"k", 1e3}, {"M", 1e6}, {"G", 1e9}, {"T", 1e12}, {"P", 1e15},
};

// An indexed parameter's value as its list position, counted from its minimum.
long listIndex(const AbstractPluginParameter* parameter, float value) {
    // With a minimum of 2, the value 4 is list position 2; UpdateControlValueInAlgorithm adds the
    // minimum back to get 4 again.
    return long(indexed_detail::truncate(value - parameter->getMin()));
}

} // namespace

DigiPluginAdapter::DigiPluginAdapter() : plugin(createEngine()) {
    // Other methods use the engine without a null check, so construction has to fail here.
    if (!plugin)
        throw std::runtime_error("The plug-in made no engine");
    plugin->registerPluginAdapter(this);
    AddChunk(cPresetNameChunkID, "Quellmark Preset Name", cPresetNameBytes);
}

// The editor must not outlive the engine it listens to: it is closed first, as a null port
// closes it, and the view forgets this adapter; the engine then stops reporting to this adapter
// before it is deleted.
DigiPluginAdapter::~DigiPluginAdapter() {
    closeEditor();
    if (view)
        view->setPluginAdapter(nullptr);
    if (plugin) {
        plugin->registerPluginAdapter(nullptr);
        plugin.reset();
    }
}

// Null for an index out of range, which callers take as nothing to do. Control 0, for example,
// maps to index -2 and ends here.
AbstractPluginParameter* DigiPluginAdapter::findParameter(int index) const {
    return index >= 0 && index < plugin->getNumParameters() ? plugin->getParameter(index) : nullptr;
}

void DigiPluginAdapter::EffectInit() {
    // Added before the parameters so that it becomes control 1; the parameter with index 0 then
    // becomes control 2.
    AddControl(new CPluginControl_OnOff(cBypassControlID, "Master Bypass\nMstr Byp\nMBYP\nByp",
                                        false, true));
    DefineMasterBypassControlIndex(cBypassControl);
    for (int n = 0; n < plugin->getNumParameters(); ++n) {
        AbstractPluginParameter* parameter = plugin->getParameter(n);
        std::string name = parameter->getName();
        float minimum = parameter->getMin();
        float maximum = parameter->getMax();
        if (parameter->getType() == AbstractPluginParameter::cTypeFloat) {
            AddControl(new CPluginControl_Linear(OSType(n), name.c_str(), minimum, maximum,
                                                 cLinearStep, parameter->getValue(), true,
                                                 cUnitPrefixes, long(std::size(cUnitPrefixes))));
        } else {
            // One name per whole step, both ends included: a range of 0 to 3 gives four names. The
            // added half keeps the last one in.
            std::vector<std::string> names;
            // Counted in double: a float stops growing by 1 at 2^24.
            for (double v = minimum; v < double(maximum) + 0.5; v += 1.0)
                names.push_back(parameter->convertValueToString(float(v)));
            AddControl(new CPluginControl_List(OSType(n), name.c_str(), names,
                                               listIndex(parameter, parameter->getValue()), true));
        }
    }
}

void DigiPluginAdapter::UpdateControlValueInAlgorithm(long control) {
    if (control == cBypassControl) {
        auto* onOff = dynamic_cast<CPluginControl_Discrete*>(GetControl(control));
        if (!onOff)
            return;
        // The flag is stored before the reset request, and beginRenderBlock takes the request
        // before it reads the flag, so the block that resets also sees this bypass unless a later
        // update changed it.
        bool on = onOff->GetDiscrete() != 0;
        bypass.store(on);
        if (on)
            resetPending.store(true);
        return;
    }
    AbstractPluginParameter* parameter = findParameter(controlIndexToParameterIndex(int(control)));
    CPluginControl* hostControl = GetControl(control);
    if (!parameter || !hostControl)
        return;
    if (parameter->getType() == AbstractPluginParameter::cTypeFloat) {
        if (auto* continuous = dynamic_cast<CPluginControl_Continuous*>(hostControl))
            parameter->setValue(float(continuous->GetContinuous()), cParameterChangeFromHost);
    } else if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(hostControl)) {
        parameter->setValue(float(discrete->GetDiscrete()) + parameter->getMin(),
                            cParameterChangeFromHost);
    }
}

bool DigiPluginAdapter::beginRenderBlock() {
    // The exchange takes the rate and leaves 0, so each stored rate is applied once. It comes
    // before the reset, so a reset pending in the same block runs with the new rate already set.
    float rate = pendingSampleRate.exchange(0.0f);
    if (rate > 0.0f)
        plugin->getEnvironment()->setSampleRate(rate);
    if (resetPending.exchange(false))
        plugin->reset();
    return bypass.load();
}

void DigiPluginAdapter::pluginParameterChange(int index) {
    if (index != -1) {
        if (AbstractPluginParameter* parameter = findParameter(index))
            controlChange(index, parameter->getValue());
        return;
    }
    // Index -1 sends every parameter's current value to its control, as after a preset load.
    for (int n = 0; n < plugin->getNumParameters(); ++n)
        controlChange(n, plugin->getParameter(n)->getValue());
}

void DigiPluginAdapter::controlChange(int index, float value) {
    AbstractPluginParameter* parameter = findParameter(index);
    CPluginControl* hostControl = GetControl(parameterIndexToControlIndex(index));
    if (!parameter || !hostControl)
        return;
    long controlValue = 0;
    if (parameter->getType() == AbstractPluginParameter::cTypeFloat) {
        auto* linear = dynamic_cast<CPluginControl_Linear*>(hostControl);
        if (!linear)
            return;
        // The host stores its own integer control values, so the value in parameter units is
        // converted first; a control of an unexpected kind is left alone.
        controlValue = linear->ConvertContinuousToControl(double(value));
    } else {
        auto* discrete = dynamic_cast<CPluginControl_Discrete*>(hostControl);
        if (!discrete)
            return;
        controlValue = discrete->ConvertDiscreteToControl(listIndex(parameter, value));
    }
    SetControlValue(parameterIndexToControlIndex(index), controlValue);
}

void DigiPluginAdapter::startControlChange(int index) {
    if (findParameter(index))
        TouchControl(parameterIndexToControlIndex(index));
}

void DigiPluginAdapter::endControlChange(int index) {
    if (findParameter(index))
        ReleaseControl(parameterIndexToControlIndex(index));
}

ComponentResult DigiPluginAdapter::SetSampleRate(long rate) {
    // Only stored here, for the next block to pick up; of several rates set before that block, the
    // last one counts. A rate of 0 or less is not stored, since 0 means none pending, but the base
    // class still receives it.
    if (rate > 0 && plugin->getEnvironment())
        pendingSampleRate.store(float(rate));
    return CEffectProcessMIDI::SetSampleRate(rate);
}
