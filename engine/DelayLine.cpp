#include "engine/DelayLine.h"

#include "dsp/Curves.h"
#include "engine/DelayLineKernels.h"
#include "engine/EngineConstants.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {
constexpr float cSmootherFrequency = 5.0f; // Hz
constexpr float cCrossfadeTime = 0.085f;   // s
constexpr int cRingSamples = 960000;       // five seconds at 192 kHz
// The crossfade gains are kept in a table up to the crossfade length at 192 kHz.
constexpr int cMaxTabledCrossfade = 16320;

bool allFinite(const float* x, int n) {
    // x - x is 0 for a finite x and NaN for an infinity or NaN; NaN survives the sum.
    __m128 acc = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 v = _mm_loadu_ps(x + i);
        acc = _mm_add_ps(acc, _mm_sub_ps(v, v));
    }
    bool finite = _mm_movemask_ps(_mm_cmpunord_ps(acc, acc)) == 0;
    for (; i < n; ++i)
        finite = finite && x[i] - x[i] == 0.0f;
    return finite;
}
// Every sample of x has the bits of x[0].
bool allSame(const float* x, int n) {
    const __m128i first = _mm_set1_epi32(_mm_cvtsi128_si32(_mm_castps_si128(_mm_load_ss(x))));
    __m128i differ = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4)
        differ = _mm_or_si128(
            differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)), first));
    bool same = _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
    for (; i < n && same; ++i)
        same = std::memcmp(x + i, x, sizeof(float)) == 0;
    return same;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}
} // namespace

namespace {
// What the smoother's input and states allow: held, one finite value in every sample (in short
// blocks looked for only where settled could follow); settled, held and a step leaves both
// states' bits as they are, so it does so for the whole block, which is that one value; finite,
// every sample finite.
struct Inspection {
    bool held = false;
    bool settled = false;
    bool finite = false;
};

// Below this many samples the loops' calls cost more than they save: the steps run inline, and
// the held test waits for a step that keeps the states.
constexpr int cShortSmoothing = 16;

Inspection inspect(const float* in, double l, double b, double fd, double qd, int n) {
    Inspection k;
    if (n > 0 && std::isfinite(in[0])) {
        const double l1 = l + fd * b;
        const double b1 = b + fd * (double(in[0]) - qd * b - l1);
        const bool keeps = sameBits(l1, l) && sameBits(b1, b);
        if ((keeps || n >= cShortSmoothing) && allSame(in, n)) {
            k.held = k.finite = true;
            k.settled = keeps;
            return k;
        }
    }
    k.finite = allFinite(in, n);
    return k;
}

// filterSimple once its input is inspected.
inline __attribute__((always_inline)) void filterSimpleKnown(const float* in, float* out, float f,
                                                             float q, double& low, double& band,
                                                             int n, Inspection k) {
    const double fd = f;
    const double qd = q;
    if (k.settled) {
        std::fill(out, out + n, float(low));
        return;
    }
    if (k.finite && n >= cShortSmoothing) {
        if (k.held)
            delaySmoothHeld(in[0], out, fd, qd, low, band, n);
        else
            delaySmooth(in, out, fd, qd, low, band, n);
        return;
    }
    double l = low;
    double b = band;
    if (k.finite) {
        for (int i = 0; i < n; ++i) {
            l = l + fd * b;
            b = b + fd * (double(in[i]) - qd * b - l);
            out[i] = float(l);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            // A time that is not a number would poison the states for good: hold instead.
            double x = std::isfinite(in[i]) ? double(in[i]) : l;
            l = l + fd * b;
            b = b + fd * (x - qd * b - l);
            out[i] = float(l);
        }
    }
    low = l;
    band = b;
}
} // namespace

void filterSimple(const float* in, float* out, float f, float q, double& low, double& band, int n) {
    filterSimpleKnown(in, out, f, q, low, band, n, inspect(in, low, band, f, q, n));
}

