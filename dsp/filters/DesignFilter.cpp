/*
 * Supplies a state-variable filter with resonance, saturation and clip gain, taken from a style's
 * tables, from the plain filter's rule or from three fixed properties. The scalar form handles one
 * pair of frequency and peak, the lane forms four or eight, and the last pair is remembered. The
 * stamp gathers the settings that choose and shape these results.
 */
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

void DesignFilter::customizeLanes(__m128 freq, __m128 peak, int laneMask, __m128& resonance,
                                  __m128& saturation, __m128& clipGain) {
    // An empty mask has to leave here, because the search for the last set lane below relies on
    // finding one.
    if (!useStyle || !style || (laneMask & 0xF) == 0) {
        StateVariableFilter::customizeLanes(freq, peak, laneMask, resonance, saturation, clipGain);
        return;
    }
    style->getFilterParametersLanes(freq, peak, resonance, saturation, clipGain);
    // What the lane by lane form leaves behind: the last lane it customized.
    alignas(16) float freqs[4], peaks[4];
    _mm_store_ps(freqs, freq);
    _mm_store_ps(peaks, peak);
    // A mask of binary 0101 steps down from lane 3 to lane 2.
    int last = 3;
    while (!(laneMask & (1 << last)))
        --last;
    lastFrequency = freqs[last];
    lastPeak = peaks[last];
}

bool DesignFilter::customizeLanes8(const float* freq, const float* peak, float* resonance,
                                   float* saturation, float* clipGain) {
    // The table lookup comes last, so it runs only with a style in use. When it refuses, the
    // remembered pair stays unchanged too.
    if (!useStyle || !style ||
        !style->getFilterParametersLanes8(freq, peak, resonance, saturation, clipGain))
        return false;
    lastFrequency = freq[7];
    lastPeak = peak[7];
    return true;
}

bool DesignFilter::getCustomizationStamp(CustomizationStamp& stamp) const {
    // The address tells styles apart and the version tells edits of one style apart; without a
    // style both are 0.
    stamp.source = reinterpret_cast<uintptr_t>(style);
    stamp.version = style ? style->getVersion() : 0;
    stamp.values[0] = fixedClipGain.get();
    stamp.values[1] = fixedSaturation.get();
    stamp.values[2] = fixedResonance.get();
    stamp.flag = useStyle.get() ? 1 : 0;
    return true;
}

float DesignFilter::getInputScale() {
    return style ? style->getInputGain() : 1.0f;
}

void DesignFilter::propertyChange(const AbstractProperty* property) {
    if (property == &useStyle)
        resetState();
}
