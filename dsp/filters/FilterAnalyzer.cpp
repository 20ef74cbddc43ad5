#include "dsp/filters/FilterAnalyzer.h"

FilterAnalyzer::FilterAnalyzer(wave::Environment* environment)
    : wave::Filter(environment, 0), time(nullptr, 20.0f), threshold(this, 0.005f),
      inverseThreshold(1.0f / 0.005f) {
    enableResetNotifications();
}

void FilterAnalyzer::propertyChange(const AbstractProperty* property) {
    if (property == &threshold)
        inverseThreshold = 1.0f / threshold.get();
}

void FilterAnalyzer::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    float coefficient = 1000.0f / (time.get() * environment->getSampleRate());
    // A time shorter than a sample would overshoot; the follower then just takes the input.
    if (!(coefficient <= 1.0f))
        coefficient = 1.0f;
    else if (coefficient < 0.0f)
        coefficient = 0.0f;
    const float* x = in ? in->getData() : environment->getSilentBlock()->getData();
    float* y = out->getData();
    const float limit = threshold.get();
    float l = level;
    for (int i = 0; i < n; ++i) {
        l = l + (x[i] - l) * coefficient;
        y[i] = l >= limit ? 1.0f : l * inverseThreshold;
    }
    level = l;
    setConstant(false);
}