void filterSimplePair(const float* const in[2], float* const out[2], const float f[2],
                      const float q[2], double low[2], double band[2], int n) {
    // Each check once: a settled or unfinished smoother runs alone on what was found.
    Inspection known[2];
    for (int k = 0; k < 2; ++k)
        known[k] = inspect(in[k], low[k], band[k], f[k], q[k], n);
    if (known[0].settled || known[1].settled || !known[0].finite || !known[1].finite) {
        for (int k = 0; k < 2; ++k)
            filterSimpleKnown(in[k], out[k], f[k], q[k], low[k], band[k], n, known[k]);
        return;
    }
    // The plain loop of filterSimple in two lanes: one chain's wait covers the other's.
    const __m128d fd = _mm_setr_pd(f[0], f[1]), qd = _mm_setr_pd(q[0], q[1]);
    __m128d l = _mm_loadu_pd(low), b = _mm_loadu_pd(band);
    for (int i = 0; i < n; ++i) {
        const __m128d x = _mm_cvtps_pd(_mm_setr_ps(in[0][i], in[1][i], 0.0f, 0.0f));
        l = _mm_add_pd(l, _mm_mul_pd(fd, b));
        b = _mm_add_pd(b, _mm_mul_pd(fd, _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(qd, b)), l)));
        const __m128 y = _mm_cvtpd_ps(l);
        _mm_store_ss(out[0] + i, y);
        _mm_store_ss(out[1] + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    _mm_storeu_pd(low, l);
    _mm_storeu_pd(band, b);
}

DelayLine::DelayLine(wave::Environment* environment)
    : Producer(environment, 0), delayTime(environment, 0.0f), readType(nullptr, ReadType::Stretch),
      ring(nullptr), smoothedDelay(nullptr), smootherCoefficient(0.0f), ringLength(0) {
    enableResetNotifications();
    ring = new wave::Block(environment, cRingSamples / environment->getMaxBlockSize() + 1);
    smoothedDelay = new wave::Block(environment);
    pending.delay = new wave::Block(environment);
    ringLength = ring->getSize();
    gainTable.assign(size_t(cMaxTabledCrossfade), 0.0f);
    delayTime.getParameter().setLimits(25.0f, cMaxDelayTime, 0.0f);
    delayTime.getParameter().initialize();

    // Fixed at construction: the graph is built at 44.1 kHz, so this is the 44.1 kHz value at
    // every rate.
    float fs = environment->getSampleRate();
    float x = expFreqToFreq(freqToExpFreq(cSmootherFrequency) - freqToExpFreq(fs));
    double f = 2.0 * std::sin(M_PI * std::min(1.0, double(x)));
    smootherCoefficient = float(std::min(f, 0.95));

    enableEndBlockNotifications();
}

DelayLine::~DelayLine() {
    delete smoothedDelay;
    delete pending.delay;
    delete ring;
}

float DelayLine::limitRingSample(float x) {
    float a = std::fabs(x);
    if (a <= cRingKnee)
        return x;
    if (std::isnan(x))
        return 0.0f;
    constexpr float span = cRingCeiling - cRingKnee;
    float y = cRingKnee + span * std::tanh((a - cRingKnee) / span);
    return x < 0.0f ? -y : y;
}

int DelayLine::getCrossfadeLength() const {
    int length = int(environment->getSampleRate() * cCrossfadeTime);
    return length > 0 ? length : 1;
}

DelayLine::SampleBounds DelayLine::getSampleBounds() const {
    // At least one slice, so no read reaches samples this block has not written yet; at most the
    // ring less one slice, so no position leaves the ring at rates above 192 kHz.
    int slice = environment->getMaxBlockSize();
    return {environment->getSampleRate() * 0.001f, float(slice), float(ringLength - slice)};
}

float DelayLine::delayInSamples(float ms) const {
    return getSampleBounds().apply(ms);
}

void DelayLine::produce(wave::Block* out, int n, int flags) {
    if (flags == wave::cEndBlockCall) {
        write(n, flags);
        return;
    }
    // A mute call reads like any other, so the smoother and the heads stay in time.
    const float* times = pullTimes(n);
    smoothDelay(times, n);
    const float* s = smoothedDelay->getData();
    SampleBounds bounds = getSampleBounds();
    // One read of the type per call: a change lands at the next call.
    if (readType.get() == ReadType::Tape)
        readTape(out->getData(), s, n, bounds);
    else
        readStretch(out->getData(), s, n, bounds);
    setConstant(false);
}

const float* DelayLine::pullTimes(int n) {
    const wave::Block* times = delayTime.getOutput()->pull(n, wave::cNormalPull);
    // Without one, the shortest delay the ring serves.
    return (times ? times : environment->getSilentBlock())->getData();
}

