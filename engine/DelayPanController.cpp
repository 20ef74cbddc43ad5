/*
 * Converts a pan signal into two gain signals, one per output. produce pulls the pan block and
 * either computes both gains sample by sample or, when the input reports itself constant, fills
 * the outputs with one pair of gains. filledPan and filledCount remember what the last constant
 * fill left in the output blocks, so a resting pan costs no further writes. A moving pan and reset
 * both drop that memory.
 */
#include "engine/DelayPanController.h"

#include <cstring>
#include <xmmintrin.h>

namespace {
// A pan of 0.25 gives 0.75 here and 1 in rightGain; a pan of 0 leaves both at 1.
inline float leftGain(float pan) {
    return pan >= 0.0f ? 1.0f - pan : 1.0f;
}
inline float rightGain(float pan) {
    return pan >= 0.0f ? 1.0f : 1.0f + pan;
}

void fill(float* out, float value, int n) {
    const __m128 v = _mm_set1_ps(value);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, v);
    for (; i < n; ++i)
        out[i] = value;
}
} // namespace

DelayPanController::DelayPanController(wave::Environment* environment, wave::Producer* pan)
    : MultiProducer(environment, 2), panInput(pan) {}

void DelayPanController::produce(wave::Block* const* outs, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    const wave::Block* block = panInput->pull(n, flags);
    if (!block)
        return;
    const float* p = block->getData();
    float* left = outs[0]->getData();
    float* right = outs[1]->getData();
    bool constant = panInput->isConstant();
    if (constant && n > 0) {
        uint32_t bits;
        std::memcpy(&bits, p, sizeof(bits));
        // The bits are compared, not the floats, so a NaN pan matches itself and is not refilled
        // on each call. After a fill of 64 samples, a call for 32 at the same pan writes nothing,
        // while one for 128 fills again from the start.
        if (bits != filledPan || n > filledCount) {
            fill(left, leftGain(p[0]), n);
            fill(right, rightGain(p[0]), n);
            filledPan = bits;
            filledCount = n;
        }
    } else {
        // The varying gains overwrite the filled samples, so the next constant block has to write
        // them anew.
        filledCount = 0;
        // Both laws in four lanes: where pan >= 0 the left falls, elsewhere the right.
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 zero = _mm_setzero_ps();
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            __m128 pan = _mm_loadu_ps(p + i);
            __m128 positive = _mm_cmpge_ps(pan, zero);
            __m128 l =
                _mm_or_ps(_mm_and_ps(positive, _mm_sub_ps(one, pan)), _mm_andnot_ps(positive, one));
            __m128 r =
                _mm_or_ps(_mm_and_ps(positive, one), _mm_andnot_ps(positive, _mm_add_ps(one, pan)));
            _mm_storeu_ps(left + i, l);
            _mm_storeu_ps(right + i, r);
        }
        // The last one to three samples, by the same two laws as the vector loop.
        for (; i < n; ++i) {
            left[i] = leftGain(p[i]);
            right[i] = rightGain(p[i]);
        }
    }
    setOutputConstant(0, constant);
    setOutputConstant(1, constant);
}

void DelayPanController::reset() {
    MultiProducer::reset();
    filledCount = 0;
}
