/*
 * Owns one plug-in and pushes whole signals through it, cut into host blocks, gathering output as
 * long as the left input. Successive runs use the same instance, so parameter values set earlier
 * stay in force.
 */
#include "engine/support/DuskvaleRig.h"

#include "dsp/graph/WaveEnvironment.h"

#include <algorithm>

namespace engine_test {

DuskvaleRig::DuskvaleRig(float sampleRate) : plugin(std::make_unique<DuskvalePlugin>()) {
    plugin->getEnvironment()->setSampleRate(sampleRate);
}

void DuskvaleRig::set(int index, float value) {
    plugin->getParameter(index)->setValue(value, 0);
}

void DuskvaleRig::wetOnly() {
    plugin->filter1.enabled.setValue(0.0f, 0);
    plugin->filter2.enabled.setValue(0.0f, 0);
    plugin->dryLevel.setValue(0.0f, 0);
}

StereoBuffer DuskvaleRig::run(const std::vector<float>& left, const std::vector<float>& right,
                              int blockSize) {
    std::vector<float> inL = left;
    std::vector<float> inR = right.empty() ? left : right;
    // A shorter right channel is padded with zeros and a longer one cut, so the block pointers
    // below stay inside both buffers.
    inR.resize(inL.size());
    StereoBuffer out;
    out.left.resize(inL.size());
    out.right.resize(inL.size());
    for (size_t done = 0; done < inL.size();) {
        // The last block may be short: 600 frames at 256 run as 256, 256 and 88. blockSize must be
        // positive, or done would never advance.
        int n = int(std::min<size_t>(size_t(blockSize), inL.size() - done));
        float* inputs[2] = {inL.data() + done, inR.data() + done};
        float* outputs[2] = {out.left.data() + done, out.right.data() + done};
        if (tempo > 0.0f)
            plugin->sync(tempo, 0.0f);
        plugin->process(inputs, 2, outputs, 2, n);
        done += size_t(n);
    }
    return out;
}

StereoBuffer DuskvaleRig::silence(int frames, int blockSize) {
    return run(std::vector<float>(size_t(frames), 0.0f), {}, blockSize);
}

float positionForDelayTime(DuskvalePlugin& plugin, float ms) {
    return plugin.delayLeft.delayTime.transform.invertDisplayValue(ms);
}

} // namespace engine_test
