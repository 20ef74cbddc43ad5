// The engine's output bits over many configurations, against the hashes recorded in
// tests/engine/support/output_hashes.txt. A change that means to alter the sound records them
// again with DUSKVALE_RECORD_OUTPUT_HASHES=1 (see the file's header).
#include "engine/support/OutputHashes.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// Configurations allowed to sound as another, each with why. Any other that sounds as another
// (or as the defaults) never lets what it is named for reach the output, so its hash could not
// fail for that.
struct SoundsAlike {
    const char* name;
    const char* as;
    const char* why;
};
const SoundsAlike cSoundsAlike[] = {
    {"midi_received_disabled", "feedback", "the same settings, and the MIDI it adds is shut out"},
};

// The configuration a case is allowed to sound as, or its own name.
std::string soundsAs(const std::string& name) {
    for (const SoundsAlike& alike : cSoundsAlike)
        if (name == alike.name)
            return alike.as;
    return name;
}

// Each case sounds unlike every case of another configuration, but those allowed above; every
// allowance still holds.
void expectEachSoundsItsOwn(const std::vector<engine_test::OutputHashCase>& cases,
                            const engine_test::OutputHashes& rendered) {
    std::map<uint64_t, std::vector<const engine_test::OutputHashCase*>> byHash;
    for (const engine_test::OutputHashCase& c : cases)
        byHash[rendered.at(c.name)].push_back(&c);
    auto configuration = [](const engine_test::OutputHashCase& c) {
        return c.configuration.empty() ? c.name : c.configuration;
    };
    for (const auto& [hash, alike] : byHash)
        for (size_t i = 1; i < alike.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const std::string& a = alike[j]->name;
                const std::string& b = alike[i]->name;
                if (configuration(*alike[i]) == configuration(*alike[j]) ||
                    soundsAs(a) == soundsAs(b))
                    continue;
                ADD_FAILURE() << b << " sounds as " << a << " (" << hex(hash) << ")"
                              << (a == "defaults" ? ": nothing it sets reaches the output" : "");
                break;
            }
    for (const SoundsAlike& alike : cSoundsAlike) {
        const auto a = rendered.find(alike.name);
        const auto b = rendered.find(alike.as);
        EXPECT_TRUE(a != rendered.end() && b != rendered.end() && a->second == b->second)
            << alike.name << " no longer sounds as " << alike.as << " (" << alike.why
            << "): drop its allowance";
    }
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
    expectEachSoundsItsOwn(cases, rendered);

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
