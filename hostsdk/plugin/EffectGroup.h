#pragma once

// The plug-in group: the bundle's registration with the host, its names, manufacturer,
// version and effect types.

#include "hostsdk/PlugInTypes.h"

#include <memory>
#include <string>
#include <vector>

class CEffectType;

class CEffectGroup {
public:
    CEffectGroup();
    CEffectGroup(const CEffectGroup&) = delete;
    CEffectGroup& operator=(const CEffectGroup&) = delete;
    virtual ~CEffectGroup();

    // The library's initialisation after construction: asks for the effect types.
    virtual void Initialize();
    virtual void CreateEffectTypes() {}

    // Names long to short, separated by line feeds.
    void DefinePlugInNamesAndVersion(const char* names, unsigned long version);
    void DefineManufacturerNamesAndID(const char* name, unsigned long id);
    void AddGestalt(long gestalt);
    // Takes ownership; throws on a null type.
    void AddEffectType(CEffectType* type);

    const std::string& GetPlugInNames() const { return names; }
    unsigned long GetVersion() const { return version; }
    const std::string& GetManufacturerName() const { return manufacturerName; }
    OSType GetManufacturerID() const { return manufacturerID; }
    const std::vector<int32_t>& GetGestalts() const { return gestalts; }
    long GetNumEffectTypes() const { return long(types.size()); }
    CEffectType* GetEffectType(long index) const; // null outside
    CEffectType* FindEffectType(OSType typeID) const;

private:
    std::string names;
    unsigned long version = 0;
    std::string manufacturerName;
    OSType manufacturerID = 0;
    std::vector<int32_t> gestalts;
    std::vector<std::unique_ptr<CEffectType>> types;
};

class CEffectGroupMIDI : public virtual CEffectGroup {};

class CProcessGroup {
public:
    // Defined by the plug-in: its group, made once when the host loads the bundle. Null when
    // none could be made.
    static CEffectGroup* CreateProcessGroup();
};
