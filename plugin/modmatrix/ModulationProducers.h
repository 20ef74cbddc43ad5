#pragma once

#include "plugin/modmatrix/ModulationMatrix.h"

#include <vector>

// The per-slice producers of the matrix's targets. They run on the audio thread and neither
// allocate nor throw: the indices they follow were checked when the matrix was configured, and
// only valid slots, whose source and level target exist, are read.

// A target's modulated value: its smoothed static value plus source x level of each valid
// global slot, limited to the target's bounds while the target is global only.
class ModulationMatrix::GlobalModulationProducer : public wave::Source {
public:
    // The two lists are the matrix's, read at each slice.
    GlobalModulationProducer(wave::Environment* environment, Target* target,
                             const std::vector<wave::Producer*>* sourceInputs,
                             const std::vector<wave::Producer*>* modulationProducers);
    void produce(wave::Block* block, int n, int flags) override;

private:
    // The static value (resting: its block, else null) plus the slots; apart, so that the resting
    // path without slots sets up no frame for it.
    __attribute__((noinline)) void produceSum(wave::Block* block, const wave::Block* resting, int n,
                                              int flags);

    const std::vector<wave::Producer*>* modulationProducers;
    const std::vector<wave::Producer*>* sourceInputs;
    Target* target;
};

// A target of an audio class: the sum of source x level over its valid global slots, silence
// without any; no static value and no limits.
class ModulationMatrix::GlobalAudioProducer : public wave::Source {
public:
    GlobalAudioProducer(wave::Environment* environment, Target* target,
                        const std::vector<wave::Producer*>* sourceInputs,
                        const std::vector<wave::Producer*>* modulationProducers);
    void produce(wave::Block* block, int n, int flags) override;

private:
    const std::vector<wave::Producer*>* modulationProducers;
    const std::vector<wave::Producer*>* sourceInputs;
    Target* target;
};

// What the engine's nodes pull for a target's modulated value: the target's modulation producer
// passed through, or with active voices and per-voice slots the loudest voice's value.
class ModulationMatrix::GlobalTargetController : public wave::Source {
public:
    // The producer is looked up in the matrix's list at each slice, so that a producer replaced
    // during configuration is never pulled after it is gone.
    GlobalTargetController(wave::Environment* environment,
                           const std::vector<wave::Producer*>* modulationProducers,
                           const std::vector<VoiceMatrix*>* voices, Target* target,
                           int targetIndex);
    // A mute call changes nothing: the current block stays that of the last slice.
    void produce(wave::Block* block, int n, int flags) override;
    // Without a slot or a voice the value is the target's static value alone.
    bool followsSampleClock() const override;
    // The producer was replaced: the last slice's block went with it and is not shown again.
    void producerReplaced();

private:
    // No slot and no voice: the chain hands out the target's static value.
    bool staticOnly() const {
        return staticPassThrough && target->getNumAssignedSlots() == 0 &&
               (target->isGlobalOnly() || voices->empty());
    }
    // The slice through the modulation producer, or the voices' values.
    void produceChain(wave::Block* block, int n, int flags);
    // The loudest voice's value; apart, so that the common path sets up no frame for it.
    __attribute__((noinline)) void produceVoices(wave::Block* block, int n, int flags);

    const std::vector<wave::Producer*>* modulationProducers;
    Target* target;
    int32_t targetIndex;
    const std::vector<VoiceMatrix*>* voices;
    const wave::Block* previousBlock = nullptr;
    // The producer is the target's GlobalModulationProducer, whose output without slots is the
    // static value's block: while that value rests, the controller hands it out directly.
    bool staticPassThrough = false;
};

namespace modulation_detail {
// Adds source x level of each valid slot of the list whose global flag equals `global` into out,
// starting from acc (out may be acc). Returns whether any slot contributed; with start true the
// first contributor writes source x level alone and acc is not read.
bool addSlotContributions(const ModulationMatrix::Target& target, bool global,
                          const std::vector<wave::Producer*>& sourceInputs,
                          const std::vector<wave::Producer*>* voiceSourceInputs,
                          const std::vector<wave::Producer*>& levelProducers, const float* acc,
                          float* out, int n, int flags, bool start);
} // namespace modulation_detail
