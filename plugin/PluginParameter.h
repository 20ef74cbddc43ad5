#pragma once

#include <cstdint>
#include <string>

class AbstractPluginParameter;

// What a parameter needs of its owner: an index when it is created, and every real change.
class GenericParameterOwner {
public:
    virtual void handleParameterChange(int index, float value, int flags) = 0;
    virtual int registerParameter(AbstractPluginParameter* parameter) = 0;

    void updateParameterValue(AbstractPluginParameter* parameter, float value);

protected:
    virtual ~GenericParameterOwner() = default; // owners are never deleted through this interface
};

// Bit 0 of the flags of setValue and handleParameterChange: the change comes from the host.
constexpr int cParameterChangeFromHost = 1;

// The one interface through which host, editor, presets, MIDI and engine reach a value.
// Three value spaces: natural (own units and limits), normalised (0..1) and versioned.
class AbstractPluginParameter {
public:
    enum Type : int32_t { cTypeFloat = 0, cTypeIndexed = 1 };

    // Registers with the owner last, so the index is fixed once the base part stands.
    AbstractPluginParameter(GenericParameterOwner* owner, Type type, const std::string& name);
    AbstractPluginParameter(const AbstractPluginParameter&) = delete;
    AbstractPluginParameter& operator=(const AbstractPluginParameter&) = delete;
    virtual ~AbstractPluginParameter() = default;

    virtual float convertNaturalToNormalized(float natural) const = 0;
    virtual float convertNaturalToVersioned(float natural, int version) const;
    virtual float convertNormalizedToNatural(float normalized) const = 0;
    virtual bool convertVersionedToNatural(float versioned, int version, float& natural) const;
    virtual std::string convertValueToString(float natural) const = 0;
    virtual float getDefault() const = 0;
    virtual int getIndexedMaxForVersion(int version) const;
    virtual float getMax() const = 0;
    virtual float getMin() const = 0;
    virtual float getValue() const = 0;
    virtual void setValue(float natural, int flags) = 0;
    // Engine side, audio thread only: pushes the value into the bound engine objects.
    virtual void updateValue(float natural);

    int getIndex() const { return index; }
    const std::string& getName() const { return name; }
    const std::string& getHint() const { return hint; }
    void setHint(const std::string& text) { hint = text; }
    Type getType() const { return type; }
    GenericParameterOwner* getOwner() const { return owner; }

    void setNormalizedValue(float normalized, int flags);
    float getNormalizedValue() const;
    std::string getValueAsString() const;
    float getVersionedValue(int version) const;
    void setVersionedValue(float versioned, int version, int flags);
    void setToDefault();

protected:
    // For the kinds' setValue: reports a stored change to the owner.
    void handleParameterChange(float value, int flags);

private:
    int index;
    std::string name;
    std::string hint;
    GenericParameterOwner* owner;
    Type type;
};
