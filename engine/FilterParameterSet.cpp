/*
 * Builds and configures the controls of one filter and passes on/off changes to the filter mixes.
 * The constructor assigns names and modulation targets, initialize then sets limits, display and
 * hints, and addToCollection registers the lot. A new value for enabled arrives in updateValue,
 * which writes it to the mixes registered earlier.
 */
#include "engine/FilterParameterSet.h"

#include "dsp/Curves.h"
#include "dsp/graph/FloatParameter.h"
#include "engine/ParameterFunctions.h"
#include "engine/ParameterHints.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "plugin/presets/ParameterCollection.h"

// The base class takes the value first. The mixes are not owned and must still exist here; with
// none registered the loop does nothing.
void FilterParameterSet::EnabledParameter::updateValue(float v) {
    IndexedPluginParameter<bool>::updateValue(v);
    for (FloatParameter* mix : mixParameters)
        *mix = v;
}

FilterParameterSet::FilterParameterSet(ModulationMatrixPlugin* plugin, const std::string& name,
                                       int freqTarget, int panTarget, int peakTarget)
    : freq(plugin, name + " Freq", freqTarget), pan(plugin, name + " Pan", panTarget),
      peak(plugin, name + " Peak", peakTarget), characteristic(plugin, name + " Characteristic"),
      response(plugin, name + " Response"), slope(plugin, name + " Slope"),
      enabled(plugin, name + " Enabled") {}

void FilterParameterSet::initialize() {
    // Half way, 0.5 gives 2.2666 + 0.5 * 13.9398 = 9.2365, or about 603 Hz.
    freq.setLimits(0.0f, 1.0f, 1.0f);
    freq.transform.setRange(cMinFreqLog2, cMaxFreqLog2);
    freq.transform.setDisplayFunction(expFreqToFreq, nullptr);
    freq.transform.setDisplayUnit("Hz");
    freq.setHint(cHintFilterCutOff);

    pan.setLimits(-3.5f, 3.5f, 0.0f);
    pan.transform.setDisplayFunction(displayFilterPan, nullptr);
    pan.setHint(cHintFilterPan);

    peak.setLimits(0.0f, 1.0f, 0.0f);
    peak.setHint(cHintFilterPeak);

    // The names follow the order of cCharacteristics, so a new entry needs the upper limit, this
    // list and that table changed together. The default 1 is Gentle.
    characteristic.setLimits(0, 5, 1);
    characteristic.setValueNames("Quellmark Lumo,Gentle,Raw,Tube,Metal,Easy Going");
    characteristic.setHint(cHintFilterCharacteristic);

    response.setLimits(GenericFilter::cLowPass, GenericFilter::cBandPass, GenericFilter::cLowPass);
    response.setValueNames("LP,HP,BP");
    response.setHint(cHintFilterResponse);

    slope.setLimits(GenericFilter::cSlope12dB, GenericFilter::cSlope48dB,
                    GenericFilter::cSlope12dB);
    slope.setValueNames("12dB,24dB,48dB");
    slope.setHint(cHintFilterSlope);

    enabled.setLimits(false, true, true);
    enabled.setValueNames("Disabled,Enabled");
    enabled.setHint(cHintFilterByPass);
}

void FilterParameterSet::addToCollection(ParameterCollection* collection) {
    collection->registerParameter(&freq);
    collection->registerParameter(&pan);
    collection->registerParameter(&peak);
    collection->registerParameter(&characteristic);
    collection->registerParameter(&response);
    collection->registerParameter(&slope);
    collection->registerParameter(&enabled);
}
