#pragma once

#include "dsp/Curves.h"
#include "dsp/filters/DesignFilter.h"
#include "dsp/filters/GenericFilter.h"
#include "dsp/graph/WaveProducer.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

// Signals and measurements for the filter tests: everything is pulled through the graph slice by
// slice, as the engine does.
namespace filter_test {

// A sine (or, with amplitude 0, silence) whose level and frequency may change between slices.
class SineSource : public wave::Source {
public:
    SineSource(wave::Environment* environment, double hz, float amplitude)
        : Source(environment, 0), hz(hz), amplitude(amplitude) {}

    void produce(wave::Block* block, int n, int flags) override {
        const double step = 2.0 * std::numbers::pi * hz / environment->getSampleRate();
        for (int i = 0; i < n; ++i) {
            if (!(flags & wave::cMuteCall))
                block->getData()[i] = amplitude * float(std::sin(phase));
            phase = std::fmod(phase + step, 2.0 * std::numbers::pi);
        }
        setConstant(amplitude == 0.0f);
    }

    double hz;
    float amplitude;
    double phase = 0.0;
};

// A constant value block by block.
class ConstantSource : public wave::Source {
public:
    ConstantSource(wave::Environment* environment, float value)
        : Source(environment, 0), value(value) {}
    void produce(wave::Block* block, int n, int flags) override {
        if (!(flags & wave::cMuteCall))
            for (int i = 0; i < n; ++i)
                block->getData()[i] = value;
        setConstant(true);
    }
    float value;
};

// A control signal given sample by sample, never flagged constant.
class SequenceSource : public wave::Source {
public:
    SequenceSource(wave::Environment* env, std::function<float(int)> value)
        : Source(env, 0), value(std::move(value)) {}
    void produce(wave::Block* block, int n, int) override {
        for (int i = 0; i < n; ++i)
            block->getData()[i] = value(i);
        setConstant(false);
    }
    std::function<float(int)> value;
};

// A characteristic with a shape in every table.
inline void shapeStyle(DesignFilter::Style& style) {
    for (int column = 0; column < 11; ++column)
        for (int row = 0; row < 11; ++row) {
            const float freq =
                style.lowerBound + (style.upperBound - style.lowerBound) * float(column) / 10.0f;
            style.store(freq, float(row) / 10.0f, 0.1f + 0.3f * float(row + column % 3),
                        0.05f * float(column), 0.1f * float(row) + 0.01f * float(column));
        }
}

// Pulls `node` for `samples` samples in slices of `slice` and returns what it produced.
inline std::vector<float> render(wave::Environment& env, wave::Producer& node, int samples,
                                 int slice = 256) {
    std::vector<float> out;
    out.reserve(size_t(samples));
    while (int(out.size()) < samples) {
        const int n = std::min(slice, samples - int(out.size()));
        env.beginBlock();
        const float* data = node.pull(n, wave::cNormalPull)->getData();
        out.insert(out.end(), data, data + n);
        env.endBlock(n);
    }
    return out;
}

// The amplitude of the component at hz in y[from ..], by correlation with a Hann-windowed
// complex tone; the window keeps the leakage of the other harmonics far below the tone.
inline double toneAmplitude(const std::vector<float>& y, size_t from, double hz, double rate) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const size_t count = y.size() - from;
    double re = 0.0, im = 0.0, weight = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(count));
        re += window * y[from + i] * std::cos(w * double(i));
        im += window * y[from + i] * std::sin(w * double(i));
        weight += window;
    }
    return 2.0 * std::hypot(re, im) / weight;
}

inline double toDB(double ratio) {
    return 20.0 * std::log10(ratio);
}

inline double peakOf(const std::vector<float>& y, size_t from = 0) {
    double peak = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        peak = std::max(peak, double(std::fabs(y[i])));
    return peak;
}

inline bool allFinite(const std::vector<float>& y) {
    for (float v : y)
        if (!std::isfinite(v))
            return false;
    return true;
}

inline double rmsOf(const std::vector<float>& y, size_t from = 0) {
    double sum = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        sum += double(y[i]) * y[i];
    return y.size() > from ? std::sqrt(sum / double(y.size() - from)) : 0.0;
}

// Sets a filter's controls at once, without the parameters' glides.
inline void setControls(GenericFilter& filter, double hz, float peak,
                        GenericFilter::Response response, GenericFilter::Slope slope) {
    filter.frequency.getParameter().setInterpolated(freqToExpFreq(float(hz)), 0.0f);
    filter.peak.getParameter().setInterpolated(peak, 0.0f);
    filter.response = response;
    filter.slope = slope;
}

} // namespace filter_test
