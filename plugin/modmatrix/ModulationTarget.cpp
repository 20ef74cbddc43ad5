/*
 * Holds the value, limits and modulation ranges of a matrix target. The value is kept twice: raw
 * as given, and scaled by the multiplier in staticValue, which moves there by gliding or jumping.
 * Limits come from a target class or from the multiplier, whichever was set last. After a change
 * of value a secondary target, if there is one, is told.
 */
#include "plugin/modmatrix/ModulationMatrix.h"

void ModulationMatrix::TargetClass::setLimits(float min, float max, float range) {
    minimum = min;
    maximum = max;
    smoothingRange = range;
}

void ModulationMatrix::TargetClass::getLimits(float& min, float& max, float& range) const {
    min = minimum;
    max = maximum;
    range = smoothingRange;
}

void ModulationMatrix::TargetClass::setModulationRange(int sourceClass, float range) {
    sourceRanges.push_back({sourceClass, range});
}

// A source class without an entry of its own gets the class-wide modulationRange.
float ModulationMatrix::TargetClass::getModulationRange(int sourceClass) const {
    for (const SourceRange& entry : sourceRanges)
        if (entry.sourceClass == sourceClass)
            return entry.range;
    return modulationRange;
}

ModulationMatrix::Target::Target(wave::Environment* environment)
    : staticValue(environment, 0.0f), staticValueSource(environment, &staticValue) {}

// staticValueSource is rebuilt on this object's own staticValue; a copied one would keep reading
// the parameter of the other target.
ModulationMatrix::Target::Target(const Target& other)
    : SlotClient(other), maximum(other.maximum), minimum(other.minimum),
      staticValue(other.staticValue),
      staticValueSource(other.staticValue.getEnvironment(), &staticValue),
      rawStaticValue(other.rawStaticValue) {}

ModulationMatrix::Target& ModulationMatrix::Target::operator=(const Target& other) {
    if (this == &other)
        return *this;
    setClass(other.targetClass);
    rawStaticValue = other.rawStaticValue;
    // The multiplier stays this target's own, so the raw value is scaled again: raw 0.5 assigned
    // to a target with multiplier 4 jumps to 2.
    moveStaticValue(rawStaticValue * multiplier, cInterpolationJump);
    notifySecondaryTarget();
    return *this;
}

// Null only detaches the class; the limits last set stay in force.
void ModulationMatrix::Target::setClass(TargetClass* value) {
    targetClass = value;
    if (!value)
        return;
    float range = 0.0f;
    value->getLimits(minimum, maximum, range);
    staticValue.setLimits(minimum, maximum, range);
}

void ModulationMatrix::Target::setLimits(float min, float max, float range) {
    minimum = min;
    maximum = max;
    staticValue.setLimits(min, max, range);
}

void ModulationMatrix::Target::setMultiplier(float m) {
    multiplier = m;
    // A multiplier of -2 gives limits -2 to 0 and a range of 2, so the minimum never exceeds the
    // maximum. Zero takes the second branch and closes both limits to 0.
    if (m > 0.0f)
        setLimits(0.0f, m, m);
    else
        setLimits(m, 0.0f, -m);
    moveStaticValue(m * rawStaticValue, cInterpolationJump);
    notifySecondaryTarget();
}

void ModulationMatrix::Target::setStaticValue(float value, Interpolation how) {
    rawStaticValue = value;
    moveStaticValue(value * multiplier, how);
    notifySecondaryTarget();
}

// Bypasses both the multiplier and rawStaticValue, so a later setMultiplier returns to the last
// raw value.
void ModulationMatrix::Target::setStaticParameterValue(float value, Interpolation how) {
    moveStaticValue(value, how);
    notifySecondaryTarget();
}

float ModulationMatrix::Target::getModulationRange(int sourceClass) const {
    if (!targetClass)
        return multiplier;
    return multiplier * targetClass->getModulationRange(sourceClass);
}

void ModulationMatrix::Target::updateFlags() {
    // Stays true when no slot is valid, since there is then nothing a voice could add.
    globalOnly = true;
    for (const Slot* s : getAssignedSlots()) {
        if (s->isValid() && !s->isGlobal()) {
            globalOnly = false;
            return;
        }
    }
}

void ModulationMatrix::Target::moveStaticValue(float value, Interpolation how) {
    if (how == cInterpolationGlide)
        staticValue = value;
    else
        staticValue.setInterpolated(value, 0.0f);
}

void ModulationMatrix::Target::notifySecondaryTarget() {
    if (secondaryTarget)
        secondaryTarget->staticValueChanged();
}
