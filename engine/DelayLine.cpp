#include "engine/DelayLine.h"

#include "dsp/Curves.h"
#include "engine/EngineConstants.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float cSmootherFrequency = 5.0f; // Hz
constexpr float cCrossfadeTime = 0.085f;   // s
constexpr int cRingSamples = 960000;       // five seconds at 192 kHz
} // namespace

void filterSimple(const float* in, float* out, float f, float q, double& low, double& band, int n) {
    double l = low;
    double b = band;
    for (int i = 0; i < n; ++i) {
        // A time that is not a number would poison the states for good: hold instead.
        double x = std::isfinite(in[i]) ? double(in[i]) : l;
        l = l + double(f) * b;
        b = b + double(f) * (x - double(q) * b - l);
        out[i] = float(l);
    }
    low = l;
    band = b;
}

DelayLine::DelayLine(wave::Environment* environment)
    : Producer(environment, 0), delayTime(environment, 0.0f), readType(nullptr, ReadType::Stretch),
      ring(nullptr), smoothedDelay(nullptr), smootherCoefficient(0.0f), ringLength(0) {
    enableResetNotifications();
    ring = new wave::Block(environment, cRingSamples / environment->getMaxBlockSize() + 1);
    smoothedDelay = new wave::Block(environment);
    ringLength = ring->getSize();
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
    const wave::Block* times = delayTime.getOutput()->pull(n, wave::cNormalPull);
    if (!times)
        times = environment->getSilentBlock(); // the shortest delay the ring serves
    float* s = smoothedDelay->getData();
    filterSimple(times->getData(), s, smootherCoefficient, smootherDamping, smootherLow,
                 smootherBand, n);
    SampleBounds bounds = getSampleBounds();
    // One read of the type per call: a change lands at the next call.
    if (readType.get() == ReadType::Tape)
        readTape(out->getData(), s, n, bounds);
    else
        readStretch(out->getData(), s, n, bounds);
    setConstant(false);
}

void DelayLine::readTape(float* out, const float* s, int n, const SampleBounds& bounds) {
    currentHead = -1;
    const float* r = ring->getData();
    const int N = ringLength;
    for (int i = 0; i < n; ++i) {
        float position = float(writePosition + N + i) - bounds.apply(s[i]);
        int k = int(position);
        float a = r[k % N];
        float b = r[(k + 1) % N];
        out[i] = a + (position - float(k)) * (b - a);
    }
}

void DelayLine::readStretch(float* out, const float* s, int n, const SampleBounds& bounds) {
    const float* r = ring->getData();
    const int N = ringLength;
    const int L = getCrossfadeLength();
    const float step = 1.0f / float(L);
    if (currentHead == -1) {
        crossfadePosition = 0;
        currentHead = 0;
        headPositions[0] = (writePosition + N - int(bounds.apply(s[0]))) % N;
    }
    // A change of rate can shorten the crossfade under one already further along.
    if (crossfadePosition > L)
        crossfadePosition = L;
    for (int i = 0; i < n; ++i) {
        if (crossfadePosition == L) {
            currentHead = 1 - currentHead;
            crossfadePosition = 0;
        }
        if (crossfadePosition == 0)
            headPositions[1 - currentHead] =
                (writePosition + i + N - int(bounds.apply(s[i]))) % N;
        float g = convertGain(1.0f - float(crossfadePosition) * step);
        out[i] = g * r[headPositions[currentHead]] + (1.0f - g) * r[headPositions[1 - currentHead]];
        headPositions[0] = headPositions[0] + 1 == N ? 0 : headPositions[0] + 1;
        headPositions[1] = headPositions[1] + 1 == N ? 0 : headPositions[1] + 1;
        ++crossfadePosition;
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
    for (int j = 0; j < n; ++j) {
        // Without an input the ring hears silence.
        r[w] = in ? limitRingSample(in[j]) : 0.0f;
        w = w + 1 == N ? 0 : w + 1;
    }
    writePosition = w;
}

void DelayLine::resetState() {
    ring->reset();
    currentHead = -1;
    headPositions[0] = headPositions[1] = 0;
    writePosition = 0;
}
