#include "dsp/filters/MultiDesignFilter.h"
#include "dsp/support/filter_test_support.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <memory>
#include <string>

using namespace filter_test;

namespace {

constexpr double cRate = 44100.0;
constexpr double cCutOff = 1000.0;
constexpr float cLevel = 0.1f; // far below the clip: the measurement sees the linear filter

// At peak 0 every stage is a critically damped two-pole filter (damping 2). Its analogue
// prototype, with r = f / cut-off: low-pass 1 / (1 + r²), high-pass r² / (1 + r²), band-pass
// r / (1 + r²) per stage.
double prototypeDB(GenericFilter::Response response, int stages, double r) {
    double stage = 0.0;
    switch (response) {
    case GenericFilter::cLowPass:
        stage = 1.0 / (1.0 + r * r);
        break;
    case GenericFilter::cHighPass:
        stage = r * r / (1.0 + r * r);
        break;
    default:
        stage = r / (1.0 + r * r);
        break;
    }
    return stages * toDB(stage);
}

// The exact linear response of one stage of the three-step recursion, from its state equations:
// a step maps (low, band) by A = [[1, g], [-g, 1 - g q - g²]] plus (0, g) x, a sample is three
// steps with the input held, and the high output of a sample is x - (q + g) band2 - low2 after
// the second step. The filter under test must follow it closely; the prototype only roughly (the
// held input shifts the high output by up to a decibel per stage near the cut-off).
using Complex = std::complex<double>;
struct Mat {
    double a, b, c, d;
    Mat operator*(const Mat& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
    }
    Mat operator+(const Mat& o) const { return {a + o.a, b + o.b, c + o.c, d + o.d}; }
};

double recursionDB(GenericFilter::Response response, int stages, double hz, double cutOff) {
    const double g = 2.0 * std::sin(std::numbers::pi * cutOff / (3.0 * cRate));
    const double q = 2.0;
    const Mat step{1.0, g, -g, 1.0 - g * q - g * g};
    const Mat identity{1.0, 0.0, 0.0, 1.0};
    const Mat step2 = step * step;
    const Mat m = step2 * step;
    // N = (A² + A + I) (0, g); (A + I) (0, g) for the state after two steps.
    const Mat sum3 = step2 + step + identity;
    const Mat sum2 = step + identity;
    const double n0 = sum3.b * g, n1 = sum3.d * g;
    double c0, c1, d;
    switch (response) {
    case GenericFilter::cLowPass:
        c0 = m.a, c1 = m.b, d = n0;
        break;
    case GenericFilter::cBandPass:
        c0 = m.c, c1 = m.d, d = n1;
        break;
    default:
        c0 = -(step2.a + (q + g) * step2.c);
        c1 = -(step2.b + (q + g) * step2.d);
        d = 1.0 - (sum2.b * g + (q + g) * sum2.d * g);
        break;
    }
    const Complex z = std::polar(1.0, 2.0 * std::numbers::pi * hz / cRate);
    // (zI - M)^-1 N by Cramer's rule.
    const Complex p = z - m.a, s = z - m.d, det = p * s - m.b * m.c;
    const Complex x0 = (s * n0 + m.b * n1) / det, x1 = (p * n1 + m.c * n0) / det;
    const Complex stage = c0 * x0 + c1 * x1 + d;
    return stages * toDB(std::abs(stage));
}

int stagesOf(GenericFilter::Slope slope) {
    return slope == GenericFilter::cSlope12dB ? 1 : slope == GenericFilter::cSlope24dB ? 2 : 4;
}

const char* nameOf(GenericFilter::Response response) {
    return response == GenericFilter::cLowPass    ? "LP"
           : response == GenericFilter::cHighPass ? "HP"
                                                  : "BP";
}

struct Case {
    GenericFilter::Response response;
    GenericFilter::Slope slope;
};

// The neutral characteristic through the product's path: a MultiDesignFilter on a shared unit,
// pulled through the graph.
class NeutralFilterPath {
public:
    explicit NeutralFilterPath(bool parallel) : env(256) {
        env.setSampleRate(float(cRate));
        styles.add(std::make_unique<DesignFilter::Style>("", 1.0f));
        if (parallel) {
            unit = std::make_unique<MultiDesignFilter::ParallelUnit>(&env, &styles);
            filter = std::make_unique<MultiDesignFilter>(unit.get());
        } else {
            filter = std::make_unique<MultiDesignFilter>(&env, &styles);
        }
    }

    // The gain in dB at hz, after the filter has settled.
    double measure(const Case& c, double hz) {
        SineSource source(&env, hz, cLevel);
        filter->setInput(&source);
        setControls(*filter, cCutOff, 0.0f, c.response, c.slope);
        env.reset();
        std::vector<float> y = render(env, *filter, 44100);
        filter->setInput(nullptr);
        return toDB(toneAmplitude(y, 22050, hz, cRate) / cLevel);
    }

