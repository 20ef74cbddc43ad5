#pragma once

#include "dsp/graph/WaveProducer.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

// Sources and a render loop for the tests of the modulation and signal nodes.
namespace signal_test {

// Plays a list of samples, carrying on across slices; past the end it repeats the last one.
class TableSource : public wave::Source {
public:
    explicit TableSource(wave::Environment* environment, std::vector<float> samples = {0.0f})
        : Source(environment, 0), samples(std::move(samples)) {}

    void produce(wave::Block* block, int n, int flags) override {
        ++produceCount;
        if (flags & wave::cMuteCall) {
            position += size_t(n);
            return;
        }
        float* out = block->getData();
        bool same = true;
        for (int i = 0; i < n; ++i) {
            size_t k = std::min(position + size_t(i), samples.size() - 1);
            out[i] = samples[k];
            same = same && out[i] == out[0];
        }
        position += size_t(n);
        setConstant(same && markConstant);
    }

    std::vector<float> samples;
    size_t position = 0;
    bool markConstant = true; // report one-valued blocks as constant
    int produceCount = 0;
};

// A constant value, reported as constant.
class ConstantSource : public TableSource {
public:
    ConstantSource(wave::Environment* environment, float value)
        : TableSource(environment, {value}) {}
    void set(float value) { samples.assign(1, value); }
};

// A level held for `count` samples each.
inline std::vector<float> levels(std::initializer_list<std::pair<float, int>> runs) {
    std::vector<float> out;
    for (auto [value, count] : runs)
        out.insert(out.end(), size_t(count), value);
    return out;
}

// count samples from `from` to `to` in equal steps, both ends included.
inline std::vector<float> ramp(float from, float to, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from + (to - from) * float(i) / float(count - 1));
    return out;
}

// One slice of n samples: pulls the producer and returns its current block.
inline const wave::Block* pullOnce(wave::Environment& env, wave::Producer& producer, int n) {
    env.beginBlock();
    const wave::Block* block = producer.pull(n, wave::cNormalPull);
    env.endBlock(n);
    return block;
}

// Pulls the producer for total samples in slices of at most slice samples, as the engine does,
// and returns what it output. before(sample) runs before each slice, at its first sample.
template <class Before>
std::vector<float> render(wave::Environment& env, wave::Producer& producer, int total, int slice,
                          Before before) {
    std::vector<float> out;
    out.reserve(size_t(total));
    for (int done = 0; done < total;) {
        int n = std::min(slice, total - done);
        before(done);
        env.beginBlock();
        const float* data = producer.pull(n, wave::cNormalPull)->getData();
        out.insert(out.end(), data, data + n);
        env.endBlock(n);
        done += n;
    }
    return out;
}

inline std::vector<float> render(wave::Environment& env, wave::Producer& producer, int total,
                                 int slice) {
    return render(env, producer, total, slice, [](int) {});
}

// Runs slices in which nobody pulls anything: automatic mute calls only.
inline void idle(wave::Environment& env, int total, int slice) {
    for (int done = 0; done < total; done += slice) {
        env.beginBlock();
        env.endBlock(std::min(slice, total - done));
    }
}

} // namespace signal_test
