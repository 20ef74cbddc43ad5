#pragma once

#include "foundation/Helpers.h"
#include "plugin/PluginParameter.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace indexed_detail {
// Truncation toward zero that never overflows: NaN gives 0, out-of-range values saturate.
inline int truncate(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

// A 64-bit difference brought back into int range, for the position helpers.
inline int saturate(int64_t v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}
} // namespace indexed_detail

// A parameter that holds one of a small set of discrete values of type T (an enumeration, an
// integer or a flag). Its natural value is an index from min to max; without a value map the
// index is the T value itself, with one it is the index base plus a position in the map.
template <class T> class IndexedPluginParameter : public AbstractPluginParameter {
public:
    IndexedPluginParameter(GenericParameterOwner* owner, const std::string& name)
        : AbstractPluginParameter(owner, cTypeIndexed, name) {}

    // Stores the value directly (nobody is told) and empties the value names. The default is
    // clamped into first..last so that the value never leaves the T range that tables cover.
    void setLimits(T first, T last, T defaultT) {
        firstValue = toInt(first);
        lastValue = toInt(last);
        int d = toInt(defaultT);
        if (d < firstValue)
            d = firstValue;
        else if (d > lastValue)
            d = lastValue;
        defaultValue = d;
        value.store(fromInt(d), std::memory_order_release);
        valueNames.clear();
        recomputeLimits();
    }

    // Names split at each comma; name i belongs to T value first + i.
    void setValueNames(const std::string& names) { splitString(names, valueNames, ','); }

    // Installs a value map (not owned) whose first entry has the index base; a map without
    // entries removes the map.
    void setValueMap(const int* map, int count, int indexBase) {
        valueMap = count > 0 ? map : nullptr;
        valueMapCount = valueMap ? count : 0;
        this->indexBase = indexBase;
        recomputeLimits();
    }

    // Appends an entry; entries come in ascending order of version and limit.
    void addVersionedLimit(int limit, int version) { versionedLimits.push_back({limit, version}); }

    T operator=(T t) {
        setValue(static_cast<float>(indexOf(toInt(t))), 0);
        return t;
    }

    T getTValue() const { return value.load(std::memory_order_acquire); }

    float getMin() const override { return static_cast<float>(min); }
    float getMax() const override { return static_cast<float>(max); }
    float getValue() const override { return static_cast<float>(indexOf(toInt(getTValue()))); }
    float getDefault() const override { return static_cast<float>(indexOf(defaultValue)); }

    void setValue(float v, int flags) override {
        // Clamped in the float domain first: NaN, infinities and huge values from files, the
        // host or MIDI must never reach the truncation to int.
        if (static_cast<float>(min) > v)
            v = static_cast<float>(min);
        else if (!(v <= static_cast<float>(max)))
            v = static_cast<float>(max);
        int i = indexed_detail::truncate(v);
        if (i < min)
            i = min;
        else if (i > max)
            i = max;
        if (i == indexOf(toInt(getTValue())))
            return;
        value.store(fromInt(tValueOf(i)), std::memory_order_release);
        handleParameterChange(static_cast<float>(i), flags);
    }

    float convertNaturalToNormalized(float natural) const override {
        int64_t position = int64_t(indexed_detail::truncate(natural)) - min;
        return enumToFloat(indexed_detail::saturate(position), max - min + 1, nullptr);
    }

    float convertNormalizedToNatural(float normalized) const override {
        return static_cast<float>(min + floatToEnum(normalized, max - min + 1, nullptr));
    }

    // Throws std::out_of_range for a value outside a non-empty name list.
    std::string convertValueToString(float natural) const override {
        int t = indexed_detail::truncate(natural);
        if (valueMap)
            t = tValueOf(t);
        if (valueNames.empty())
            return intToStr(t);
        int64_t position = int64_t(t) - firstValue;
        if (position < 0 || position >= int64_t(valueNames.size()))
            throw std::out_of_range("value name");
        return valueNames[static_cast<size_t>(position)];
    }

    int getIndexedMaxForVersion(int version) const override {
        for (const VersionedLimit& entry : versionedLimits)
            if (entry.version == version)
                return entry.limit;
        return -1;
    }

    // The indices lo..hi that a version covers; false without versioned limits.
    bool getVersionedLimits(int version, int& lo, int& hi, bool& isFirst) const {
        if (versionedLimits.empty())
            return false;
        lo = min;
        hi = max;
        isFirst = true;
        for (const VersionedLimit& entry : versionedLimits) {
            if (entry.version >= version) {
                hi = entry.limit;
                return true;
            }
            lo = entry.limit;
            isFirst = false;
        }
        return true;
    }

    bool convertVersionedToNatural(float versioned, int version, float& natural) const override {
        int lo = 0, hi = 0;
        bool isFirst = false;
        if (!getVersionedLimits(version, lo, hi, isFirst))
            return AbstractPluginParameter::convertVersionedToNatural(versioned, version, natural);
        int p = floatToEnum(versioned, hi - lo + 1, nullptr);
        natural = static_cast<float>(lo + p);
        // Position 0 of a later range is the earlier version's highest index.
        return isFirst || p > 0;
    }

    float convertNaturalToVersioned(float natural, int version) const override {
        int lo = 0, hi = 0;
        bool isFirst = false;
        if (!getVersionedLimits(version, lo, hi, isFirst))
            return convertNaturalToNormalized(natural);
        int i = indexed_detail::truncate(natural);
        if (i <= lo || i > hi)
            return 0.0f;
        return enumToFloat(i - lo, hi - lo + 1, nullptr);
    }

protected:
    // The index of a T value, and the T value (as int) of an index.
    int indexOf(int t) const {
        if (!valueMap)
            return t;
        for (int i = 0; i < valueMapCount; ++i)
            if (valueMap[i] == t)
                return indexBase + i;
        return indexBase;
    }

    int tValueOf(int index) const {
        if (!valueMap)
            return index;
        int64_t position = int64_t(index) - indexBase;
        if (position > valueMapCount - 1)
            position = valueMapCount - 1;
        if (position < 0)
            position = 0;
        return valueMap[position];
    }

    static int toInt(T t) { return static_cast<int>(t); }
    // A flag is true for any non-zero value.
    static T fromInt(int i) {
        if constexpr (std::is_same_v<T, bool>)
            return i != 0;
        else
            return static_cast<T>(i);
    }

    int getFirstValue() const { return firstValue; }
    int getLastValue() const { return lastValue; }

private:
    struct VersionedLimit {
        int limit;
        int version;
    };

    void recomputeLimits() {
        if (valueMap) {
            min = indexBase;
            max = indexBase + valueMapCount - 1;
        } else {
            min = firstValue;
            max = lastValue;
        }
    }

    int defaultValue = 0;
    int max = 1;
    int min = 0;
    const int* valueMap = nullptr;
    int valueMapCount = 0;
    int indexBase = 0;
    int lastValue = 1;
    int firstValue = 0;
    std::atomic<T> value{fromInt(0)};
    std::vector<std::string> valueNames;
    std::vector<VersionedLimit> versionedLimits;
};