    wave::Environment env;
    MultiDesignFilter::Style styles;
    std::unique_ptr<MultiDesignFilter::ParallelUnit> unit;
    std::unique_ptr<MultiDesignFilter> filter;
};

const Case cCases[] = {
    {GenericFilter::cLowPass, GenericFilter::cSlope12dB},
    {GenericFilter::cLowPass, GenericFilter::cSlope24dB},
    {GenericFilter::cLowPass, GenericFilter::cSlope48dB},
    {GenericFilter::cHighPass, GenericFilter::cSlope12dB},
    {GenericFilter::cHighPass, GenericFilter::cSlope24dB},
    {GenericFilter::cHighPass, GenericFilter::cSlope48dB},
    {GenericFilter::cBandPass, GenericFilter::cSlope12dB},
    {GenericFilter::cBandPass, GenericFilter::cSlope24dB},
    {GenericFilter::cBandPass, GenericFilter::cSlope48dB},
};

const double cRatios[] = {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0};

// Each measurement against the exact response of the recursion (within 0.1 dB plus 1 % of the
// attenuation) and against the prototype (within 1 dB per stage plus 3 %).
void checkResponses(bool parallel) {
    NeutralFilterPath path(parallel);
    std::printf("%s path, cut-off %.0f Hz, peak 0, level %.1f\n", parallel ? "four-lane" : "single",
                cCutOff, double(cLevel));
    std::printf("response dB/oct stages  freq(Hz) prototype(dB) recursion(dB) measured(dB) "
                "tolerance(dB)\n");
    for (const Case& c : cCases) {
        const int stages = stagesOf(c.slope);
        const int perOctave = c.response == GenericFilter::cBandPass ? 6 * stages : 12 * stages;
        for (double r : cRatios) {
            const double prototype = prototypeDB(c.response, stages, r);
            if (prototype < -120.0)
                continue; // below what single precision carries through four stages
            const double exact = recursionDB(c.response, stages, cCutOff * r, cCutOff);
            const double measured = path.measure(c, cCutOff * r);
            const double tolerance = 0.1 + 0.01 * std::fabs(exact);
            std::printf("%-8s %6d %6d %9.0f %13.2f %13.2f %12.2f %13.2f\n", nameOf(c.response),
                        perOctave, stages, cCutOff * r, prototype, exact, measured, tolerance);
            EXPECT_NEAR(measured, exact, tolerance)
                << nameOf(c.response) << " " << perOctave << " dB/oct at " << cCutOff * r << " Hz";
            EXPECT_NEAR(measured, prototype, 1.0 * stages + 0.03 * std::fabs(prototype))
                << nameOf(c.response) << " " << perOctave << " dB/oct at " << cCutOff * r << " Hz";
        }
    }
}

} // namespace

TEST(FilterFrequencyResponse, NeutralCharacteristicThroughTheSharedUnit) {
    checkResponses(true);
}

TEST(FilterFrequencyResponse, NeutralCharacteristicAsASingleFilter) {
    checkResponses(false);
}

// Away from the cut-off each stage adds its slope: the loss from one octave to the next follows
// the prototype's (which approaches 12 dB per stage, 6 dB on each side of a band-pass) within 10 %.
TEST(FilterFrequencyResponse, SlopePerOctaveAwayFromTheCutOff) {
    NeutralFilterPath path(true);
    struct SlopeCase {
        Case c;
        double from, to; // an octave apart, in the stop band
    };
    const SlopeCase cases[] = {
        {{GenericFilter::cLowPass, GenericFilter::cSlope12dB}, 4000, 8000},
        {{GenericFilter::cLowPass, GenericFilter::cSlope24dB}, 4000, 8000},
        {{GenericFilter::cLowPass, GenericFilter::cSlope48dB}, 2000, 4000},
        {{GenericFilter::cHighPass, GenericFilter::cSlope12dB}, 250, 125},
        {{GenericFilter::cHighPass, GenericFilter::cSlope24dB}, 250, 125},
        {{GenericFilter::cHighPass, GenericFilter::cSlope48dB}, 500, 250},
        {{GenericFilter::cBandPass, GenericFilter::cSlope12dB}, 125, 62.5},
        {{GenericFilter::cBandPass, GenericFilter::cSlope24dB}, 125, 62.5},
        {{GenericFilter::cBandPass, GenericFilter::cSlope48dB}, 125, 62.5},
        {{GenericFilter::cBandPass, GenericFilter::cSlope12dB}, 4000, 8000},
        {{GenericFilter::cBandPass, GenericFilter::cSlope24dB}, 4000, 8000},
        {{GenericFilter::cBandPass, GenericFilter::cSlope48dB}, 4000, 8000},
    };
    std::printf(
        "response nominal(dB/oct) stages  octave(Hz)      prototype(dB/oct) measured(dB/oct)\n");
    for (const SlopeCase& s : cases) {
        const int stages = stagesOf(s.c.slope);
        const int nominal = s.c.response == GenericFilter::cBandPass ? 6 * stages : 12 * stages;
        const double expected = prototypeDB(s.c.response, stages, s.from / cCutOff) -
                                prototypeDB(s.c.response, stages, s.to / cCutOff);
        const double loss = path.measure(s.c, s.from) - path.measure(s.c, s.to);
        std::printf("%-8s %16d %6d %7.1f-%-8.1f %17.2f %16.2f\n", nameOf(s.c.response), nominal,
                    stages, s.from, s.to, expected, loss);
        EXPECT_NEAR(loss, expected, 0.1 * expected)
            << nameOf(s.c.response) << " " << stages << " stages";
    }
}
