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

void SignalSmoother::pullPair(SignalSmoother& a, SignalSmoother& b, int n, int flags) {
    const int64_t slice = a.environment->getBlockCounter();
    // Then pulling the inputs changes nothing, and neither filter can see the other's output.
    const bool together = &a != &b && !(flags & wave::cMuteCall) &&
                          a.environment == b.environment && a.getLastBlockCounter() != slice &&
                          b.getLastBlockCounter() != slice && a.input && b.input &&
                          a.input->getLastBlockCounter() == slice &&
                          b.input->getLastBlockCounter() == slice && a.getOwnBlock() &&
                          b.getOwnBlock() && a.rectify.get() == b.rectify.get();
    if (!together) {
        a.pull(n, flags);
        b.pull(n, flags);
        return;
    }
    const float* xa = a.input->pull(n, flags)->getData();
    const float* xb = b.input->pull(n, flags)->getData();
    a.setCurrentBlock(a.getOwnBlock());
    b.setCurrentBlock(b.getOwnBlock());
    float* ya = a.getOwnBlock()->getData();
    float* yb = b.getOwnBlock()->getData();
    // Each lane computes exactly what filter computes for it.
    const bool rectified = a.rectify.get() == 1;
    const float fa = a.coefficient, fb = b.coefficient;
    const double fda = fa, fdb = fb;
    float la = a.low, ba = a.band, lb = b.low, bb = b.band;
    for (int i = 0; i < n; ++i) {
        const float va = rectified ? std::fabs(xa[i]) : xa[i];
        const float vb = rectified ? std::fabs(xb[i]) : xb[i];
        la = la + fa * ba;
        lb = lb + fb * bb;
        ba = float(double(ba) + fda * (double(va) - 2.0 * double(ba) - double(la)));
        bb = float(double(bb) + fdb * (double(vb) - 2.0 * double(bb) - double(lb)));
        ya[i] = la;
        yb[i] = lb;
    }
    a.low = la;
    a.band = ba;
    b.low = lb;
    b.band = bb;
    a.markProduced();
    b.markProduced();
}
