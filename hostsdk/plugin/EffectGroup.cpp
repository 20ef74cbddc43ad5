/*
 * Keeps what a plug-in bundle declares about itself and owns its effect types. Initialize has to
 * run once construction has finished, because it reaches the plug-in's CreateEffectTypes by a
 * virtual call; the types added there can then be found by index or by ID.
 */
#include "hostsdk/plugin/EffectGroup.h"

#include "hostsdk/plugin/EffectType.h"

#include <stdexcept>

CEffectGroup::CEffectGroup() = default;

CEffectGroup::~CEffectGroup() = default;

void CEffectGroup::Initialize() {
    CreateEffectTypes();
}

void CEffectGroup::DefinePlugInNamesAndVersion(const char* plugInNames, unsigned long number) {
    names = plugInNames ? plugInNames : "";
    version = number;
}

void CEffectGroup::DefineManufacturerNamesAndID(const char* name, unsigned long id) {
    manufacturerName = name ? name : "";
    manufacturerID = OSType(id);
}

void CEffectGroup::AddGestalt(long gestalt) {
    gestalts.push_back(int32_t(gestalt));
}

void CEffectGroup::AddEffectType(CEffectType* type) {
    // Owned from the start, so the type is freed if push_back throws.
    std::unique_ptr<CEffectType> owned(type);
    if (!owned)
        throw std::invalid_argument("A null effect type cannot be added");
    owned->SetGroup(this);
    types.push_back(std::move(owned));
}

CEffectType* CEffectGroup::GetEffectType(long index) const {
    return index >= 0 && index < GetNumEffectTypes() ? types[size_t(index)].get() : nullptr;
}

// When two types share an ID, the one added first is found.
CEffectType* CEffectGroup::FindEffectType(OSType typeID) const {
    for (const auto& type : types)
        if (type->GetTypeID() == typeID)
            return type.get();
    return nullptr;
}
