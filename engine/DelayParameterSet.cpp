/*
 * Names the six parameters of a delay line, ties them to the plug-in and gives them limits,
 * defaults, display transforms and hints. The constructor connects five of them to modulation
 * targets, while sync is a plain parameter without one. initialize sets the values' ranges, and
 * addToCollection hands the parameters over by address.
 */
#include "engine/DelayParameterSet.h"

#include "dsp/Curves.h"
#include "engine/EngineConstants.h"
#include "engine/ParameterFunctions.h"
#include "engine/ParameterHints.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "plugin/presets/ParameterCollection.h"

// The name is a common prefix: "Left" yields "Left Delay Time", "Left Sync" and so on.
DelayParameterSet::DelayParameterSet(ModulationMatrixPlugin* plugin, const std::string& name,
                                     int timeTarget, int offsetTarget, int feedbackTarget,
                                     int crossFeedbackTarget, int panTarget)
    : delayTime(plugin, name + " Delay Time", timeTarget),
      delayOffset(plugin, name + " Delay Offset", offsetTarget), sync(plugin, name + " Sync"),
      feedback(plugin, name + " Feedback", feedbackTarget),
      crossFeedback(plugin, name + " Cross Feedback", crossFeedbackTarget),
      panning(plugin, name + " Panning", panTarget) {}

void DelayParameterSet::initialize(int isRight) {
    // The default is the position that shows 350 ms, so the transform comes first.
    delayTime.transform.setFunction(potMeterCurve, potMeterCurveInverse);
    delayTime.transform.setRange(cMinDelayTime, cMaxDelayTime);
    delayTime.setLimits(0.0f, 1.0f, delayTime.transform.invertDisplayValue(350.0f));
    delayTime.transform.setDisplayFormat("%.1f");
    delayTime.transform.setDisplayUnit("ms");
    delayTime.setHint(cHintDelayTimeKnob);

    delayOffset.setLimits(-1.0f, 1.0f, 0.0f);
    // The parameter itself stays in -1 .. 1; the transform turns it into the factor, and the
    // second function turns a factor back into a position.
    delayOffset.transform.setFunction(delayOffsetToFactor, delayFactorToOffset);
    delayOffset.setHint(cHintDelayOffset);

    sync.setLimits(DelaySync::Free, DelaySync::QuarterNote, DelaySync::Free);
    sync.setValueNames(cDelaySyncNames);
    sync.setHint(cHintDelayTimeSync);

    feedback.setLimits(0.0f, 1.0f, 0.0f);
    feedback.transform.setFunction(potMeterCurve, nullptr);
    // The position 0 .. 1 is spread over 0 .. 2, so the upper part of the knob feeds back more
    // than unity gain. crossFeedback sets no range of its own.
    feedback.transform.setRange(0.0f, 2.0f);
    feedback.setHint(cHintDelayFeedback);

    crossFeedback.setLimits(0.0f, 1.0f, 0.0f);
    crossFeedback.transform.setFunction(potMeterCurve, nullptr);
    crossFeedback.setHint(cHintDelayCrossFeedback);

    // At these defaults each line is heard in its own channel alone: a pan of -1 gives gains 1 and
    // 0, a pan of 1 gives 0 and 1.
    panning.setLimits(-1.0f, 1.0f, isRight ? 1.0f : -1.0f);
    panning.setHint(cHintDelayPan);
}

void DelayParameterSet::addToCollection(ParameterCollection* collection) {
    // The collection gets pointers to members, so this object must stay in place while they are in
    // use.
    collection->registerParameter(&delayTime);
    collection->registerParameter(&delayOffset);
    collection->registerParameter(&sync);
    collection->registerParameter(&feedback);
    collection->registerParameter(&crossFeedback);
    collection->registerParameter(&panning);
}
