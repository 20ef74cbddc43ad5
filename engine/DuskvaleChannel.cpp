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

    inputMixer = new Mixer(env, 3);
    panMixer = new Mixer(env, 2);
    outputMixer = new Mixer(env, 2);

    dryGate = new VolumeFilter(env);
    feedbackFilters = new FilterCombo(plugin, c);
    wetFilters = new FilterCombo(plugin, c);

    // Their coefficients are taken now, at the construction rate, and kept.
    delayLevelSmoother = new SignalSmoother(env);
    delayLevelSmoother->rectify = 1;
    delayLevelSmoother->frequency = cLevelSmootherFrequency;
    filterLevelSmoother = new SignalSmoother(env);
    filterLevelSmoother->rectify = 1;
    filterLevelSmoother->frequency = cLevelSmootherFrequency;

    feedbackGain = new GainAdjuster(env);
    delayLine = new DelayLine(env);

    inputMixer->getInput(0)->gain.setController(
        matrix->getGlobalTargetController(cTargetInputLevel));
    inputMixer->getInput(1)->gain.setController(
        matrix->getGlobalTargetController(cFeedbackTargets[c]));
    inputMixer->getInput(2)->gain.setController(
        matrix->getGlobalTargetController(cCrossFeedbackTargets[c]));

    outputMixer->getInput(0)->gain.setController(plugin->getDryController()->getOutput(c));
    outputMixer->getInput(1)->gain.setController(plugin->getWetController()->getOutput(c));

    delayController =
        new DelayTimeController(env, matrix->getGlobalTargetController(cDelayTimeTargets[c]),
                                matrix->getGlobalTargetController(cDelayOffsetTargets[c]));
    delayLine->delayTime.setController(delayController);

    inputMixer->getInput(0)->input = getHostInput();
    inputMixer->getInput(1)->input = feedbackGain;
    delayLine->setInput(inputMixer);
    dryGate->setInput(getHostInput());
    outputMixer->getInput(0)->input = dryGate;
    panMixer->getInput(0)->input = delayLine;

    panMixer->getInput(0)->gain.setController(plugin->getDelayPanController(c)->getOutput(c));
    panMixer->getInput(1)->gain.setController(plugin->getDelayPanController(1 - c)->getOutput(c));

    feedbackFilters->setInput(delayLine);
    wetFilters->setInput(panMixer);

    delayLevelSmoother->setInput(delayLine);
    feedbackGain->setGainInputs(delayLevelSmoother, filterLevelSmoother);

    setOutput(outputMixer);
    initializeFilterRouting();
    plugin->getInputSumMixer()->getInput(c)->input = getHostInput();

    plugin->delayReadStyle.addProperty(&delayLine->readType);
    (c == 0 ? plugin->delayLeft : plugin->delayRight).sync.addProperty(&delayController->syncMode);
    (c == 0 ? plugin->feedbackLeftInvert : plugin->feedbackRightInvert)
        .addParameter(&feedbackGain->gain);
    plugin->dryEnabled.addParameter(&dryGate->volume.getParameter());
}

DuskvalePlugin::DuskvaleChannel::~DuskvaleChannel() {
    delete feedbackGain;
    delete delayLevelSmoother;
    delete filterLevelSmoother;
    delete delayController;
    delete delayLine;
    delete feedbackFilters;
    delete wetFilters;
    delete dryGate;
    delete inputMixer;
    delete panMixer;
    delete outputMixer;
}

void DuskvalePlugin::DuskvaleChannel::setOtherDelayOutput(wave::Producer* p) {
    panMixer->getInput(1)->input = p;
}

void DuskvalePlugin::DuskvaleChannel::setCrossFeedback(wave::Producer* p) {
    inputMixer->getInput(2)->input = p;
}

void DuskvalePlugin::DuskvaleChannel::initializeDelayController() {
    DuskvaleChannel* source = this;
    if (type == cRight && plugin->getDelayLink() == DelayLink::Linked)
        source = plugin->getChannel(cLeft);
    delayLine->delayTime.setController(source->delayController);
}

