#include "dsp/modulation/CycleCosineLanes.h"

#include "dsp/modulation/CycleCosine.h"

#include <emmintrin.h>

namespace {

constexpr double cTwoPi = 6.283185307179586;

inline float scalarSample(double phase, float level, float range) {
    return float(level - range * cycleCosine(cTwoPi * phase));
}

// Each constant twice, for both lanes.
struct alignas(16) Constants {
    double twoPi[2], twoOverPi[2], half[2], piOver2High[2], piOver2Low[2], limit[2], signBit[2];
    // cycleCosine's two series from the highest term down.
    double sine[8][2];
    double cosine[9][2];
};

#define DUSKVALE_PAIR(c)                                                                           \
    { c, c }
constexpr Constants cConstants = {
    DUSKVALE_PAIR(cTwoPi),
    DUSKVALE_PAIR(0.63661977236758134308),
    DUSKVALE_PAIR(0.5),
    DUSKVALE_PAIR(1.57079632673412561417e+00),
    DUSKVALE_PAIR(6.07710050650619224932e-11),
    DUSKVALE_PAIR(8.0),
    DUSKVALE_PAIR(-0.0),
    {DUSKVALE_PAIR(2.8114572543455206e-15), DUSKVALE_PAIR(-7.647163731819816e-13),
     DUSKVALE_PAIR(1.6059043836821613e-10), DUSKVALE_PAIR(-2.505210838544172e-08),
     DUSKVALE_PAIR(2.7557319223985893e-06), DUSKVALE_PAIR(-0.0001984126984126984),
     DUSKVALE_PAIR(0.008333333333333333), DUSKVALE_PAIR(-0.16666666666666666)},
    {DUSKVALE_PAIR(4.779477332387385e-14), DUSKVALE_PAIR(-1.1470745597729725e-11),
     DUSKVALE_PAIR(2.08767569878681e-09), DUSKVALE_PAIR(-2.755731922398589e-07),
     DUSKVALE_PAIR(2.48015873015873e-05), DUSKVALE_PAIR(-0.001388888888888889),
     DUSKVALE_PAIR(0.041666666666666664), DUSKVALE_PAIR(-0.5), DUSKVALE_PAIR(1.0)},
};
#undef DUSKVALE_PAIR

inline __m128d load(const double (&pair)[2]) {
    return _mm_load_pd(pair);
}

// Horner's steps lane by lane in the scalar code's order, so that each lane rounds as it does.
inline __m128d step(const double (&c)[2], __m128d z, __m128d sum) {
    return _mm_add_pd(load(c), _mm_mul_pd(z, sum));
}

// The series from term K on, unrolled at compile time.
template <int K, int N> inline __m128d horner(const double (&c)[N][2], __m128d z, __m128d sum) {
    if constexpr (K == N)
        return sum;
    else
        return horner<K + 1>(c, z, step(c[K], z, sum));
}

inline __m128d sineSeries(const Constants& k, __m128d r, __m128d z) {
    const __m128d s = horner<1>(k.sine, z, load(k.sine[0]));
    return _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, z), s));
}

inline __m128d cosineSeries(const Constants& k, __m128d z) {
    return horner<1>(k.cosine, z, load(k.cosine[0]));
}

} // namespace

void renderCosineSamples(const double* phases, float level, float range, float* out, int n) {
    // Knowing the values, the compiler would rebuild every pair from a scalar at each use; read
    // through a pointer it cannot see through, they stay operands in memory.
    const Constants* constants = &cConstants;
    __asm__("" : "+r"(constants));
    const Constants& k = *constants;
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    const __m128d levels = _mm_set1_pd(double(level)), ranges = _mm_set1_pd(double(range));
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d x = _mm_mul_pd(load(k.twoPi), _mm_loadu_pd(phases + i));
        // Outside 0 <= x < 8 (NaN too) the scalar form takes the library's cosine.
        const __m128d inRange =
            _mm_and_pd(_mm_cmpge_pd(x, _mm_setzero_pd()), _mm_cmplt_pd(x, load(k.limit)));
        if (_mm_movemask_pd(inRange) != 3) {
            out[i] = scalarSample(phases[i], level, range);
            out[i + 1] = scalarSample(phases[i + 1], level, range);
            continue;
        }
        const __m128i j =
            _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(x, load(k.twoOverPi)), load(k.half)));
        const __m128d jd = _mm_cvtepi32_pd(j);
        const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(jd, load(k.piOver2High))),
                                     _mm_mul_pd(jd, load(k.piOver2Low)));
        const __m128d z = _mm_mul_pd(r, r);
        // Each 32-bit j spread over its 64-bit lane.
        const __m128i lanes = _mm_shuffle_epi32(j, _MM_SHUFFLE(1, 1, 0, 0));
        const __m128d odd = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(lanes, one), one));
        const __m128d high = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(lanes, two), two));
        // Neighbouring phases mostly share a quadrant: only a pair that straddles two takes both
        // series.
        __m128d value;
        switch (_mm_movemask_pd(odd)) {
        case 0:
            value = cosineSeries(k, z);
            break;
        case 3:
            value = sineSeries(k, r, z);
            break;
        default:
            value = _mm_or_pd(_mm_and_pd(odd, sineSeries(k, r, z)),
                              _mm_andnot_pd(odd, cosineSeries(k, z)));
            break;
        }
        // Negated for odd j without bit 1 and for even j with it.
        const __m128d negate = _mm_and_pd(_mm_xor_pd(odd, high), load(k.signBit));
        const __m128d c = _mm_xor_pd(value, negate);
        const __m128d y = _mm_sub_pd(levels, _mm_mul_pd(ranges, c));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), _mm_cvtpd_ps(y));
    }
    for (; i < n; ++i)
        out[i] = scalarSample(phases[i], level, range);
}
