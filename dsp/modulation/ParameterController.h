#pragma once

#include "dsp/graph/FloatParameter.h"
#include "dsp/graph/WaveProducer.h"

#include <memory>
#include <vector>

// A base value plus modulation: output = base + offset + the sum of (source + its offset) × its
// depth, limited to the base value's limits.
class ParameterController : public wave::Source {
public:
    class ModulationSource {
    public:
        explicit ModulationSource(wave::Environment* environment)
            : depth(environment, 0.0f), offset(environment, 0.0f) {}
        FloatParameter depth;
        FloatParameter offset;
        wave::Consumer input; // the source producer
    };

    explicit ParameterController(wave::Environment* environment);

    void addModulationSource(wave::Producer* source, float depthMin, float depthMax,
                             float offsetMin, float offsetMax);
    // The source fed by that producer, or null.
    ModulationSource* getModulationSource(wave::Producer* source) const;
    void produce(wave::Block* block, int n, int flags) override;

    FloatParameter baseValue;
    float offset = 0.0f;

private:
    std::vector<std::unique_ptr<ModulationSource>> sources;
};