void DelayLine::smoothDelay(const float* times, int n) {
    const int64_t slice = environment->getBlockCounter();
    if (pending.slice == slice && pending.n == n && pending.times == times) {
        // The partner smoothed this block already: take its result and states.
        std::swap(smoothedDelay, pending.delay);
        smootherLow = pending.low;
        smootherBand = pending.band;
        pending.slice = -1;
        return;
    }
    DelayLine* p = smootherPartner;
    // Only where the partner's times are there already (its own pull may not come in this
    // slice, and pulling them would move their producers' state).
    wave::Producer* otherSource = p ? p->delayTime.getOutput() : nullptr;
    const bool timesReady = otherSource && (otherSource == delayTime.getOutput() ||
                                            otherSource->getLastBlockCounter() == slice);
    if (!timesReady || p->getLastBlockCounter() == slice || p->pending.slice == slice) {
        heldTime.known = false;
        if (n < cShortSmoothing) {
            filterSimple(times, smoothedDelay->getData(), smootherCoefficient, smootherDamping,
                         smootherLow, smootherBand, n);
            return;
        }
        const AloneRun run = {slice, n, smootherLow, smootherBand, times};
        lastAlone = run;
        if (takeGuess(times, n, slice))
            return;
        if (p && p->repeats(run, *this)) {
            // Equal times from equal states (two lines set alike): the partner's result.
            std::memcpy(smoothedDelay->getData(), p->smoothedDelay->getData(),
                        sizeof(float) * size_t(n));
            smootherLow = p->smootherLow;
            smootherBand = p->smootherBand;
            return;
        }
        const Inspection k =
            inspect(times, smootherLow, smootherBand, smootherCoefficient, smootherDamping, n);
        heldTime = {k.held, k.held ? times[0] : 0.0f};
        if (!(k.held && !k.settled && p && guessFor(*p, times[0], n, slice)))
            filterSimpleKnown(times, smoothedDelay->getData(), smootherCoefficient, smootherDamping,
                              smootherLow, smootherBand, n, k);
        return;
    }
    heldTime.known = false;
    // Both smoothers in one loop. The partner's result waits in its pending block until it
    // reads in this slice; if it does not, the result is dropped and its states stay as they were.
    const float* otherTimes = p->pullTimes(n);
    const float* in[2] = {times, otherTimes};
    float* out[2] = {smoothedDelay->getData(), p->pending.delay->getData()};
    const float f[2] = {smootherCoefficient, p->smootherCoefficient};
    const float q[2] = {smootherDamping, p->smootherDamping};
    double low[2] = {smootherLow, p->smootherLow};
    double band[2] = {smootherBand, p->smootherBand};
    filterSimplePair(in, out, f, q, low, band, n);
    smootherLow = low[0];
    smootherBand = band[0];
    p->pending = {p->pending.delay, low[1], band[1], otherTimes, n, slice, {}, 0.0, 0.0};
}

bool DelayLine::guessFor(DelayLine& other, float time, int n, int64_t slice) {
    // Only for a partner that has not read yet, whose last block held one time, and whose
    // smoother that time would not leave settled (it would then just fill its block).
    if (!other.heldTime.known || other.getLastBlockCounter() == slice ||
        other.pending.slice == slice)
        return false;
    const float guess = other.heldTime.value;
    const double of = other.smootherCoefficient, oq = other.smootherDamping;
    const double l1 = other.smootherLow + of * other.smootherBand;
    const double b1 = other.smootherBand + of * (double(guess) - oq * other.smootherBand - l1);
    if (sameBits(l1, other.smootherLow) && sameBits(b1, other.smootherBand))
        return false;
    const float x[2] = {time, guess};
    float* out[2] = {smoothedDelay->getData(), other.pending.delay->getData()};
    const double f[2] = {smootherCoefficient, of}, q[2] = {smootherDamping, oq};
    double low[2] = {smootherLow, other.smootherLow};
    double band[2] = {smootherBand, other.smootherBand};
    delaySmoothHeldPair(x, out, f, q, low, band, n);
    smootherLow = low[0];
    smootherBand = band[0];
    Pending& next = other.pending;
    next = {next.delay, low[1],        band[1],           nullptr,           n,
            slice,      {true, guess}, other.smootherLow, other.smootherBand};
    return true;
}

bool DelayLine::takeGuess(const float* times, int n, int64_t slice) {
    if (pending.slice != slice || !pending.guess.known || pending.n != n ||
        !sameBits(pending.fromLow, smootherLow) || !sameBits(pending.fromBand, smootherBand) ||
        std::memcmp(times, &pending.guess.value, sizeof(float)) != 0 || !allSame(times, n))
        return false;
    std::swap(smoothedDelay, pending.delay);
    smootherLow = pending.low;
    smootherBand = pending.band;
    heldTime = pending.guess;
    pending.slice = -1;
    return true;
}

