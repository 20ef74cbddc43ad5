/*
 * Builds the engine in a rig, checks its count of 180 parameters and renders 1000 silent samples.
 */
#include "engine/DuskvalePlugin.h"

#include "engine/support/DuskvaleRig.h"

#include <gtest/gtest.h>

using engine_test::DuskvaleRig;

TEST(DuskvalePluginTest, SmokeConstructsAndProcesses) {
    DuskvaleRig rig;
    EXPECT_EQ(rig->getNumParameters(), 180);
    auto out = rig.silence(1000);
    EXPECT_EQ(out.left.size(), 1000u);
}
