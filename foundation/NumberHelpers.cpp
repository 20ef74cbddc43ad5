#include "foundation/Helpers.h"

#include <bit>
#include <cstdint>

int compareDouble(double a, double b, double epsilon) {
    if (a < b - epsilon)
        return -1;
    // Written so that a NaN in any operand falls through to 1.
    if (a <= b + epsilon)
        return 0;
    return 1;
}

float enumToFloat(int value, int count, const int* values) {
    // With fewer than two choices there is no position to give; 0 avoids dividing by zero.
    if (count < 2)
        return 0.0f;
    int index = value;
    if (values) {
        index = 0;
        for (int i = 0; i < count; ++i) {
            if (values[i] == value) {
                index = i;
                break;
            }
        }
    }
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

int floatToEnum(float position, int count, const int* values) {
    if (count < 1)
        return 0;
    int index = 0;
    if (count > 1) {
        double last = count - 1;
        double scaled = last * (static_cast<double>(position) + 0.5 / last);
        // Clamp before converting: NaN and huge positions must not reach the int conversion.
        if (!(scaled >= 1.0))
            index = 0;
        else if (scaled >= last)
            index = count - 1;
        else
            index = static_cast<int>(scaled);
    }
    return values ? values[index] : index;
}

float randomFloat(int& state) {
    // Shifted as unsigned: a seed with high bits set must not overflow a signed int.
    uint32_t s = static_cast<uint32_t>(state) << 1;
    if (s & 0x1000000u)
        s ^= 0x11D872Bu;
    state = static_cast<int>(s);
    return static_cast<float>((static_cast<double>(state) - 0x800000) * (1.0 / 16777216.0) + 0.5);
}

int swapByteOrder(int value) {
    uint32_t v = static_cast<uint32_t>(value);
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    return static_cast<int>(v);
}

int convertIntelByteOrder(int value) {
    if constexpr (std::endian::native == std::endian::little)
        return value;
    else
        return swapByteOrder(value);
}

int convertNetworkByteOrder(int value) {
    if constexpr (std::endian::native == std::endian::big)
        return value;
    else
        return swapByteOrder(value);
}