bool DelayLine::repeats(const AloneRun& run, const DelayLine& other) const {
    const AloneRun& mine = lastAlone;
    return mine.slice == run.slice && mine.n == run.n && sameBits(mine.low, run.low) &&
           sameBits(mine.band, run.band) &&
           std::memcmp(&smootherCoefficient, &other.smootherCoefficient, sizeof(float)) == 0 &&
           std::memcmp(&smootherDamping, &other.smootherDamping, sizeof(float)) == 0 &&
           (mine.times == run.times ||
            std::memcmp(mine.times, run.times, sizeof(float) * size_t(run.n)) == 0);
}

void DelayLine::pairSmoother(DelayLine* partner) {
    smootherPartner = partner;
    pending.slice = -1;
}

void DelayLine::readTape(float* out, const float* s, int n, const SampleBounds& bounds) {
    currentHead = -1;
    const float* r = ring->getData();
    const int N = ringLength;
    // The bounds keep every position within [w + i + one slice, w + N + i - one slice], so the
    // index lies in [0, 2N - 1) and one subtraction wraps it where the ring's remainder would.
    assert(n <= environment->getMaxBlockSize());
    const int base = writePosition + N;
    int i = delayReadTape(out, s, n, r, N, base, bounds.rate, bounds.lo, bounds.hi);
    for (; i < n; ++i) {
        float position = float(base + i) - bounds.apply(s[i]);
        int k = int(position);
        int ka = k >= N ? k - N : k;
        int kb = ka + 1 == N ? 0 : ka + 1;
        float a = r[ka];
        float b = r[kb];
        out[i] = a + (position - float(k)) * (b - a);
    }
}

const float* DelayLine::crossfadeGains(int length, int end) {
    if (length > int(gainTable.size()))
        return nullptr;
    if (length != gainTableLength) {
        gainTableLength = length;
        gainTableFilled = 0;
    }
    // Filled as the crossfade first reaches each position, so no call pays for a whole table.
    const float step = 1.0f / float(length);
    for (; gainTableFilled < end; ++gainTableFilled)
        gainTable[size_t(gainTableFilled)] = convertGain(1.0f - float(gainTableFilled) * step);
    return gainTable.data();
}

void DelayLine::readStretch(float* out, const float* s, int n, const SampleBounds& bounds) {
    const float* r = ring->getData();
    const int N = ringLength;
    const int L = getCrossfadeLength();
    if (currentHead == -1) {
        crossfadePosition = 0;
        currentHead = 0;
        headPositions[0] = (writePosition + N - int(bounds.apply(s[0]))) % N;
    }
    // A change of rate can shorten the crossfade under one already further along.
    if (crossfadePosition > L)
        crossfadePosition = L;
    int i = 0;
    while (i < n) {
        if (crossfadePosition == L) {
            currentHead = 1 - currentHead;
            crossfadePosition = 0;
        }
        if (crossfadePosition == 0)
            headPositions[1 - currentHead] = (writePosition + i + N - int(bounds.apply(s[i]))) % N;
        int& out0 = headPositions[currentHead];
        int& in0 = headPositions[1 - currentHead];
        // A stretch without a crossfade start, a head wrap or the end of the call.
        int m = std::min({n - i, L - crossfadePosition, N - out0, N - in0});
        const int c = crossfadePosition;
        if (const float* gains = crossfadeGains(L, c + m))
            delayCrossfade(out + i, r + out0, r + in0, gains + c, m);
        else
            for (int j = 0; j < m; ++j) {
                float g = convertGain(1.0f - float(c + j) * (1.0f / float(L)));
                out[i + j] = g * r[out0 + j] + (1.0f - g) * r[in0 + j];
            }
        out0 = out0 + m == N ? 0 : out0 + m;
        in0 = in0 + m == N ? 0 : in0 + m;
        crossfadePosition += m;
        i += m;
    }
}

void DelayLine::write(int n, int flags) {
    float* r = ring->getData();
    const int N = ringLength;
    const float* in = nullptr;
    if (input && !(flags & wave::cMuteCall)) {
        const wave::Block* block = input->pull(n, flags);
        in = block ? block->getData() : nullptr;
    }
    int w = writePosition;
    for (int j = 0; j < n;) {
        int m = std::min(n - j, N - w);
        // Without an input the ring hears silence.
        if (in)
            storeLimited(r + w, in + j, m);
        else
            std::fill(r + w, r + w + m, 0.0f);
        j += m;
        w = w + m == N ? 0 : w + m;
    }
    writePosition = w;
}

void DelayLine::storeLimited(float* to, const float* from, int n) {
    delayStoreLimited(to, from, n, cRingKnee, limitRingSample);
}

void DelayLine::resetState() {
    ring->reset();
    currentHead = -1;
    headPositions[0] = headPositions[1] = 0;
    writePosition = 0;
}
