/*
 * Builds the audio graph of one channel and rewires it when links or filter routing change. The
 * constructor creates the nodes, connects their inputs and gain controllers, and binds the
 * plug-in's parameters to them. Two inputs come from the other channel and arrive later through
 * setOtherDelayOutput and setCrossFeedback. FilterCombo rewires its own two filters when its
 * routing changes, but its users hold the pointer getOutput gave them, so initializeFilterRouting
 * must run afterwards to fetch the new one.
 */
#include "engine/DuskvaleChannel.h"

#include "dsp/GainAdjuster.h"
#include "dsp/SignalSmoother.h"
#include "dsp/filters/FilterAnalyzer.h"
#include "dsp/filters/MultiDesignFilter.h"
#include "dsp/modulation/Mixer.h"
#include "dsp/modulation/VolumeFilter.h"
#include "engine/DelayPanController.h"
#include "engine/DelayTimeController.h"

namespace {
constexpr int cFeedbackTargets[2] = {DuskvalePlugin::cTargetFeedbackLeft,
                                     DuskvalePlugin::cTargetFeedbackRight};
constexpr int cCrossFeedbackTargets[2] = {DuskvalePlugin::cTargetCrossFeedbackLeft,
                                          DuskvalePlugin::cTargetCrossFeedbackRight};
constexpr int cDelayTimeTargets[2] = {DuskvalePlugin::cTargetDelayTimeLeft,
                                      DuskvalePlugin::cTargetDelayTimeRight};
constexpr int cDelayOffsetTargets[2] = {DuskvalePlugin::cTargetDelayOffsetLeft,
                                        DuskvalePlugin::cTargetDelayOffsetRight};
constexpr float cLevelSmootherFrequency = 5.0f; // Hz
} // namespace

DuskvalePlugin::DuskvaleChannel::DuskvaleChannel(DuskvalePlugin* plugin, Type type)
    : Channel(plugin), plugin(plugin), type(type) {
    const int c = type == cRight ? 1 : 0;
    wave::Environment* env = plugin->getEnvironment();
    ModulationMatrix* matrix = plugin->getModulationMatrix();

    // The slots are addressed by number throughout: input mixer 0 host input, 1 own feedback, 2
    // cross feedback; pan mixer 0 own delay, 1 the other delay; output mixer 0 dry, 1 wet.
    inputMixer = std::make_unique<Mixer>(env, 3);
    panMixer = std::make_unique<Mixer>(env, 2);
    outputMixer = std::make_unique<Mixer>(env, 2);

    dryGate = std::make_unique<VolumeFilter>(env);
    feedbackFilters = std::make_unique<FilterCombo>(plugin, c);
    wetFilters = std::make_unique<FilterCombo>(plugin, c);

    // Their coefficients are taken now, at the construction rate, and kept.
    delayLevelSmoother = std::make_unique<SignalSmoother>(env);
    // Rectified, so that a signal swinging evenly around zero yields its level and not an average
    // near 0.
    delayLevelSmoother->rectify = 1;
    delayLevelSmoother->frequency = cLevelSmootherFrequency;
    filterLevelSmoother = std::make_unique<SignalSmoother>(env);
    filterLevelSmoother->rectify = 1;
    filterLevelSmoother->frequency = cLevelSmootherFrequency;

    feedbackGain = std::make_unique<GainAdjuster>(env);
    delayLine = std::make_unique<DelayLine>(env);

    inputMixer->getInput(0)->gain.setController(
        matrix->getGlobalTargetController(cTargetInputLevel));
    inputMixer->getInput(1)->gain.setController(
        matrix->getGlobalTargetController(cFeedbackTargets[c]));
    inputMixer->getInput(2)->gain.setController(
        matrix->getGlobalTargetController(cCrossFeedbackTargets[c]));

    outputMixer->getInput(0)->gain.setController(plugin->getDryController()->getOutput(c));
    outputMixer->getInput(1)->gain.setController(plugin->getWetController()->getOutput(c));

    delayController = std::make_unique<DelayTimeController>(
        env, matrix->getGlobalTargetController(cDelayTimeTargets[c]),
        matrix->getGlobalTargetController(cDelayOffsetTargets[c]));
    delayLine->delayTime.setController(delayController.get());

    inputMixer->getInput(0)->input = getHostInput();
    // Closes the feedback loop. feedbackGain has no input of its own until initializeFilterRouting
    // runs below.
    inputMixer->getInput(1)->input = feedbackGain.get();
    delayLine->setInput(inputMixer.get());
    dryGate->setInput(getHostInput());
    outputMixer->getInput(0)->input = dryGate.get();
    panMixer->getInput(0)->input = delayLine.get();

    // Both gains take output c, this channel's side, but from different lines' pan controllers. In
    // the left channel, with the own line at pan -1 and the other at 1, they are 1 and 0.
    panMixer->getInput(0)->gain.setController(plugin->getDelayPanController(c)->getOutput(c));
    panMixer->getInput(1)->gain.setController(plugin->getDelayPanController(1 - c)->getOutput(c));

    feedbackFilters->setInput(delayLine.get());
    wetFilters->setInput(panMixer.get());

    delayLevelSmoother->setInput(delayLine.get());
    // The order matters: the delay level is divided by the filter level. Filters that raise a
    // level of 0.2 to 0.8 give a gain of 0.25, which brings the feedback back to 0.2.
    feedbackGain->setGainInputs(delayLevelSmoother.get(), filterLevelSmoother.get());

    setOutput(outputMixer.get());
    initializeFilterRouting();
    plugin->getInputSumMixer()->getInput(c)->input = getHostInput();

    // The parameters get the addresses of properties inside the nodes, so a node that is replaced
    // later must be bound again.
    plugin->delayReadStyle.addProperty(&delayLine->readType);
    (c == 0 ? plugin->delayLeft : plugin->delayRight).sync.addProperty(&delayController->syncMode);
    (c == 0 ? plugin->feedbackLeftInvert : plugin->feedbackRightInvert)
        .addParameter(&feedbackGain->gain);
    plugin->dryEnabled.addParameter(&dryGate->volume.getParameter());
}

