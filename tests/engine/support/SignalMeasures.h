#pragma once

#include <cmath>
#include <vector>

namespace engine_test {

// The amplitude of the component at f Hz in x[from, to), by correlation with a sine and cosine.
inline double toneAmplitude(const std::vector<float>& x, size_t from, size_t to, double f,
                            double fs) {
    const double pi = 3.14159265358979323846;
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i) {
        double w = 2.0 * pi * f * double(i) / fs;
        re += double(x[i]) * std::cos(w);
        im += double(x[i]) * std::sin(w);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(to - from);
}

inline double toDB(double ratio) {
    return 20.0 * std::log10(ratio);
}

} // namespace engine_test
