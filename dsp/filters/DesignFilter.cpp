#include "dsp/filters/DesignFilter.h"

DesignFilter::DesignFilter(wave::Environment* environment, Style* style)
    : StateVariableFilter(environment, style ? style->getClipTable() : sDefaultClipTable),
      fixedClipGain(nullptr, 0.1f, 10.0f, 0.1f), fixedSaturation(nullptr, 0.0f, 0.1f, 0.0f),
      fixedResonance(nullptr, 0.0f, 5.0f, 0.0f), useStyle(this, true), style(style) {
    resetState();
}

void DesignFilter::customize(float freq, float peak, float& resonance, float& saturation,
                             float& clipGain) {
    lastFrequency = freq;
    lastPeak = peak;
    if (useStyle) {
        if (style)
            style->getFilterParameters(freq, peak, resonance, saturation, clipGain);
        else
            StateVariableFilter::customize(freq, peak, resonance, saturation, clipGain);
        return;
    }
    clipGain = fixedClipGain;
    resonance = fixedResonance;
    // The saturation only comes in with some resonance to tame.
    saturation = fixedResonance >= 0.1f ? fixedSaturation.get() : 0.0f;
}

float DesignFilter::getInputScale() {
    return style ? style->getInputGain() : 1.0f;
}

void DesignFilter::propertyChange(const AbstractProperty* property) {
    if (property == &useStyle)
        resetState();
}
