/*
 * Checks a volume stage and a controller that sums modulation sources, each pulled for a block of
 * N samples. The volume tests multiply input, volume and envelope sample by sample, then switch a
 * mute on and off between blocks. The controller tests compute the weighted sum by hand, and both
 * groups read produceCount to see whether a source was pulled.
 */
#include "dsp/modulation/ParameterController.h"
#include "dsp/modulation/VolumeFilter.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using signal_test::ConstantSource;
using signal_test::pullOnce;
using signal_test::ramp;
using signal_test::TableSource;

namespace {

constexpr int N = 64;

// The flag is public so that a test can flip it between two blocks.
struct FakeMuteController : wave::MuteController {
    bool isMute() override { return mute; }
    bool mute = false;
};

TEST(VolumeFilter, ScalesByTheVolumeAndTheEnvelope) {
    wave::Environment env(256);
    TableSource in(&env, ramp(-1.0f, 1.0f, N));
    VolumeFilter volume(&env);
    volume.setInput(&in);
    volume.volume.getParameter() = 0.5f;
    const float* out = pullOnce(env, volume, N)->getData();
    for (int i = 0; i < N; ++i)
        ASSERT_FLOAT_EQ(out[i], 0.5f * in.samples[size_t(i)]);

    // The first pull moved the table's read position on; without the rewind the second output
    // would not line up with samples[0] onwards.
    in.position = 0;
    TableSource envelope(&env, ramp(0.0f, 1.0f, N));
    volume.setEnvelopeModulator(&envelope);
    out = pullOnce(env, volume, N)->getData();
    for (int i = 0; i < N; ++i)
        ASSERT_FLOAT_EQ(out[i], in.samples[size_t(i)] * 0.5f * envelope.samples[size_t(i)]);
}

// The input's count stays at 1 through the muted block and reaches 2 once the mute is lifted.
// Sample 0 of that last block is already 1, so the signal returns without a fade.
TEST(VolumeFilter, IsSilentWithoutPullingItsInputWhileMuted) {
    wave::Environment env(256);
    ConstantSource in(&env, 1.0f);
    FakeMuteController controller;
    VolumeFilter volume(&env);
    volume.setInput(&in);
    volume.setMuteController(&controller);
    EXPECT_EQ(pullOnce(env, volume, N)->getData()[N - 1], 1.0f);
    controller.mute = true;
    const float* out = pullOnce(env, volume, N)->getData();
    EXPECT_EQ(in.produceCount, 1);
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(out[i], 0.0f);
    controller.mute = false;
    EXPECT_EQ(pullOnce(env, volume, N)->getData()[0], 1.0f);
    EXPECT_EQ(in.produceCount, 2);
}

// The base and the controller's offset give 0.3. A source's own offset is added before its depth
// applies, so the velocity gives (0.6 - 0.2) * 0.25 = 0.1. The limits act on the finished sum, not
// on its parts.
TEST(ParameterController, AddsItsSourcesToTheBaseValueWithinItsLimits) {
    wave::Environment env(256);
    TableSource lfo(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource velocity(&env, 0.6f);
    ParameterController controller(&env);
    controller.baseValue = 0.2f; // limits 0 .. 1
    controller.offset = 0.1f;
    controller.addModulationSource(&lfo, -1.0f, 1.0f, -1.0f, 1.0f);
    controller.addModulationSource(&velocity, -1.0f, 1.0f, -1.0f, 1.0f);
    // Sources are looked up by their producer's address, and the returned pointer gives access to
    // the stored depth and offset. The null checks come first because the lines below write
    // through both pointers.
    ParameterController::ModulationSource* first = controller.getModulationSource(&lfo);
    ParameterController::ModulationSource* second = controller.getModulationSource(&velocity);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller.getModulationSource(nullptr), nullptr);
    first->depth = 0.5f;
    second->depth = 0.25f;
    second->offset = -0.2f;
    const float* out = pullOnce(env, controller, N)->getData();
    for (int i = 0; i < N; ++i) {
        float expected = 0.3f + 0.5f * lfo.samples[size_t(i)] + (0.6f - 0.2f) * 0.25f;
        ASSERT_NEAR(out[i], std::clamp(expected, 0.0f, 1.0f), 1e-6f) << i;
    }
    // The ramp starts at -1, so the sum is 0.3 - 0.5 + 0.1 = -0.1, which the lower limit raises to
    // 0.
    EXPECT_EQ(out[0], 0.0f); // limited
}

// The source is connected so that a pull would show up in its count.
TEST(ParameterController, AMuteCallAdvancesWithoutPullingOrWriting) {
    wave::Environment env(256);
    ConstantSource source(&env, 1.0f);
    ParameterController controller(&env);
    controller.addModulationSource(&source, 0.0f, 1.0f, 0.0f, 1.0f);
    env.beginBlock();
    controller.produce(controller.getOwnBlock(), N, wave::cMuteCall);
    EXPECT_EQ(source.produceCount, 0);
}

} // namespace
