/*
 * Values that tell their owner when an assignment really changes them. An assignment compares,
 * stores and only then calls notify, so the owner already reads the new value inside
 * propertyChange. LimitedProperty first forces the new value into its range. Construction sets the
 * value silently, and a property with a null owner notifies nobody.
 */
#pragma once

#include <string>
#include <type_traits>

class AbstractProperty;

// Implemented by classes that keep settings in Property members; tells which one changed by
// comparing the address it receives with its members'.
class PropertyOwner {
public:
    virtual void propertyChange(const AbstractProperty* property) = 0;

protected:
    // Protected, so that an owner cannot be deleted through this interface.
    virtual ~PropertyOwner() = default;
};

class AbstractProperty {
public:
    explicit AbstractProperty(PropertyOwner* owner) : owner(owner) {}
    PropertyOwner* getOwner() const { return owner; }

protected:
    void notify() {
        if (owner)
            owner->propertyChange(this);
    }
    PropertyOwner* owner;
};

namespace property_detail {
// Floats differ only when one is strictly smaller or larger, so NaN never counts as a change.
template <class T> inline bool differs(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>)
        return a < b || a > b;
    else
        return !(a == b);
}
} // namespace property_detail

template <class T> class Property : public AbstractProperty {
public:
    Property(PropertyOwner* owner, const T& value) : AbstractProperty(owner), value(value) {}
    explicit Property(PropertyOwner* owner = nullptr) : AbstractProperty(owner), value() {}
    Property(const Property&) = delete;

    operator const T&() const { return value; }
    const T& get() const { return value; }

    // An equal value is neither stored nor reported. For a floating-point T, assigning NaN
    // therefore keeps the old value.
    Property& operator=(const T& newValue) {
        if (property_detail::differs(newValue, value)) {
            value = newValue;
            notify();
        }
        return *this;
    }
    // Takes over the value only. The implicit copy assignment would replace the owner as well and
    // skip the notification.
    Property& operator=(const Property& other) { return *this = other.value; }

private:
    T value;
};

template <class T> class LimitedProperty : public AbstractProperty {
public:
    LimitedProperty(PropertyOwner* owner, T minimum, T maximum, T value)
        : AbstractProperty(owner), maximum(maximum), minimum(minimum), value(clamp(value)) {}
    LimitedProperty(const LimitedProperty&) = delete;

    operator T() const { return value; }
    T get() const { return value; }
    T getMinimum() const { return minimum; }
    T getMaximum() const { return maximum; }

    LimitedProperty& operator=(T newValue) {
        T clamped = clamp(newValue);
        if (property_detail::differs(clamped, value)) {
            value = clamped;
            notify();
        }
        return *this;
    }
    LimitedProperty& operator=(const LimitedProperty& other) { return *this = other.value; }

    // Reassigning the value fits it to the new range and notifies only if it moves: 8 under limits
    // 0 to 5 becomes 5, while 3 stays and nothing is reported.
    void setLimits(T newMinimum, T newMaximum) {
        minimum = newMinimum;
        maximum = newMaximum;
        *this = value;
    }

private:
    // "Not at least the minimum" also catches NaN.
    T clamp(T v) const {
        if (!(v >= minimum))
            return minimum;
        return v < maximum ? v : maximum;
    }
    // Both limits stand before value because members are initialised in declaration order, and the
    // constructor's clamp reads them.
    T maximum;
    T minimum;
    T value;
};
