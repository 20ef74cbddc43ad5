/*
 * Builds the host parameters of a modulation matrix from two comma-separated name lists and
 * registers them with a collection slot by slot. The constructor checks the names and level
 * targets, then creates one parameter set per slot. Those sets keep pointers to the two name lists
 * held here, so this object has to stay where it is and outlive their use.
 */
#include "plugin/modmatrix/ModulationMatrixParameterSet.h"

#include "foundation/Helpers.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "plugin/presets/ParameterCollection.h"

#include <stdexcept>

ModulationMatrixParameterSet::ModulationMatrixParameterSet(
    ModulationMatrixPlugin* plugin, int numSources, const std::string& sourceNamesText,
    int numTargets, const std::string& targetNamesText, int numSlots, int firstLevelTarget)
    : plugin(plugin) {
    // A source parameter without names would have a single value and no normalised position;
    // names beyond the matrix would reach slots the matrix does not have.
    if (sourceNamesText.empty())
        throw std::invalid_argument("a modulation matrix needs source names");
    splitString(sourceNamesText, sourceNames, ',');
    splitString(targetNamesText, targetNames, ',');
    // Counted before the placeholder is added, so four names pass for four sources although the
    // list ends up with five entries.
    if (static_cast<int64_t>(sourceNames.size()) > numSources)
        throw std::invalid_argument("more source names than modulation sources");
    if (static_cast<int64_t>(targetNames.size()) > numTargets)
        throw std::invalid_argument("more target names than modulation targets");
    // The sum is formed in 64 bits and cannot overflow. With 20 targets and a first level target
    // of 12, eight slots pass and nine throw.
    if (numSlots < 0 || firstLevelTarget < 0 ||
        static_cast<int64_t>(firstLevelTarget) + numSlots > numTargets)
        throw std::invalid_argument("slot level targets outside the modulation targets");
    // The placeholders take index 0 and must be in before the slots are built, since each slot
    // derives its limits from the list size.
    sourceNames.insert(sourceNames.begin(), "< Source >");
    targetNames.insert(targetNames.begin(), "< Target >");

    slots.reserve(static_cast<size_t>(numSlots));
    for (int i = 0; i < numSlots; ++i)
        slots.push_back(std::make_unique<ModulationSlotParameterSet>(
            plugin, i, firstLevelTarget + i, &sourceNames, &targetNames));
    // Done last, so a constructor that throws leaves the plug-in without a pointer to it.
    plugin->setModMatrixParams(this);
}

ModulationMatrixParameterSet::~ModulationMatrixParameterSet() = default;

void ModulationMatrixParameterSet::addToCollection(ParameterCollection* collection) const {
    for (const auto& slot : slots) {
        collection->registerParameter(&slot->source);
        collection->registerParameter(&slot->target);
        collection->registerParameter(&slot->inverted);
        collection->registerParameter(&slot->bypassed);
        collection->registerParameter(&slot->level);
    }
}
