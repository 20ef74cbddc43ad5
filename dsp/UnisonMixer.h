#pragma once

#include "dsp/graph/WaveMultiProducer.h"

#include <vector>

// Mixes stereo sources, each with a gain signal and a pan, into two outputs. A negative pan
// attenuates the right side, a positive one the left.
class UnisonMixer : public wave::MultiProducer {
public:
    struct Source {
        wave::Producer* left;
        wave::Producer* right;
        wave::Producer* gain;
        float pan;
    };

    UnisonMixer(wave::Environment* environment, int reservedSources);

    // While the graph is built; none of the producers is owned.
    void addSource(wave::Producer* gain, wave::Producer* left, wave::Producer* right, float pan);
    void clearAll() { sources.clear(); }
    void produce(wave::Block* const* blocks, int n, int flags) override;

private:
    std::vector<Source> sources;
};
