#pragma once

#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <memory>
#include <string>
#include <vector>

class ModulationMatrixPlugin;
class ParameterCollection;

// Every slot of the matrix as five host parameters, slot by slot, with the source and target
// name lists that the slots' index parameters show.
class ModulationMatrixParameterSet {
public:
    // The names are comma-separated; "< Source >" and "< Target >" are put first. Registers the
    // slots' parameters with the plug-in and stores itself there. Throws std::invalid_argument,
    // before registering anything, for an empty source list, for more names than the matrix has
    // sources or targets, and for level targets outside the targets.
    ModulationMatrixParameterSet(ModulationMatrixPlugin* plugin, int numSources,
                                 const std::string& sourceNames, int numTargets,
                                 const std::string& targetNames, int numSlots,
                                 int firstLevelTarget);
    ModulationMatrixParameterSet(const ModulationMatrixParameterSet&) = delete;
    ModulationMatrixParameterSet& operator=(const ModulationMatrixParameterSet&) = delete;
    ~ModulationMatrixParameterSet();

    // Throws std::out_of_range for a slot outside the set; callers are on the main thread.
    ModulationSlotParameterSet* at(int slot) const {
        return slots.at(static_cast<size_t>(slot)).get();
    }
    int getNumSlots() const { return static_cast<int>(slots.size()); }
    // Per slot: source, target, inverted, bypassed, level. This order is a stored format (the
    // section presets) and differs from the parameter indices.
    void addToCollection(ParameterCollection* collection) const;

    const std::vector<std::string>& getSourceNames() const { return sourceNames; }
    const std::vector<std::string>& getTargetNames() const { return targetNames; }
    ModulationMatrixPlugin* getPlugin() const { return plugin; }

private:
    std::vector<std::unique_ptr<ModulationSlotParameterSet>> slots;
    std::vector<std::string> sourceNames;
    std::vector<std::string> targetNames;
    ModulationMatrixPlugin* plugin;
};
