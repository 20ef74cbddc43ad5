#pragma once

#include "foundation/Helpers.h"
#include "plugin/IndexedPluginParameter.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "plugin/modmatrix/ModulationTargetParameter.h"

#include <stdexcept>
#include <string>
#include <vector>

// The five host parameters of one matrix slot, registered in this order: source, level,
// bypassed, inverted, target. Source and target store the index + 1, so that 0 means none.
class ModulationSlotParameterSet {
public:
    using NameList = std::vector<std::string>;

    // A slot parameter named "Slot <n> <suffix>". With a name list (shared, not owned) value i
    // shows name i.
    template <class T> class Parameter : public IndexedPluginParameter<T> {
    public:
        Parameter(ModulationMatrixPlugin* plugin, int slotIndex, const char* suffix,
                  const NameList* names = nullptr);
        using IndexedPluginParameter<T>::operator=;

        // Throws std::out_of_range for a value without a name, as every indexed parameter does.
        std::string convertValueToString(float natural) const override {
            if (!names)
                return IndexedPluginParameter<T>::convertValueToString(natural);
            int i = indexed_detail::truncate(natural);
            if (i < 0 || i >= static_cast<int>(names->size()))
                throw std::out_of_range("value name");
            return (*names)[static_cast<size_t>(i)];
        }

        int getSlotIndex() const { return slotIndex; }

    protected:
        // The slot this parameter drives in the plug-in's matrix; null while there is no matrix
        // or it has no such slot.
        ModulationMatrix* getMatrix() const;

        ModulationMatrixPlugin* plugin;
        int32_t slotIndex;

    private:
        const NameList* names;
    };

    // Value = source index + 1.
    class SourceParameter : public Parameter<int> {
    public:
        SourceParameter(ModulationMatrixPlugin* plugin, int slotIndex, const NameList* names);
        using Parameter<int>::operator=;
        void updateValue(float natural) override;
    };

    // Value = target index + 1.
    class TargetParameter : public Parameter<int> {
    public:
        TargetParameter(ModulationMatrixPlugin* plugin, int slotIndex, const NameList* names);
        using Parameter<int>::operator=;
        void updateValue(float natural) override;
    };

    class BypassParameter : public Parameter<bool> {
    public:
        BypassParameter(ModulationMatrixPlugin* plugin, int slotIndex);
        using Parameter<bool>::operator=;
        void updateValue(float natural) override;
    };

    class InvertParameter : public Parameter<bool> {
    public:
        InvertParameter(ModulationMatrixPlugin* plugin, int slotIndex);
        using Parameter<bool>::operator=;
        void updateValue(float natural) override;
    };

    // The name lists are the matrix parameter set's; each holds at least one name.
    ModulationSlotParameterSet(ModulationMatrixPlugin* plugin, int slot, int levelTarget,
                               const NameList* sourceNames, const NameList* targetNames);
    ModulationSlotParameterSet(const ModulationSlotParameterSet&) = delete;
    ModulationSlotParameterSet& operator=(const ModulationSlotParameterSet&) = delete;

    // Declared in registration order, which fixes the parameter indices.
    SourceParameter source;
    ModulationTargetParameter level;
    BypassParameter bypassed;
    InvertParameter inverted;
    TargetParameter target;
};

template <class T>
ModulationSlotParameterSet::Parameter<T>::Parameter(ModulationMatrixPlugin* plugin, int slotIndex,
                                                    const char* suffix, const NameList* names)
    : IndexedPluginParameter<T>(plugin, "Slot " + intToStr(slotIndex + 1) + " " + suffix),
      plugin(plugin), slotIndex(slotIndex), names(names) {}

template <class T> ModulationMatrix* ModulationSlotParameterSet::Parameter<T>::getMatrix() const {
    ModulationMatrix* matrix = plugin->getModulationMatrix();
    return matrix && slotIndex < matrix->getNumSlots() ? matrix : nullptr;
}
