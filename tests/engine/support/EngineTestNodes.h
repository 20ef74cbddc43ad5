#pragma once

#include "dsp/graph/WaveProducer.h"
#include "dsp/support/signal_test_nodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Sources and a render loop for the delay engine's node tests.
namespace engine_test {

// Plays a list of samples across slices, then silence (or its last sample when holdLast is set).
class SampleSource : public wave::Source {
public:
    explicit SampleSource(wave::Environment* environment, std::vector<float> samples = {})
        : Source(environment, 0), samples(std::move(samples)) {}

    void produce(wave::Block* block, int n, int flags) override {
        if (!(flags & wave::cMuteCall)) {
            float* out = block->getData();
            for (int i = 0; i < n; ++i)
                out[i] = at(position + size_t(i));
        }
        position += size_t(n);
        setConstant(false);
    }
    float at(size_t k) const {
        if (k < samples.size())
            return samples[k];
        return holdLast && !samples.empty() ? samples.back() : 0.0f;
    }

    std::vector<float> samples;
    size_t position = 0;
    bool holdLast = false;
};

// A value set from outside, reported constant.
class ValueSource : public wave::Source {
public:
    ValueSource(wave::Environment* environment, float value)
        : Source(environment, 0), value(value) {}
    void produce(wave::Block* block, int n, int) override {
        std::fill(block->getData(), block->getData() + n, value);
        setConstant(true);
    }
    float value;
};

// The render loop of the signal node tests.
using signal_test::render;

// Indices of the samples whose magnitude exceeds threshold.
inline std::vector<size_t> nonZeroIndices(const std::vector<float>& x, float threshold = 0.0f) {
    std::vector<size_t> result;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            result.push_back(i);
    return result;
}

// The mean frequency of a signal from its rising zero crossings within [from, to), in cycles per
// sample; 0 with fewer than two crossings.
inline double zeroCrossingFrequency(const std::vector<float>& x, size_t from, size_t to) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count >= 2 ? double(count - 1) / (last - first) : 0.0;
}

} // namespace engine_test
