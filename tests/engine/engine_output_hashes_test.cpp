// The engine's output bits over many configurations, against the hashes recorded in
// tests/engine/support/output_hashes.txt. A change that means to alter the sound records them
// again with DUSKVALE_RECORD_OUTPUT_HASHES=1 (see the file's header).
#include "engine/support/OutputHashes.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string sourceDir() {
    const char* dir = std::getenv("DUSKVALE_SOURCE_DIR");
    return dir ? std::string(dir)
               : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

std::string hex(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

TEST(EngineOutputHashes, EveryConfigurationSoundsAsRecorded) {
    const std::string file = sourceDir() + "/tests/engine/support/output_hashes.txt";
    const auto cases = engine_test::outputHashCases(sourceDir() + "/resources/presets");
    ASSERT_GT(cases.size(), 100u);

    engine_test::ShippedCharacteristics characteristics;
    engine_test::OutputHashes rendered;
    for (const engine_test::OutputHashCase& c : cases) {
        ASSERT_EQ(rendered.count(c.name), 0u) << "two configurations named " << c.name;
        rendered[c.name] = engine_test::renderOutputHash(c);
    }

    const char* record = std::getenv("DUSKVALE_RECORD_OUTPUT_HASHES");
    if (record && *record && std::string(record) != "0") {
        ASSERT_TRUE(engine_test::writeOutputHashes(file, rendered)) << "cannot write " << file;
        std::printf("recorded %zu output hashes in %s\n", rendered.size(), file.c_str());
        return;
    }
    const engine_test::OutputHashes recorded = engine_test::readOutputHashes(file);
    ASSERT_FALSE(recorded.empty()) << "no hashes in " << file;
    int changed = 0;
    for (const auto& [name, hash] : rendered) {
        auto it = recorded.find(name);
        if (it == recorded.end()) {
            ADD_FAILURE() << "configuration " << name << " has no recorded hash";
        } else if (it->second != hash) {
            ADD_FAILURE() << "configuration " << name << " changed its output: recorded "
                          << hex(it->second) << ", now " << hex(hash);
            ++changed;
        }
    }
    for (const auto& [name, hash] : recorded)
        EXPECT_EQ(rendered.count(name), 1u) << "recorded configuration " << name << " is gone";
    EXPECT_EQ(changed, 0) << "of " << rendered.size() << " configurations";
}

} // namespace
