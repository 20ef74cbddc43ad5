#include "dsp/SignalSmoother.h"

#include "dsp/Curves.h"
#include "dsp/kernels/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const double cPi = 3.14159265358979323846;
const float cMaxCoefficient = 0.95f; // beyond it the filter would no longer be stable
} // namespace

SignalSmoother::SignalSmoother(wave::Environment* environment)
    : Filter(environment, 0), frequency(this, 5.0f), rectify(this, 0) {
    enableResetNotifications();
    updateFrequency();
}

void SignalSmoother::updateFrequency() {
    float relative =
        expFreqToFreq(freqToExpFreq(frequency.get()) - freqToExpFreq(environment->getSampleRate()));
    // Up to half the sample rate: past it the sine would fall again, to 0 at the sample rate,
    // and a frequency that high would freeze the smoother instead of letting it follow at once.
    double f = 2.0 * std::sin(cPi * std::min(double(relative), 0.5));
    // Also a frequency that gives no number.
    coefficient = f <= double(cMaxCoefficient) ? float(f) : cMaxCoefficient;
}

void SignalSmoother::propertyChange(const AbstractProperty*) {
    updateFrequency();
}

void SignalSmoother::resetState() {
    band = 0.0f;
    low = 0.0f;
}

void SignalSmoother::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    if ((flags & wave::cMuteCall) || !out)
        return;
    float* y = out->getData();
    const float* x = (in ? in : environment->getSilentBlock())->getData();
    const bool rectified = rectify.get() == 1;
    // The states live in registers for the loop; y may be x.
    const float f = coefficient;
    const double fd = f;
    float l = low;
    float b = band;
    for (int i = 0; i < n; ++i) {
        const float v = rectified ? std::fabs(x[i]) : x[i];
        l = l + f * b;
        b = float(double(b) + fd * (double(v) - 2.0 * double(b) - double(l)));
        y[i] = l;
    }
    low = l;
    band = b;
}