void DuskvalePlugin::DuskvaleChannel::initializeFeedbackControllers() {
    int c = type == cRight && plugin->getFeedbackLink() != DelayLink::Linked ? 1 : 0;
    ModulationMatrix* matrix = plugin->getModulationMatrix();
    inputMixer->getInput(1)->gain.setController(
        matrix->getGlobalTargetController(cFeedbackTargets[c]));
    inputMixer->getInput(2)->gain.setController(
        matrix->getGlobalTargetController(cCrossFeedbackTargets[c]));
}

void DuskvalePlugin::DuskvaleChannel::initializeFilterRouting() {
    outputMixer->getInput(1)->input = wetFilters->getOutput();
    feedbackGain->setInput(feedbackFilters->getOutput());
    filterLevelSmoother->setInput(feedbackFilters->getOutput());
}

void DuskvalePlugin::DuskvaleChannel::syncDelay(float tempo) {
    delayController->sync(tempo);
}

DuskvalePlugin::DuskvaleChannel::FilterCombo::FilterCombo(DuskvalePlugin* plugin, int channel)
    : routing(this, FilterRouting::Serial), channel(channel), plugin(plugin) {
    wave::Environment* env = plugin->getEnvironment();
    parallelMixer = new StaticMixer(env, 2);
    filter1 = new MultiDesignFilter(plugin->getFilterUnit(0));
    filter1->setPeakMuteController(plugin->getInputAnalyzer());
    parallelMixer->setInput(0, filter1, 0.5f);
    filter2 = new MultiDesignFilter(plugin->getFilterUnit(1));
    filter2->setPeakMuteController(plugin->getInputAnalyzer());
    parallelMixer->setInput(1, filter2, 0.5f);

    plugin->filterRouting.addProperty(&routing);
    FilterParameterSet* sets[2] = {&plugin->filter1, &plugin->filter2};
    MultiDesignFilter* filters[2] = {filter1, filter2};
    for (int i = 0; i < 2; ++i) {
        sets[i]->enabled.addMixParameter(&filters[i]->mix);
        sets[i]->characteristic.addProperty(&filters[i]->characteristic);
        sets[i]->slope.addProperty(&filters[i]->slope);
        sets[i]->response.addProperty(&filters[i]->response);
        plugin->autoMuteSelfOsc.addProperty(&filters[i]->peakMuteSwitch);
    }

    ModulationMatrix* matrix = plugin->getModulationMatrix();
    filter1->frequency.setController(plugin->getFilterController(0)->getOutput(channel));
    filter1->peak.setController(matrix->getGlobalTargetController(cTargetFilter1Peak));
    filter2->frequency.setController(plugin->getFilterController(1)->getOutput(channel));
    filter2->peak.setController(matrix->getGlobalTargetController(cTargetFilter2Peak));
    updateRouting();
}

DuskvalePlugin::DuskvaleChannel::FilterCombo::~FilterCombo() {
    delete parallelMixer;
    delete filter1;
    delete filter2;
}

wave::Producer* DuskvalePlugin::DuskvaleChannel::FilterCombo::getOutput() const {
    switch (routing.get()) {
    case FilterRouting::Parallel:
        return parallelMixer;
    case FilterRouting::PerChannel:
        return channel == 0 ? filter1 : filter2;
    default:
        return filter2;
    }
}

void DuskvalePlugin::DuskvaleChannel::FilterCombo::updateRouting() {
    switch (routing.get()) {
    case FilterRouting::Parallel:
        filter1->setInput(input);
        filter2->setInput(input);
        break;
    case FilterRouting::PerChannel:
        (channel == 0 ? filter1 : filter2)->setInput(input);
        break;
    default:
        filter1->setInput(input);
        filter2->setInput(filter1);
        break;
    }
}

void DuskvalePlugin::DuskvaleChannel::FilterCombo::setInput(wave::Producer* p) {
    input = p;
    updateRouting();
}

void DuskvalePlugin::DuskvaleChannel::FilterCombo::propertyChange(const AbstractProperty*) {
    updateRouting();
}
