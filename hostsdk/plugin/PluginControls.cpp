/*
 * Implements the controls a process declares, each holding a 32-bit control value on a scale
 * common to the kinds. Values set from outside are clamped to the control range, then normalised
 * by the kind: discrete controls snap to the nearest of their values, while continuous ones keep
 * what they are given. Conversions between control values and real values or indexes go through
 * the scale helpers. Each concrete constructor finishes by setting its default, which is also the
 * first current value.
 */
#include "hostsdk/plugin/PluginControls.h"

#include <cfloat>
#include <cmath>

namespace {

std::string copyText(const char* text) {
    return text ? std::string(text) : std::string();
}

// long may be wider than 32 bits, so values are clamped before being narrowed to int32_t.
long clampControlValue(long controlValue) {
    return controlValue < cMinControlValue   ? cMinControlValue
           : controlValue > cMaxControlValue ? cMaxControlValue
                                             : controlValue;
}

// Limits beyond the float range become infinite, which the scale takes as no usable range.
float toFloat(double v) {
    if (v > double(FLT_MAX))
        return INFINITY;
    if (v < -double(FLT_MAX))
        return -INFINITY;
    return float(v);
}

} // namespace

CPluginControl::CPluginControl(OSType id, const char* names, bool automatable)
    : id(id), names(copyText(names)), automatable(automatable) {}

// NormalizeValue is virtual, so this has to be called from a constructor of the kind that
// overrides it or of one derived from it. From the base constructor the unsnapped base version
// would run.
void CPluginControl::InitializeValue(long controlValue) {
    defaultValue = int32_t(NormalizeValue(clampControlValue(controlValue)));
    value.store(defaultValue);
}

void CPluginControl::SetValue(long controlValue) {
    value.store(int32_t(NormalizeValue(clampControlValue(controlValue))));
}

// The count is lowered only if it is still the one just read; a failed exchange reloads it and the
// test repeats. Two threads releasing a single touch thus get one true and one false, and the
// count cannot drop below 0.
bool CPluginControl::Release() {
    int count = touches.load();
    while (count > 0)
        if (touches.compare_exchange_weak(count, count - 1))
            return true;
    return false;
}

// At least one value is kept, so an empty list still has index 0, whose name is then empty.
CPluginControl_Discrete::CPluginControl_Discrete(OSType id, const char* names, bool automatable,
                                                 long numValues)
    : CPluginControl(id, names, automatable), numValues(numValues < 1 ? 1 : numValues) {}

// Converting to an index and back puts any value on the exact position of its nearest discrete
// value.
long CPluginControl_Discrete::NormalizeValue(long controlValue) const {
    return ConvertDiscreteToControl(ConvertControlToDiscrete(controlValue));
}

long CPluginControl_Discrete::ConvertDiscreteToControl(long index) const {
    // A negative index becomes 0 before the cast, which would otherwise turn -1 into a huge
    // unsigned number.
    return spreadPosition(index < 0 ? 0 : uint64_t(index), uint64_t(numValues));
}

long CPluginControl_Discrete::ConvertControlToDiscrete(long controlValue) const {
    return long(nearestPosition(int32_t(clampControlValue(controlValue)), uint64_t(numValues)));
}

CPluginControl_OnOff::CPluginControl_OnOff(OSType id, const char* names, bool defaultOn,
                                           bool automatable, const char* offText,
                                           const char* onText)
    : CPluginControl_Discrete(id, names, automatable, 2), offText(offText ? offText : "off"),
      onText(onText ? onText : "on") {
    InitializeValue(ConvertDiscreteToControl(defaultOn ? 1 : 0));
}

std::string CPluginControl_OnOff::GetValueName(long index) const {
    return index == 0 ? offText : index == 1 ? onText : std::string();
}

// The size is read from the parameter, since the member of the same name is not yet constructed
// when the base is.
CPluginControl_List::CPluginControl_List(OSType id, const char* names,
                                         const std::vector<std::string>& values, long defaultIndex,
                                         bool automatable)
    : CPluginControl_Discrete(id, names, automatable, long(values.size())), values(values) {
    InitializeValue(ConvertDiscreteToControl(defaultIndex));
}

std::string CPluginControl_List::GetValueName(long index) const {
    return index >= 0 && size_t(index) < values.size() ? values[size_t(index)] : std::string();
}

CPluginControl_Linear::CPluginControl_Linear(OSType id, const char* names, double minimum,
                                             double maximum, double step, double defaultValue,
                                             bool automatable,
                                             const PrefixDictionaryEntry* prefixList,
                                             long numPrefixes)
    : CPluginControl_Continuous(id, names, automatable), scale(toFloat(minimum), toFloat(maximum)),
      step(step) {
    // A null list skips the loop whatever numPrefixes says. The texts are copied, so the caller's
    // array need not outlive the constructor.
    for (long i = 0; prefixList && i < numPrefixes; ++i)
        prefixes.emplace_back(copyText(prefixList[i].prefix), prefixList[i].factor);
    InitializeValue(ConvertContinuousToControl(defaultValue));
}

long CPluginControl_Linear::ConvertContinuousToControl(double value) const {
    return scale.toControl(value);
}

double CPluginControl_Linear::ConvertControlToContinuous(long controlValue) const {
    return scale.toValue(int32_t(clampControlValue(controlValue)));
}

long CPluginControl_Linear::GetNumSteps() const {
    double range = GetMaximum() - GetMinimum();
    // Written with "not greater" so that NaN also falls back to a single step.
    if (!(step > 0.0) || !(range > 0.0))
        return 1;
    // The small addition keeps a quotient just under a whole number from losing a step. A range of
    // 0 to 10 with step 0.5 gives 20 + 1 = 21.
    double steps = std::floor(range / step + 1e-9) + 1.0;
    // Tested before the conversion, because the count has to fit the int32_t the host receives.
    return steps >= 2147483647.0 ? 2147483647L : long(steps);
}
