#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class DuskvalePlugin;

// Renders the engine over a fixed table of configurations and hashes the output bits of each,
// so that a change meant to leave the sound alone can prove it did. The recorded hashes live in
// tests/engine/support/output_hashes.txt.
namespace engine_test {

// A change between blocks, at a fraction of the run, as a host automates.
struct TimedChange {
    double at;
    std::function<void(DuskvalePlugin&)> apply;
};

// A MIDI message at a fraction of the run.
struct TimedMidi {
    double at;
    uint8_t status, data1, data2;
};

struct OutputHashCase {
    std::string name;
    // What the case plays at one of several host block sizes (the name without the size): cases
    // of one configuration may sound alike. Empty: the case's own name.
    std::string configuration;
    float sampleRate = 48000.0f;
    int blockSize = 64; // host block; 0: random sizes from a fixed seed
    float seconds = 1.0f;
    float tempo = 0.0f;    // with a tempo, sync precedes each block with the song position
    float tempoEnd = 0.0f; // when set, the tempo moves there linearly over the run
    bool midi = false;     // notes, controllers, pitch bend, aftertouch and program changes
    std::function<void(DuskvalePlugin&)> setup;
    // Applied once at the middle of the run, between blocks, as a host automates.
    std::function<void(DuskvalePlugin&)> halfway;
    std::vector<TimedChange> changes; // in the order of their times
    std::vector<TimedMidi> messages;  // beside the standard MIDI
    // Every run's program changes read a preset store of its own, empty unless this is set: then
    // the values it gives a fresh instance are saved there as program 0.
    std::function<void(DuskvalePlugin&)> program;
};

// The configurations where resting paths (feedback, cross feedback, filters, dry and wet) wake
// and rest again during the run, at several block sizes, and seeded random sessions of them.
void addWakeCases(std::vector<OutputHashCase>& cases);

// The configurations where modulation feeds modulation (sources on other sources' rates, on the
// envelope's stages and on slot levels) while overlapping notes start and end the envelope, at
// several block sizes, and seeded random sessions of such chains.
void addChainCases(std::vector<OutputHashCase>& cases);

// Every configuration; presetSources is the folder of the factory preset sources.
std::vector<OutputHashCase> outputHashCases(const std::string& presetSources);

// FNV-1a (64-bit) of the left then the right output samples' bits.
uint64_t renderOutputHash(const OutputHashCase& c);

using OutputHashes = std::map<std::string, uint64_t>;
// Lines "NAME HASH" (hash in 16 hex digits); '#' starts a comment line.
OutputHashes readOutputHashes(const std::string& path);
bool writeOutputHashes(const std::string& path, const OutputHashes& hashes);

// The shipped filter characteristics replace the neutral ones of the test bundle while it lives.
class ShippedCharacteristics {
public:
    ShippedCharacteristics();
    ~ShippedCharacteristics();
    ShippedCharacteristics(const ShippedCharacteristics&) = delete;
    ShippedCharacteristics& operator=(const ShippedCharacteristics&) = delete;
};

} // namespace engine_test
