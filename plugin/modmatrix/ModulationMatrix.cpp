/*
 * Builds and wires the modulation matrix: its slots, sources, targets and target classes, plus one
 * modulation producer per target. Producers and target controllers are given pointers to the
 * matrix's lists, so a configuration call that replaces an entry need not rebuild them.
 * Controllers are made on request, and noteOn lists a voice as active until voiceTracker drops it
 * once idle.
 */
#include "plugin/modmatrix/ModulationMatrix.h"

#include "plugin/modmatrix/ModulationMatrixController.h"
#include "plugin/modmatrix/ModulationProducers.h"
#include "plugin/modmatrix/ModulationVoices.h"

#include <algorithm>
#include <stdexcept>

namespace {
// Passes the count through, so the check sits inside the conversion to size_t: an unchecked -1
// would become the largest size_t and ask for an impossible amount of memory.
int checkedCount(int count) {
    if (count < 0)
        throw std::invalid_argument("a modulation matrix count is negative");
    return count;
}
} // namespace

ModulationMatrix::ModulationMatrix(wave::Environment* environment, int numSources, int numTargets,
                                   int numTargetClasses, int numSlots)
    : Component(environment), voiceTracker(environment, &activeVoices) {
    size_t sourceCount = static_cast<size_t>(checkedCount(numSources));
    size_t targetCount = static_cast<size_t>(checkedCount(numTargets));
    size_t slotCount = static_cast<size_t>(checkedCount(numSlots));
    targetClasses.resize(static_cast<size_t>(checkedCount(numTargetClasses)));

    // Reserved first: the elements never move, so pointers to them stay valid.
    slots.reserve(slotCount);
    for (int i = 0; i < numSlots; ++i)
        slots.emplace_back(this, i);
    sources.resize(sourceCount);
    targets.reserve(targetCount);
    for (size_t i = 0; i < targetCount; ++i)
        targets.emplace_back(environment);
    for (Source& source : sources)
        source.reserveSlots(numSlots);
    for (Target& target : targets)
        target.reserveSlots(numSlots);

    globalSourceInputs.assign(sourceCount, nullptr);
    globalTargetControllers.assign(targetCount, nullptr);
    // Null entries let the cleanup below delete the whole list, however far the loop got.
    modulationProducers.assign(targetCount, nullptr);
    try {
        for (size_t t = 0; t < targetCount; ++t)
            modulationProducers[t] = new GlobalModulationProducer(
                environment, &targets[t], &globalSourceInputs, &modulationProducers);
        internalController = std::make_unique<InternalController>(this);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the raw pointers are freed
        // here. If making the third producer fails, entries 0 and 1 are deleted and the rest are
        // still null.
        for (wave::Producer* producer : modulationProducers)
            delete producer;
        throw;
    }
    voiceTracker.enableAutomaticMuteCalls(wave::cMuteCallsEarly);
}

// Runs before the members are destroyed, so the targets and lists that the producers point to
// still exist. The entries of globalSourceInputs are not deleted here: the matrix does not own
// them.
ModulationMatrix::~ModulationMatrix() {
    for (wave::Producer* producer : modulationProducers)
        delete producer;
    for (wave::Producer* controller : globalTargetControllers)
        delete controller;
}

void ModulationMatrix::checkSource(int source) const {
    if (source < 0 || source >= getNumSources())
        throw std::out_of_range("modulation source index");
}

void ModulationMatrix::checkTarget(int target) const {
    if (target < 0 || target >= getNumTargets())
        throw std::out_of_range("modulation target index");
}

void ModulationMatrix::setSourceClass(int source, int sourceClass) {
    checkSource(source);
    sources[static_cast<size_t>(source)].setClass(sourceClass);
}

void ModulationMatrix::setTargetClass(int target, int targetClass) {
    checkTarget(target);
    Target& t = targets[static_cast<size_t>(target)];
    if (targetClass == -1) {
        t.setClass(nullptr);
        return;
    }
    if (targetClass < 0 || targetClass >= getNumTargetClasses())
        throw std::out_of_range("modulation target class index");
    TargetClass* c = &targetClasses[static_cast<size_t>(targetClass)];
    t.setClass(c);
    if (c->getKind() != TargetClass::cKindAudio)
        return;
    wave::Producer*& producer = modulationProducers[static_cast<size_t>(target)];
    if (dynamic_cast<GlobalAudioProducer*>(producer))
        return;
    // Controllers read the producer from this list at each slice, so none keeps the old one.
    wave::Producer* replacement =
        new GlobalAudioProducer(environment, &t, &globalSourceInputs, &modulationProducers);
    // The replacement already exists at this point: had its constructor thrown, the list would
    // still hold a live producer.
    delete producer;
    producer = replacement;
    // A controller exists only if getGlobalTargetController was called for this target earlier;
    // one made later starts with the replacement already listed.
    if (wave::Producer* controller = globalTargetControllers[static_cast<size_t>(target)])
        static_cast<GlobalTargetController*>(controller)->producerReplaced();
}

void ModulationMatrix::setGlobalSourceInput(int source, wave::Producer* input) {
    checkSource(source);
    globalSourceInputs[static_cast<size_t>(source)] = input;
}

// Accepts an index outside the matrix and answers false, whereas getGlobalSourceInput below
// indexes unchecked.
bool ModulationMatrix::isSourceGlobal(int source) const {
    return source >= 0 && source < getNumSources() &&
           globalSourceInputs[static_cast<size_t>(source)] != nullptr;
}

wave::Producer* ModulationMatrix::getGlobalSourceInput(int source) const {
    return globalSourceInputs[static_cast<size_t>(source)];
}

wave::Producer* ModulationMatrix::getGlobalModulationProducer(int target) const {
    return modulationProducers[static_cast<size_t>(target)];
}

wave::Producer* ModulationMatrix::getGlobalTargetController(int target) {
    checkTarget(target);
    wave::Producer*& controller = globalTargetControllers[static_cast<size_t>(target)];
    if (!controller)
        controller = new GlobalTargetController(environment, &modulationProducers, &activeVoices,
                                                &targets[static_cast<size_t>(target)], target);
    return controller;
}

// One pass in index order. A slot with only a source or only a target is not empty, so it is
// evaluated too.
void ModulationMatrix::updateInvalidSlots() {
    for (Slot& slot : slots) {
        if (slot.isEmpty() || slot.isValid())
            continue;
        slot.updateFlags();
        // A slot that becomes valid here needs its target's flags and its range as well, or it
        // would contribute at whatever range its level target last had.
        if (slot.isValid()) {
            // The target index is used unchecked, so this relies on a valid slot having a target
            // inside the matrix.
            targets[static_cast<size_t>(slot.getTargetIndex())].updateFlags();
            slot.updateLevelRange();
        }
    }
}

ModulationMatrix::VoiceMatrix* ModulationMatrix::createVoiceMatrix() {
    ++voiceCount;
    // Room for every voice made so far: with 8 voices created, noteOn can list all 8 without
    // push_back allocating.
    activeVoices.reserve(static_cast<size_t>(voiceCount));
    return new VoiceMatrix(this);
}

void ModulationMatrix::noteOn(VoiceMatrix* voice) {
    // A voice retriggered before it went idle is listed once: the list never outgrows its room.
    if (std::find(activeVoices.begin(), activeVoices.end(), voice) == activeVoices.end())
        activeVoices.push_back(voice);
}
