#pragma once

#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"

// A level follower whose output scales the filters' peak: 1 while the smoothed input stays at or
// above the threshold, falling towards 0 below it, so that a self-oscillating filter falls silent
// when no input arrives. It follows its input as it comes, without rectifying it.
class FilterAnalyzer : public wave::Filter, public PropertyOwner {
public:
    explicit FilterAnalyzer(wave::Environment* environment);

    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;
    void resetState() override { level = 0.0f; }
    void propertyChange(const AbstractProperty* property) override;

    float getLevel() const { return level; }

    Property<float> time; // milliseconds; read at every block
    Property<float> threshold;

private:
    float level = 0.0f;
    float inverseThreshold;
};