// The graph goes with the members, in the order of their declaration.
DuskvalePlugin::DuskvaleChannel::~DuskvaleChannel() = default;

// The constructor sets this slot's gain but leaves its input open, since the source belongs to the
// other channel.
void DuskvalePlugin::DuskvaleChannel::setOtherDelayOutput(wave::Producer* p) {
    panMixer->getInput(1)->input = p;
}

void DuskvalePlugin::DuskvaleChannel::setCrossFeedback(wave::Producer* p) {
    inputMixer->getInput(2)->input = p;
}

// With linked delays the right line reads the left channel's controller, and so its time, sync
// mode and offset. The left channel must already exist then. The right channel's own controller is
// kept, and calling this again after unlinking restores it.
void DuskvalePlugin::DuskvaleChannel::initializeDelayController() {
    DuskvaleChannel* source = this;
    if (type == cRight && plugin->getDelayLink() == DelayLink::Linked)
        source = plugin->getChannel(cLeft);
    delayLine->delayTime.setController(source->delayController.get());
}

void DuskvalePlugin::DuskvaleChannel::initializeFeedbackControllers() {
    // Gives 1 just for an unlinked right channel; the left channel and a linked right one use the
    // left targets. Cross feedback follows the same link.
    int c = type == cRight && plugin->getFeedbackLink() != DelayLink::Linked ? 1 : 0;
    ModulationMatrix* matrix = plugin->getModulationMatrix();
    inputMixer->getInput(1)->gain.setController(
        matrix->getGlobalTargetController(cFeedbackTargets[c]));
    inputMixer->getInput(2)->gain.setController(
        matrix->getGlobalTargetController(cCrossFeedbackTargets[c]));
}

void DuskvalePlugin::DuskvaleChannel::initializeFilterRouting() {
    outputMixer->getInput(1)->input = wetFilters->getOutput();
    // The gain and the filter level smoother must read the same output, or the level ratio would
    // describe a signal other than the one being scaled.
    feedbackGain->setInput(feedbackFilters->getOutput());
    filterLevelSmoother->setInput(feedbackFilters->getOutput());
}

