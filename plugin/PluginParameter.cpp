/*
 * Supplies what the parameter kinds share: normalised and versioned access is converted to natural
 * values and goes through the virtual setValue and getValue, and a kind's setValue reports its
 * changes to the owner through handleParameterChange.
 */
#include "plugin/PluginParameter.h"

void GenericParameterOwner::updateParameterValue(AbstractPluginParameter* parameter, float value) {
    parameter->updateValue(value);
}

AbstractPluginParameter::AbstractPluginParameter(GenericParameterOwner* owner, Type type,
                                                 const std::string& name)
    : index(-1), name(name), owner(owner), type(type) {
    // The derived part is not built yet, so the owner may keep the pointer but must not call the
    // pure virtual methods during registration.
    index = owner->registerParameter(this);
}

float AbstractPluginParameter::convertNaturalToVersioned(float natural, int) const {
    return convertNaturalToNormalized(natural);
}

bool AbstractPluginParameter::convertVersionedToNatural(float versioned, int,
                                                        float& natural) const {
    natural = convertNormalizedToNatural(versioned);
    return true;
}

int AbstractPluginParameter::getIndexedMaxForVersion(int) const {
    // Means that no indexed limit is known for the version.
    return -1;
}

void AbstractPluginParameter::updateValue(float) {}

void AbstractPluginParameter::setNormalizedValue(float normalized, int flags) {
    setValue(convertNormalizedToNatural(normalized), flags);
}

float AbstractPluginParameter::getNormalizedValue() const {
    return convertNaturalToNormalized(getValue());
}

std::string AbstractPluginParameter::getValueAsString() const {
    return convertValueToString(getValue());
}

float AbstractPluginParameter::getVersionedValue(int version) const {
    return convertNaturalToVersioned(getValue(), version);
}

void AbstractPluginParameter::setVersionedValue(float versioned, int version, int flags) {
    float natural = 0.0f;
    // A false result leaves the value alone. An indexed parameter with limits 3 for version 1 and
    // 5 for version 2 refuses a versioned 0 for version 2.
    if (convertVersionedToNatural(versioned, version, natural))
        setValue(natural, flags);
}

void AbstractPluginParameter::setToDefault() {
    // Flags 0 leave the host bit clear, so the reset counts as a change from inside.
    setValue(getDefault(), 0);
}

void AbstractPluginParameter::handleParameterChange(float value, int flags) {
    owner->handleParameterChange(index, value, flags);
}
