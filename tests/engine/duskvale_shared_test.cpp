// The objects all instances share: made once by the first, released by the last, all or nothing.
#include "engine/DuskvalePlugin.h"

#include "engine/support/DuskvaleRig.h"
#include "engine/support/EngineTestHome.h"
#include "foundation/Helpers.h"
#include "foundation/VersionInfo.h"
#include "plugin/presets/PresetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

TEST(DuskvaleSharedTest, TwoInstancesShareOneSetAndTheLastReleasesIt) {
    auto first = std::make_unique<DuskvalePlugin>();
    MultiDesignFilter::Style* filterStyle = DuskvalePlugin::sFilterStyle;
    EnvelopeGenerator::Style* egStyle = DuskvalePlugin::sEGStyle;
    PresetManager* delays = DuskvalePlugin::sComponentPresetManagers[0];
    // Both pointers must be non-null here: if they were null, the equality checks below would pass
    // by comparing null with null.
    ASSERT_NE(filterStyle, nullptr);
    ASSERT_NE(egStyle, nullptr);
    auto second = std::make_unique<DuskvalePlugin>();
    EXPECT_EQ(DuskvalePlugin::sFilterStyle, filterStyle);
    EXPECT_EQ(DuskvalePlugin::sEGStyle, egStyle);
    EXPECT_EQ(DuskvalePlugin::sComponentPresetManagers[0], delays);
    EXPECT_EQ(GenericPlugin::sInstances, 2);
    // The instance that made the objects goes first, so the check after it shows that they belong
    // to the count of live instances (2 down to 1), not to their maker.
    first.reset();
    EXPECT_EQ(DuskvalePlugin::sFilterStyle, filterStyle);
    second.reset();
    EXPECT_EQ(GenericPlugin::sInstances, 0);
    EXPECT_EQ(DuskvalePlugin::sFilterStyle, nullptr);
    EXPECT_EQ(DuskvalePlugin::sEGStyle, nullptr);
    for (PresetManager* store : DuskvalePlugin::sComponentPresetManagers)
        EXPECT_EQ(store, nullptr);
}

TEST(DuskvaleSharedTest, CharacteristicsAndEnvelopeCurves) {
    DuskvalePlugin plugin;
    MultiDesignFilter::Style* style = DuskvalePlugin::sFilterStyle;
    ASSERT_EQ(style->getCount(), 6);
    EXPECT_EQ(style->get(0)->getInputGain(), 1.8f);
    // Only the characteristic at index 0 has a raised input gain; the other five stay at unity.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(style->get(i)->getInputGain(), 1.0f) << i;
    EnvelopeGenerator::Style* eg = DuskvalePlugin::sEGStyle;
    // Rising curves run 0 to 1, falling ones 1 to 0.
    EXPECT_NEAR(eg->attackCurve.lookup(0.0f), 0.0f, 1e-4f);
    // Read just short of the end, where even a straight line would still be 0.001 away from 1,
    // hence the wider tolerance than at 0.
    EXPECT_NEAR(eg->attackCurve.lookup(0.999f), 1.0f, 2e-3f);
    EXPECT_LT(eg->attackCurve.lookup(0.2f), 0.2f); // slow start, then up
    // Exact equality, with no tolerance: the upward decay has to give the very value of the attack
    // curve at this point, as release does with the downward decay below.
    EXPECT_EQ(eg->decayUpCurve.lookup(0.5f), eg->attackCurve.lookup(0.5f));
    EXPECT_NEAR(eg->decayDownCurve.lookup(0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(eg->releaseCurve.lookup(0.999f), 0.0f, 2e-3f);
    EXPECT_EQ(eg->releaseCurve.lookup(0.3f), eg->decayDownCurve.lookup(0.3f));
    EXPECT_EQ(GenericPlugin::sPresetFileVersion, 2);
}

TEST(DuskvaleSharedTest, ComponentPresetFoldersExistAfterTheFirstInstance) {
    DuskvalePlugin plugin;
    std::string base = includeTrailingPathDelimiter(GenericPlugin::sVersionInfo->getDataFolder()) +
                       "Component Presets/";
    // rfind with position 0 can match only at the very start, so it gives 0 when the path begins
    // with the temporary root and npos otherwise.
    EXPECT_EQ(base.rfind(engine_test::temporaryRoot(), 0), 0u); // never the real home
    for (const char* folder : {"Delays", "Filters", "LFO", "EG", "Slots"})
        EXPECT_TRUE(fs::is_directory(base + folder)) << folder;
    // The two LFOs map to one component type, so they share a folder; Slots has type 4, its index
    // in the folder list above, counting from 0.
    EXPECT_EQ(cTypesOfComponents[cComponentLFO1], cTypesOfComponents[cComponentLFO2]);
    EXPECT_EQ(cTypesOfComponents[cComponentSlots], 4);
}

TEST(DuskvaleSharedTest, AMissingCharacteristicLeavesNothingBehind) {
    std::string lumo = engine_test::bundleResourcesPath() + "/Lumo.fil";
    // The shared test bundle gets its file back however the test ends.
    struct Restore {
        ~Restore() { engine_test::writeCharacteristicFiles(); }
    } restore;
    fs::remove(lumo);
    // The constructor throws, so no DuskvalePlugin destructor runs for this object: the failed
    // construction itself has to take back the instance count and the shared pointers checked
    // next.
    EXPECT_ANY_THROW(DuskvalePlugin());
    EXPECT_EQ(GenericPlugin::sInstances, 0);
    EXPECT_EQ(DuskvalePlugin::sFilterStyle, nullptr);
    EXPECT_EQ(DuskvalePlugin::sEGStyle, nullptr);
    for (PresetManager* store : DuskvalePlugin::sComponentPresetManagers)
        EXPECT_EQ(store, nullptr);
    // Once the file is back, the next instance makes everything afresh.
    engine_test::writeCharacteristicFiles();
    // Declared after the guard, so it is destroyed before the guard writes the files once more.
    DuskvalePlugin plugin;
    // A count left over from the failed attempt would show here as 2.
    EXPECT_EQ(GenericPlugin::sInstances, 1);
    EXPECT_NE(DuskvalePlugin::sFilterStyle, nullptr);
    EXPECT_EQ(DuskvalePlugin::sFilterStyle->getCount(), 6);
}