// Reaches this channel's own controller even when the delays are linked, so a linked right line
// gets its tempo through the left channel's call.
void DuskvalePlugin::DuskvaleChannel::syncDelay(float tempo) {
    delayController->sync(tempo);
}

DuskvalePlugin::DuskvaleChannel::FilterCombo::FilterCombo(DuskvalePlugin* plugin, int channel)
    : routing(this, FilterRouting::Serial), channel(channel) {
    wave::Environment* env = plugin->getEnvironment();
    parallelMixer = std::make_unique<StaticMixer>(env, 2);
    filter1 = std::make_unique<MultiDesignFilter>(plugin->getFilterUnit(0));
    filter1->setPeakMuteController(plugin->getInputAnalyzer());
    // Half of each filter, so two filters that pass the signal unchanged add up to its original
    // level.
    parallelMixer->setInput(0, filter1.get(), 0.5f);
    filter2 = std::make_unique<MultiDesignFilter>(plugin->getFilterUnit(1));
    filter2->setPeakMuteController(plugin->getInputAnalyzer());
    parallelMixer->setInput(1, filter2.get(), 0.5f);

    // Bound after both filters exist, because a routing change leads to updateRouting, which uses
    // them.
    plugin->filterRouting.addProperty(&routing);
    FilterParameterSet* sets[2] = {&plugin->filter1, &plugin->filter2};
    MultiDesignFilter* filters[2] = {filter1.get(), filter2.get()};
    for (int i = 0; i < 2; ++i) {
        // The feedback and wet combos bind to the same parameter sets, so a change of a filter's
        // settings reaches both.
        sets[i]->enabled.addMixParameter(&filters[i]->mix);
        sets[i]->characteristic.addProperty(&filters[i]->characteristic);
        sets[i]->slope.addProperty(&filters[i]->slope);
        sets[i]->response.addProperty(&filters[i]->response);
        plugin->autoMuteSelfOsc.addProperty(&filters[i]->peakMuteSwitch);
    }

    ModulationMatrix* matrix = plugin->getModulationMatrix();
    // The cutoff has an output per channel, while the peak target is common to both channels.
    filter1->frequency.setController(plugin->getFilterController(0)->getOutput(channel));
    filter1->peak.setController(matrix->getGlobalTargetController(cTargetFilter1Peak));
    filter2->frequency.setController(plugin->getFilterController(1)->getOutput(channel));
    filter2->peak.setController(matrix->getGlobalTargetController(cTargetFilter2Peak));
    // The input is still null here; setInput repeats the wiring with the real source.
    updateRouting();
}

DuskvalePlugin::DuskvaleChannel::FilterCombo::~FilterCombo() = default;

// Must agree with updateRouting: in the serial case filter 2 ends the chain, and per channel the
// left uses filter 1 and the right filter 2.
wave::Producer* DuskvalePlugin::DuskvaleChannel::FilterCombo::getOutput() const {
    switch (routing.get()) {
    case FilterRouting::Parallel:
        return parallelMixer.get();
    case FilterRouting::PerChannel:
        return (channel == 0 ? filter1 : filter2).get();
    default:
        return filter2.get();
    }
}

void DuskvalePlugin::DuskvaleChannel::FilterCombo::updateRouting() {
    switch (routing.get()) {
    case FilterRouting::Parallel:
        filter1->setInput(input);
        filter2->setInput(input);
        break;
    // The unused filter keeps its former input, which does no harm to the result as getOutput
    // returns the other one.
    case FilterRouting::PerChannel:
        (channel == 0 ? filter1 : filter2)->setInput(input);
        break;
    default:
        filter1->setInput(input);
        filter2->setInput(filter1.get());
        break;
    }
}

void DuskvalePlugin::DuskvaleChannel::FilterCombo::setInput(wave::Producer* p) {
    // Kept so that a later routing change can wire the filters to the same source.
    input = p;
    updateRouting();
}

void DuskvalePlugin::DuskvaleChannel::FilterCombo::propertyChange(const AbstractProperty*) {
    updateRouting();
}
