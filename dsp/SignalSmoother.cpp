#include "dsp/SignalSmoother.h"

#include "dsp/Curves.h"
#include "dsp/kernels/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {
const double cPi = 3.14159265358979323846;
const float cMaxCoefficient = 0.95f; // beyond it the filter would no longer be stable

// The smoothers of a group, one per lane; lanes from Count on are computed but not stored.
struct Lanes {
    const float* x[4];
    float* y[4];
    float low[4];
    float band[4];
    float coefficient[4];
    bool rectified[4];
};

// One step of every lane, operation for operation the scalar step of SignalSmoother::filter:
// the low state in single precision, the band state's update in double.
inline __m128 step(__m128 v, __m128& l, __m128& b, __m128 f, __m128d fLo, __m128d fHi) {
    const __m128d two = _mm_set1_pd(2.0);
    l = _mm_add_ps(l, _mm_mul_ps(f, b));
    auto half = [&](__m128d vd, __m128d bd, __m128d ld, __m128d fd) {
        return _mm_cvtpd_ps(
            _mm_add_pd(bd, _mm_mul_pd(fd, _mm_sub_pd(_mm_sub_pd(vd, _mm_mul_pd(two, bd)), ld))));
    };
    const __m128 lo = half(_mm_cvtps_pd(v), _mm_cvtps_pd(b), _mm_cvtps_pd(l), fLo);
    const __m128 hi = half(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_cvtps_pd(_mm_movehl_ps(b, b)),
                           _mm_cvtps_pd(_mm_movehl_ps(l, l)), fHi);
    b = _mm_movelh_ps(lo, hi);
    return l;
}

template <int Count> void smoothLanes(Lanes& lanes, int n) {
    const __m128 f = _mm_loadu_ps(lanes.coefficient);
    const __m128d fLo = _mm_cvtps_pd(f), fHi = _mm_cvtps_pd(_mm_movehl_ps(f, f));
    alignas(16) uint32_t masks[4];
    for (int k = 0; k < 4; ++k)
        masks[k] = lanes.rectified[k] ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    const __m128 magnitude = _mm_load_ps(reinterpret_cast<const float*>(masks));
    __m128 l = _mm_loadu_ps(lanes.low), b = _mm_loadu_ps(lanes.band);
    const float* const* x = lanes.x;
    float* const* y = lanes.y;
    int i = 0;
    // Four samples of the four lanes at a time, transposed in and out.
    for (; i + 4 <= n; i += 4) {
        __m128 v0 = _mm_loadu_ps(x[0] + i), v1 = _mm_loadu_ps(x[1] + i);
        __m128 v2 = _mm_loadu_ps(x[2] + i), v3 = _mm_loadu_ps(x[3] + i);
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
        __m128 o0 = step(_mm_and_ps(v0, magnitude), l, b, f, fLo, fHi);
        __m128 o1 = step(_mm_and_ps(v1, magnitude), l, b, f, fLo, fHi);
        __m128 o2 = step(_mm_and_ps(v2, magnitude), l, b, f, fLo, fHi);
        __m128 o3 = step(_mm_and_ps(v3, magnitude), l, b, f, fLo, fHi);
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        const __m128 out[4] = {o0, o1, o2, o3};
        for (int k = 0; k < Count; ++k)
            _mm_storeu_ps(y[k] + i, out[k]);
    }
    for (; i < n; ++i) {
        const __m128 v = _mm_setr_ps(x[0][i], x[1][i], x[2][i], x[3][i]);
        alignas(16) float out[4];
        _mm_store_ps(out, step(_mm_and_ps(v, magnitude), l, b, f, fLo, fHi));
        for (int k = 0; k < Count; ++k)
            y[k][i] = out[k];
    }
    _mm_storeu_ps(lanes.low, l);
    _mm_storeu_ps(lanes.band, b);
}

} // namespace

SignalSmoother::SignalSmoother(wave::Environment* environment)
    : Filter(environment, 0), frequency(this, 5.0f), rectify(this, 0) {
    enableResetNotifications();
    updateFrequency();
}

SignalSmoother::~SignalSmoother() {
    leaveGroup();
}

void SignalSmoother::group(SignalSmoother* const* list, int count) {
    count = std::clamp(count, 0, cMaxGroup);
    for (int k = 0; k < count; ++k)
        list[k]->leaveGroup();
    for (int k = 0; k < count; ++k) {
        std::copy(list, list + count, list[k]->members);
        list[k]->memberCount = count;
    }
}

void SignalSmoother::leaveGroup() {
    for (int k = 0; k < memberCount; ++k) {
        SignalSmoother* other = members[k];
        if (other == this)
            continue;
        SignalSmoother** end =
            std::remove(other->members, other->members + other->memberCount, this);
        other->memberCount = int(end - other->members);
    }
    memberCount = 0;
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
    if (memberCount > 1) {
        filterGroup(x, y, n, flags);
        return;
    }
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

void SignalSmoother::filterGroup(const float* x, float* y, int n, int flags) {
    const wave::Block* silent = environment->getSilentBlock();
    SignalSmoother* lane[cMaxGroup];
    Lanes lanes{};
    int count = 0;
    auto add = [&](SignalSmoother* s, const float* in, float* out) {
        lane[count] = s;
        lanes.x[count] = in;
        lanes.y[count] = out;
        lanes.low[count] = s->low;
        lanes.band[count] = s->band;
        lanes.coefficient[count] = s->coefficient;
        lanes.rectified[count] = s->rectify.get() == 1;
        ++count;
    };
    add(this, x, y);
    const int64_t slice = environment->getBlockCounter();
    for (int k = 0; k < memberCount; ++k) {
        SignalSmoother* s = members[k];
        // A member already produced in this slice keeps its output.
        if (s == this || s->getLastBlockCounter() == slice || !s->getOwnBlock())
            continue;
        const wave::Block* in = s->input ? s->input->pull(n, flags) : nullptr;
        add(s, (in ? in : silent)->getData(), s->getOwnBlock()->getData());
        s->setCurrentBlock(s->getOwnBlock());
        s->markProduced();
    }
    for (int k = count; k < cMaxGroup; ++k)
        lanes.x[k] = x; // computed, never stored
    switch (count) {
    case 1:
        smoothLanes<1>(lanes, n);
        break;
    case 2:
        smoothLanes<2>(lanes, n);
        break;
    case 3:
        smoothLanes<3>(lanes, n);
        break;
    default:
        smoothLanes<4>(lanes, n);
        break;
    }
    for (int k = 0; k < count; ++k) {
        lane[k]->low = lanes.low[k];
        lane[k]->band = lanes.band[k];
    }
}
