#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "engine/Beta1PresetLoader.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <initializer_list>
#include <memory>
#include <vector>

// Whole-plug-in presets: the current format, else the earlier version's, converted.
//
// Both readers check the whole file before anything changes (PresetLoader::load): a file cut
// short or holding a value that is not a number changes nothing. An earlier-version file is
// converted into a full set of values first, which is then set in index order, so the engine
// never runs on a raw earlier value.

namespace {
constexpr int cBeta1SlotCount = 21;
constexpr int cBeta1SlotValues = 5 * cBeta1SlotCount;
// The earlier delay-time scale: 25 .. 2500 ms along the pot-meter curve.
constexpr float cBeta1MinDelayTime = 25.0f;
constexpr float cBeta1DelayTimeRange = 2475.0f;

// The left and right share of a level split by its balance.
float leftShare(float level, float balance) {
    return level * (balance < 0.0f ? 1.0f : 1.0f - balance);
}
float rightShare(float level, float balance) {
    return level * (balance < 0.0f ? 1.0f + balance : 1.0f);
}
} // namespace

bool DuskvalePlugin::doLoadPreset(Preset* preset) {
    const float dry = dryEnabled.getValue();
    bool ok = loadPresetWithVersion(preset, cPresetFileVersion);
    if (!ok)
        ok = loadBeta1Preset(preset);
    // "Dry Enabled" is not saved or loaded with presets, as its hint says.
    dryEnabled.setValue(dry, 0);
    return ok;
}

void DuskvalePlugin::buildBeta1Loader() {
    beta1Loader = std::make_unique<Beta1PresetLoader>(this);
    Beta1PresetLoader& loader = *beta1Loader;
    loader.addDelayParams(delayLeft);
    loader.addDelayParams(delayRight);
    loader.addParameter(delayLink);
    loader.addParameter(delayReadStyle);
    loader.addParameter(filterRouting);
    loader.addValue(&beta1Feedback);
    loader.addValue(&beta1FeedbackBalance);
    loader.addValue(&beta1Cross);
    loader.addValue(&beta1CrossBalance);
    for (ModulationTargetParameter* p : {&inputLevel, &dryLevel, &dryPan, &wetLevel, &wetPan})
        loader.addParameter(*p);
    loader.addFilterParams(filter1);
    loader.addFilterParams(filter2);
    loader.addLFOParams(lfo1Parameters);
    loader.addLFOParams(lfo2Parameters);
    loader.addParameter(receiveMidi);
    loader.addParameters(slotParameters.at(0)->source, cBeta1SlotValues);
    presetValues.resize(static_cast<size_t>(getNumParameters()));
}

bool DuskvalePlugin::loadBeta1Preset(Preset* preset) {
    if (!beta1Loader->load(preset))
        return false;
    const float feedback = beta1Feedback, feedbackBalance = beta1FeedbackBalance;
    const float cross = beta1Cross, crossBalance = beta1CrossBalance;
    std::vector<float>& values = presetValues;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = getParameter(int(i))->getValue();
    beta1Loader->applyTo(values);

    auto value = [&values](const AbstractPluginParameter& p) -> float& {
        return values[static_cast<size_t>(p.getIndex())];
    };
    auto assign = [&](const AbstractPluginParameter& p, float v) { value(p) = settleValue(p, v); };

    // What the earlier format did not have starts at its default.
    for (AbstractPluginParameter* p : std::initializer_list<AbstractPluginParameter*>{
             &delayLeft.panning, &delayRight.panning, &feedbackLink, &lfo1Parameters.polarity,
             &lfo2Parameters.polarity, &egParameters.threshold, &egParameters.midiTriggering,
             &egParameters.attack, &egParameters.decay, &egParameters.sustain,
             &egParameters.release})
        value(*p) = p->getDefault();
    for (int slot = cBeta1SlotCount; slot < cNumSlots; ++slot) {
        ModulationSlotParameterSet* set = slotParameters.at(slot);
        for (AbstractPluginParameter* p : std::initializer_list<AbstractPluginParameter*>{
                 &set->source, &set->level, &set->bypassed, &set->inverted, &set->target})
            value(*p) = p->getDefault();
    }

    // One feedback level and balance became a level per side.
    assign(delayLeft.feedback, leftShare(feedback, feedbackBalance));
    assign(delayLeft.crossFeedback, leftShare(cross, crossBalance));
    assign(delayRight.feedback, rightShare(feedback, feedbackBalance));
    assign(delayRight.crossFeedback, rightShare(cross, crossBalance));

    // The earlier delay-time scale keeps its times.
    for (DelayParameterSet* set : {&delayLeft, &delayRight}) {
        float ms = cBeta1MinDelayTime + cBeta1DelayTimeRange * potMeterCurve(value(set->delayTime));
        assign(set->delayTime, set->delayTime.transform.invertDisplayValue(ms));
    }

    // Sources and targets in today's numbering; a slot on the left feedback or cross feedback
    // gets a copy for the right one, where the earlier balance served both sides.
    feedbackSlotCopies.clear();
    for (int slot = 0; slot < cBeta1SlotCount; ++slot) {
        ModulationSlotParameterSet* set = slotParameters.at(slot);
        int source = int(value(set->source));
        if (source != 0)
            assign(set->source, float(convertBeta1SourceIndex(source - 1) + 1));
        int target = int(value(set->target));
        if (target != 0)
            assign(set->target, float(convertBeta1TargetIndex(target - 1) + 1));
        target = int(value(set->target));
        if (target == 1 + cTargetFeedbackLeft)
            feedbackSlotCopies.push_back({slot, cTargetFeedbackRight});
        else if (target == 1 + cTargetCrossFeedbackLeft)
            feedbackSlotCopies.push_back({slot, cTargetCrossFeedbackRight});
    }
    for (const FeedbackSlotCopy& copy : feedbackSlotCopies) {
        for (int slot = 0; slot < cNumSlots; ++slot) {
            ModulationSlotParameterSet* free = slotParameters.at(slot);
            if (value(free->target) != 0.0f || value(free->source) != 0.0f)
                continue;
            ModulationSlotParameterSet* from = slotParameters.at(copy.slot);
            value(free->source) = value(from->source);
            value(free->level) = value(from->level);
            value(free->bypassed) = value(from->bypassed);
            value(free->inverted) = value(from->inverted);
            assign(free->target, float(copy.target + 1));
            break;
        }
    }

    beginParameterUpdate();
    for (size_t i = 0; i < values.size(); ++i)
        getParameter(int(i))->setValue(values[i], 0);
    endParameterUpdate();
    return true;
}
