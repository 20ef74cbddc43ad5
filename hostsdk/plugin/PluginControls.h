#pragma once

// The host controls a process declares: an on/off switch, a linear range and a list of named
// values. A control keeps its current 32-bit control value; the process reads and writes it
// from any thread, so the value and the touch count are atomic.

#include "hostsdk/HostInterface.h"
#include "hostsdk/PlugInTypes.h"
#include "hostsdk/plugin/ControlScale.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// A unit prefix a linear control may show its values with: "k" for 1e3 and so on.
struct PrefixDictionaryEntry {
    const char* prefix;
    double factor;
};

class CPluginControl {
public:
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;
    virtual ~CPluginControl() = default;

    virtual hostsdk::ControlKind GetKind() const = 0;
    // The value as the control keeps it: discrete controls snap to their nearest value.
    virtual long NormalizeValue(long controlValue) const { return controlValue; }

    OSType GetID() const { return id; }
    // One or more names, long to short, separated by line feeds.
    const std::string& GetNames() const { return names; }
    bool IsAutomatable() const { return automatable; }
    long GetDefaultValue() const { return defaultValue; }
    long GetValue() const { return value.load(); }
    // Values beyond 32 bits are clamped.
    void SetValue(long controlValue);

    // Gestures nest: a control stays touched until every touch has been released.
    int GetTouchCount() const { return touches.load(); }
    void Touch() { ++touches; }
    // False when the control was not touched.
    bool Release();

protected:
    CPluginControl(OSType id, const char* names, bool automatable);
    // Sets the default and the current value; called once by each kind's constructor.
    void InitializeValue(long controlValue);

private:
    OSType id;
    std::string names;
    bool automatable;
    int32_t defaultValue = cMinControlValue;
    std::atomic<int32_t> value{cMinControlValue};
    std::atomic<int> touches{0};
};

// A control with a fixed number of values, numbered from 0.
class CPluginControl_Discrete : public CPluginControl {
public:
    long NormalizeValue(long controlValue) const override;

    long GetNumValues() const { return numValues; }
    // The current value's number.
    long GetDiscrete() const { return ConvertControlToDiscrete(GetValue()); }
    long ConvertDiscreteToControl(long index) const; // clamped into the values
    long ConvertControlToDiscrete(long controlValue) const;
    // The display text of a value; empty outside the values.
    virtual std::string GetValueName(long index) const = 0;

protected:
    CPluginControl_Discrete(OSType id, const char* names, bool automatable, long numValues);

private:
    long numValues;
};

class CPluginControl_OnOff : public CPluginControl_Discrete {
public:
    // Null texts take the library's own "off" and "on".
    CPluginControl_OnOff(OSType id, const char* names, bool defaultOn, bool automatable,
                         const char* offText = nullptr, const char* onText = nullptr);
    hostsdk::ControlKind GetKind() const override { return hostsdk::cControlOnOff; }
    std::string GetValueName(long index) const override;

private:
    std::string offText;
    std::string onText;
};

class CPluginControl_List : public CPluginControl_Discrete {
public:
    CPluginControl_List(OSType id, const char* names, const std::vector<std::string>& values,
                        long defaultIndex, bool automatable);
    hostsdk::ControlKind GetKind() const override { return hostsdk::cControlList; }
    std::string GetValueName(long index) const override;

private:
    std::vector<std::string> values;
};

// A control over a continuous range of values.
class CPluginControl_Continuous : public CPluginControl {
public:
    virtual long ConvertContinuousToControl(double value) const = 0;
    virtual double ConvertControlToContinuous(long controlValue) const = 0;
    // The current value.
    double GetContinuous() const { return ConvertControlToContinuous(GetValue()); }

protected:
    using CPluginControl::CPluginControl;
};

// Values from minimum to maximum; the step only tells the host how finely to offer them.
class CPluginControl_Linear : public CPluginControl_Continuous {
public:
    CPluginControl_Linear(OSType id, const char* names, double minimum, double maximum, double step,
                          double defaultValue, bool automatable,
                          const PrefixDictionaryEntry* prefixes = nullptr, long numPrefixes = 0);
    hostsdk::ControlKind GetKind() const override { return hostsdk::cControlLinear; }
    long ConvertContinuousToControl(double value) const override;
    double ConvertControlToContinuous(long controlValue) const override;

    double GetMinimum() const { return scale.getMinimum(); }
    double GetMaximum() const { return scale.getMaximum(); }
    double GetStep() const { return step; }
    // (maximum - minimum) / step + 1, at least 1.
    long GetNumSteps() const;
    const std::vector<std::pair<std::string, double>>& GetPrefixes() const { return prefixes; }

private:
    ContinuousScale scale;
    double step;
    std::vector<std::pair<std::string, double>> prefixes;
};
