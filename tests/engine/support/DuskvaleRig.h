#pragma once

#include "engine/DuskvalePlugin.h"

#include <memory>
#include <vector>

// A plug-in instance driven as the host does: parameters set from outside, audio through
// GenericPlugin::process in host blocks.
namespace engine_test {

struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;
};

class DuskvaleRig {
public:
    explicit DuskvaleRig(float sampleRate = 44100.0f);

    // By index, in the parameter's own units; applied at the next process call.
    void set(int index, float value);
    void set(AbstractPluginParameter& parameter, float value) { parameter.setValue(value, 0); }
    // Both filters off, no dry signal: what comes out is the delay lines alone.
    void wetOnly();

    // Runs the input through process in host blocks of blockSize (both channels the same signal
    // when right is empty).
    StereoBuffer run(const std::vector<float>& left, const std::vector<float>& right = {},
                     int blockSize = 256);
    StereoBuffer silence(int frames, int blockSize = 256);

    DuskvalePlugin& operator*() { return *plugin; }
    DuskvalePlugin* operator->() { return plugin.get(); }

    std::unique_ptr<DuskvalePlugin> plugin;
    // With a tempo, each host block is preceded by sync, as the host adapter does.
    float tempo = 0.0f;
};

// The engine value of a float parameter that maps through a transform, in the units it shows.
float positionForDelayTime(DuskvalePlugin& plugin, float ms);

} // namespace engine_test
