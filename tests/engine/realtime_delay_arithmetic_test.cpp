// The per-sample code of the delay path runs in faster forms than its plain per-sample
// arithmetic: ring indices wrapped by one subtraction, the Stretch gains from a table, four
// samples at a time. Each test here runs the plain form beside the node and wants the same
// output to the bit. The sine LFO's cosine is the one tuning that is not bit-identical; it is
// held to one float step of std::cos.
#include "dsp/Curves.h"
#include "dsp/GainAdjuster.h"
#include "dsp/SignalSmoother.h"
#include "dsp/graph/WaveEnvironment.h"
#include "dsp/modulation/CycleCosine.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/modulation/Trigger.h"
#include "engine/DelayLine.h"
#include "engine/DelayPanController.h"
#include "engine/support/EngineTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using engine_test::render;
using engine_test::SampleSource;

namespace {

constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float cInf = std::numeric_limits<float>::infinity();

uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The index of the first sample that differs in any bit, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (bits(a[i]) != bits(b[i]))
            return long(i);
    return -1;
}

std::vector<float> noise(size_t n, uint32_t seed, float amplitude) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> x(n);
    for (float& v : x)
        v = u(random);
    return x;
}

// The delay line in its plain per-sample form: two remainders per Tape read, one convertGain per
// Stretch sample, limitRingSample per stored sample, a finiteness test per smoothed time.
class PlainDelayLine {
public:
    PlainDelayLine(int ringLength, float coefficient, int slice)
        : ring(size_t(ringLength), 0.0f), N(ringLength), f(coefficient), slice(slice) {}

    void read(const float* time, float* out, int n, float fs, bool tape) {
        std::vector<float> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double x = std::isfinite(time[i]) ? double(time[i]) : low;
            low = low + double(f) * band;
            band = band + double(f) * (x - double(2.0f) * band - low);
            s[size_t(i)] = float(low);
        }
        const float rate = fs * 0.001f, lo = float(slice), hi = float(N - slice);
        auto apply = [&](float ms) {
            float d = rate * ms;
            return !(d >= lo) ? lo : (d < hi ? d : hi);
        };
        if (tape) {
            current = -1;
            for (int i = 0; i < n; ++i) {
                float P = float(w + N + i) - apply(s[size_t(i)]);
                int k = int(P);
                float a = ring[size_t(k % N)], b = ring[size_t((k + 1) % N)];
                out[i] = a + (P - float(k)) * (b - a);
            }
            return;
        }
        int L = std::max(1, int(fs * 0.085f));
        float step = 1.0f / float(L);
        if (current == -1) {
            c = 0;
            current = 0;
            heads[0] = (w + N - int(apply(s[0]))) % N;
        }
        if (c > L)
            c = L;
        for (int i = 0; i < n; ++i) {
            if (c == L) {
                current = 1 - current;
                c = 0;
            }
            if (c == 0)
                heads[1 - current] = (w + i + N - int(apply(s[size_t(i)]))) % N;
            float g = convertGain(1.0f - float(c) * step);
            out[i] =
                g * ring[size_t(heads[current])] + (1.0f - g) * ring[size_t(heads[1 - current])];
            heads[0] = (heads[0] + 1) % N;
            heads[1] = (heads[1] + 1) % N;
            ++c;
        }
    }

    void write(const float* in, int n) {
        for (int j = 0; j < n; ++j)
            ring[size_t((w + j) % N)] = DelayLine::limitRingSample(in[j]);
        w = (w + n) % N;
    }

private:
    std::vector<float> ring;
    int N;
    float f;
    int slice;
    double low = 0.0, band = 0.0;
    int w = 0, current = -1, c = 0;
    int heads[2] = {0, 0};
};

struct DelayCase {
    float rate;
    int slice;
    bool stretch;
    int switchAt; // the read type changes before this slice (-1: never)
};

class RealtimeDelayLine : public ::testing::TestWithParam<DelayCase> {};

// Times sweep, jump and hold, touch both bounds and pass NaN and infinities; the input is noise
// with bursts past the ring's knee and non-finite samples.
TEST_P(RealtimeDelayLine, ReadsAndWritesAsThePlainForm) {
    const DelayCase c = GetParam();
    wave::Environment env(256);
    auto line = std::make_unique<DelayLine>(&env);
    env.setSampleRate(c.rate);
    const int total = int(c.rate * 1.5f);

    std::vector<float> input = noise(size_t(total), 7, 0.8f);
    for (int i = 5000; i < 5300; ++i)
        input[size_t(i)] *= 60.0f;
    input[100] = cNaN;
    input[101] = cInf;
    input[102] = -cInf;
    std::vector<float> times(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) {
        float t = float(i) / float(total);
        times[size_t(i)] =
            t < 0.3f ? 5.0f + 800.0f * t : (t < 0.5f ? 40.0f : 3.0f + 9000.0f * (t - 0.5f));
    }
    times[size_t(total / 4)] = cNaN;
    times[size_t(total / 4) + 1] = cInf;
    times[size_t(total / 3)] = -cInf;

    SampleSource source(&env, input);
    SampleSource time(&env, times);
    line->setInput(&source);
    line->delayTime.setController(&time);
    line->readType = c.stretch ? DelayLine::ReadType::Stretch : DelayLine::ReadType::Tape;

    PlainDelayLine plain(line->getRingLength(), line->getSmootherCoefficient(), 256);
    std::vector<float> expected;
    int sliceIndex = 0;
    bool stretch = c.stretch;
    std::vector<float> out = render(env, *line, total, c.slice, [&](int done) {
        if (sliceIndex++ == c.switchAt) {
            stretch = !stretch;
            line->readType = stretch ? DelayLine::ReadType::Stretch : DelayLine::ReadType::Tape;
        }
        int n = std::min(c.slice, total - done);
        std::vector<float> y(static_cast<size_t>(n));
        plain.read(times.data() + done, y.data(), n, c.rate, !stretch);
        plain.write(input.data() + done, n);
        expected.insert(expected.end(), y.begin(), y.end());
    });
    EXPECT_EQ(firstDifference(out, expected), -1);
}

std::string delayCaseName(const ::testing::TestParamInfo<DelayCase>& info) {
    const DelayCase& c = info.param;
    return std::to_string(int(c.rate)) + "_" + std::to_string(c.slice) +
           (c.stretch ? "_stretch" : "_tape") + (c.switchAt >= 0 ? "_switch" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealtimeDelayLine,
    ::testing::Values(DelayCase{44100.0f, 256, false, -1}, DelayCase{44100.0f, 256, true, -1},
                      DelayCase{96000.0f, 100, true, 37}, DelayCase{48000.0f, 33, false, 300},
                      DelayCase{192000.0f, 256, true, -1},
                      // Above 192 kHz the crossfade outgrows the gain table.
                      DelayCase{250000.0f, 256, true, 100}, DelayCase{22050.0f, 7, true, 500}),
    delayCaseName);

TEST(RealtimeDelayLine, ResetAndRateChangeRestartTheGainsExactly) {
    wave::Environment env(256);
    DelayLine line(&env);
    SampleSource source(&env, noise(200000, 3, 0.5f));
    SampleSource time(&env, std::vector<float>(200000, 120.0f));
    line.setInput(&source);
    line.delayTime.setController(&time);
    line.readType = DelayLine::ReadType::Stretch;
    PlainDelayLine plain(line.getRingLength(), line.getSmootherCoefficient(), 256);
    std::vector<float> expected;
    float rate = 44100.0f;
    int done = 0;
    auto run = [&](int total) {
        std::vector<float> out = render(env, line, total, 256, [&](int d) {
            int n = std::min(256, total - d);
            std::vector<float> y(static_cast<size_t>(n));
            plain.read(time.samples.data() + done + d, y.data(), n, rate, false);
            plain.write(source.samples.data() + done + d, n);
            expected.insert(expected.end(), y.begin(), y.end());
        });
        done += total;
        return out;
    };
    std::vector<float> out = run(20000);
    rate = 48000.0f; // a longer crossfade: the gains are taken afresh
    env.setSampleRate(rate);
    std::vector<float> more = run(20000);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(firstDifference(out, expected), -1);
}

TEST(RealtimeDelayLine, SmootherMatchesThePlainRecurrence) {
    std::vector<float> in = noise(1000, 11, 3000.0f);
    in[10] = cNaN;
    in[500] = cInf;
    for (int n : {1, 3, 4, 255, 1000}) {
        double low = 17.0, band = -0.5, plainLow = 17.0, plainBand = -0.5;
        std::vector<float> out(static_cast<size_t>(n)), expected(static_cast<size_t>(n));
        filterSimple(in.data(), out.data(), 7.1238e-4f, 2.0f, low, band, n);
        for (int i = 0; i < n; ++i) {
            double x = std::isfinite(in[size_t(i)]) ? double(in[size_t(i)]) : plainLow;
            plainLow = plainLow + double(7.1238e-4f) * plainBand;
            plainBand = plainBand + double(7.1238e-4f) * (x - 2.0 * plainBand - plainLow);
            expected[size_t(i)] = float(plainLow);
        }
        EXPECT_EQ(firstDifference(out, expected), -1) << n;
        EXPECT_EQ(low, plainLow);
        EXPECT_EQ(band, plainBand);
    }
}

// A held time brings the states to a point that a step no longer moves, and a settled block is
// skipped; a time that moves again, even in a block's last sample only, takes the long way.
TEST(RealtimeDelayLine, SettledSmootherMatchesThePlainRecurrence) {
    const float f = 7.1238e-4f;
    const int n = 256, blocks = 60 * 44100 / n;
    double low = 0.0, band = 0.0, plainLow = 0.0, plainBand = 0.0;
    std::vector<float> in(n), out(n), expected(n);
    int settled = 0;
    for (int k = 0; k < blocks; ++k) {
        std::fill(in.begin(), in.end(), k < blocks / 2 ? 350.00006f : 1200.5f);
        if (k == blocks / 2 - 1)
            in[n - 1] = 351.0f;
        filterSimple(in.data(), out.data(), f, 2.0f, low, band, n);
        double before = plainBand;
        for (int i = 0; i < n; ++i) {
            plainLow = plainLow + double(f) * plainBand;
            plainBand =
                plainBand + double(f) * (double(in[size_t(i)]) - 2.0 * plainBand - plainLow);
            expected[size_t(i)] = float(plainLow);
        }
        ASSERT_EQ(firstDifference(out, expected), -1) << k;
        ASSERT_EQ(bits(low), bits(plainLow)) << k;
        ASSERT_EQ(bits(band), bits(plainBand)) << k;
        settled += bits(before) == bits(plainBand) && k != blocks / 2 - 1;
    }
    EXPECT_GT(settled, blocks / 4); // the shortcut was taken
}

TEST(RealtimeDelayPan, GainsFollowThePlainLaw) {
    wave::Environment env(256);
    std::vector<float> pans = noise(256, 5, 1.5f);
    pans[0] = -0.0f;
    pans[1] = 0.0f;
    pans[2] = cNaN;
    pans[3] = -1.0f;
    pans[4] = 1.0f;
    SampleSource pan(&env, pans);
    DelayPanController controller(&env, &pan);
    for (int n : {256, 7}) {
        env.beginBlock();
        pan.position = 0;
        const float* left = controller.getOutput(0)->pull(n, wave::cNormalPull)->getData();
        const float* right = controller.getOutput(1)->pull(n, wave::cNormalPull)->getData();
        for (int i = 0; i < n; ++i) {
            float p = pans[size_t(i)];
            EXPECT_EQ(bits(left[i]), bits(p >= 0.0f ? 1.0f - p : 1.0f)) << i;
            EXPECT_EQ(bits(right[i]), bits(p >= 0.0f ? 1.0f : 1.0f + p)) << i;
        }
        env.endBlock(n);
    }
}

TEST(RealtimeGainAdjuster, RatioAndGainAsThePlainForm) {
    wave::Environment env(256);
    std::vector<float> x = noise(256, 1, 1.0f), a = noise(256, 2, 1.0f), b = noise(256, 3, 1.0f);
    b[0] = 0.0f;
    b[1] = -0.0f;
    b[2] = cNaN;
    a[3] = cNaN;
    a[4] = 0.0f;
    b[5] = 1e-30f;
    // Ratios exactly at the bounds, a signed zero, and beyond both ends.
    const float pairs[][2] = {{0.1f, 1.0f}, {0.75f, 0.75f}, {-0.0f, 0.5f}, {cInf, 1.0f},
                              {2.0f, 1.0f}, {0.05f, 1.0f},  {-3.0f, 1.0f}, {0.3f, 0.0f}};
    for (size_t k = 0; k < std::size(pairs); ++k) {
        a[6 + k] = pairs[k][0];
        b[6 + k] = pairs[k][1];
    }
    SampleSource input(&env, x), levelA(&env, a), levelB(&env, b);
    GainAdjuster adjuster(&env);
    adjuster.setInput(&input);
    adjuster.setGainInputs(&levelA, &levelB);
    adjuster.gain.setInterpolated(-0.7f, 0.0f);
    for (int n : {256, 13}) {
        env.beginBlock();
        input.position = levelA.position = levelB.position = 0;
        const float* y = adjuster.pull(n, wave::cNormalPull)->getData();
        for (int i = 0; i < n; ++i) {
            size_t k = size_t(i);
            float ratio = 1.0f;
            if (b[k] > 0.0f) {
                float q = a[k] / b[k];
                ratio = q >= 0.1f ? (q < 1.0f ? q : 1.0f) : 0.1f;
            }
            EXPECT_EQ(bits(y[i]), bits(ratio * x[k] * -0.7f)) << i;
        }
        env.endBlock(n);
    }
}

TEST(RealtimeSignalSmoother, StatesAsThePlainForm) {
    wave::Environment env(256);
    std::vector<float> x = noise(2000, 9, 2.0f);
    for (int rectify : {0, 1}) {
        SampleSource input(&env, x);
        SignalSmoother smoother(&env);
        smoother.rectify = rectify;
        smoother.setInput(&input);
        std::vector<float> out = render(env, smoother, 2000, 100);
        const float f = smoother.getCoefficient();
        float low = 0.0f, band = 0.0f;
        std::vector<float> expected;
        for (float v : x) {
            float y = rectify ? std::fabs(v) : v;
            low = low + f * band;
            band = float(double(band) + double(f) * (double(y) - 2.0 * double(band) - double(low)));
            expected.push_back(low);
        }
        EXPECT_EQ(firstDifference(out, expected), -1) << rectify;
    }
}

struct TriggerCase {
    const char* name;
    float holdMs; // at 44.1 kHz
    std::function<float(int)> level;
    bool closes; // the gate closes at least once
};

// The trigger skips ahead four samples at a time, while off to the first level at the threshold,
// while on as long as the hold cannot end within the four; its events are those of the sample by
// sample rule, for holds shorter than four samples too, and below-half runs that end the hold at
// every place within four.
TEST(RealtimeTrigger, EventsAsThePlainRule) {
    const std::vector<float> rough = noise(20000, 21, 1.0f);
    auto noisy = [&rough](int i) {
        float v = std::fabs(rough[size_t(i)]) * 0.5f;
        if (i >= 3000 && i < 3010)
            v = 0.95f;
        return i == 7000 ? cNaN : (i == 9001 ? 0.9f : v); // a NaN, and one exactly at the threshold
    };
    // Bursts above the threshold, then runs below half of lengths that pass every alignment.
    auto bursts = [](int i) {
        const int period = 50 + (i / 997) % 13;
        const int phase = i % period;
        return phase < 3 ? 0.5f : (phase < 6 + (i / 331) % 7 ? 0.3f : 0.1f);
    };
    const TriggerCase cases[] = {
        {"noise, hold of 88", 2.0f, noisy, false},
        {"noise, hold of 1", 0.0f, noisy, true},
        {"bursts, hold of 2", 2.5f / 44.1f, bursts, true},
        {"bursts, hold of 3", 3.5f / 44.1f, bursts, true},
        {"bursts, hold of 4", 4.5f / 44.1f, bursts, true},
        {"bursts, hold of 5", 5.5f / 44.1f, bursts, true},
        {"bursts, hold of 9", 9.5f / 44.1f, bursts, true},
        {"bursts, hold of 44", 1.0f, bursts, true},
    };
    for (const TriggerCase& c : cases) {
        wave::Environment env(256);
        std::vector<float> levels(20000);
        for (int i = 0; i < int(levels.size()); ++i)
            levels[size_t(i)] = c.level(i);
        SampleSource input(&env, levels);
        Trigger trigger(&env);
        trigger.setInput(&input);
        trigger.threshold = 0.45f;
        trigger.holdTime = c.holdMs;

        const float on = 0.45f, off = 0.225f;
        const int hold = trigger.getHoldSamples();
        int state = 0, counter = 0, closed = 0;
        for (int done = 0, n = 77; done < int(levels.size()); done += n) {
            n = std::min(n, int(levels.size()) - done);
            env.beginBlock();
            trigger.evaluate(n, wave::cNormalPull);
            std::vector<std::pair<int, int>> expected;
            for (int i = 0; i < n; ++i) {
                float level = levels[size_t(done + i)];
                if (state == 0) {
                    if (level >= on) {
                        state = 1;
                        counter = 0;
                        expected.push_back({1, i});
                    }
                } else if (level < off) {
                    if (counter >= hold) {
                        state = 0;
                        counter = 0;
                        expected.push_back({0, i});
                        ++closed;
                    } else {
                        ++counter;
                    }
                } else {
                    counter = 0;
                }
            }
            const auto& events = trigger.getEvents();
            ASSERT_EQ(events.size(), expected.size()) << c.name << " at " << done;
            for (size_t k = 0; k < events.size(); ++k) {
                EXPECT_EQ(int(events[k].state), expected[k].first) << c.name << " at " << done;
                EXPECT_EQ(events[k].offset, expected[k].second) << c.name << " at " << done;
            }
            env.endBlock(n);
        }
        EXPECT_EQ(closed > 0, c.closes) << c.name;
    }
}

class RealtimeLfoMuteCalls : public ::testing::TestWithParam<ModulationGenerator::WaveForm> {};

// A mute call leaves out the samples only: an LFO left unpulled for a while (automatic mute
// calls) continues exactly as one rendered all along, the random shapes included.
TEST_P(RealtimeLfoMuteCalls, AdvanceExactlyAsRendering) {
    wave::Environment env(256);
    ModulationGenerator rendered(&env, 1234), muted(&env, 1234);
    for (ModulationGenerator* lfo : {&rendered, &muted}) {
        lfo->waveForm = GetParam();
        lfo->symmetry = 0.3f;
        // A glide first (a rate per sample), then a constant rate.
        lfo->rate.getParameter().setInterpolated(0.5f, 0.0f);
        lfo->rate.getParameter().setInterpolated(3.0f, 900.0f);
    }
    int ledChanges[2] = {0, 0};
    for (int block = 0; block < 2000; ++block) {
        const int n = block % 3 == 0 ? 256 : 61;
        env.beginBlock();
        const float* a = rendered.pull(n, wave::cNormalPull)->getData();
        bool pullMuted = (block / 7) % 2 == 0;
        if (pullMuted) {
            const float* b = muted.pull(n, wave::cNormalPull)->getData();
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bits(a[i]), bits(b[i])) << "block " << block << " sample " << i;
        }
        env.endBlock(n); // the muted one gets its mute call here when it was not pulled
        ledChanges[0] += rendered.getLedState();
        ledChanges[1] += muted.getLedState();
        ASSERT_EQ(rendered.getPhase(), muted.getPhase()) << block;
        ASSERT_EQ(bits(rendered.getLastOutput()), bits(muted.getLastOutput())) << block;
        ASSERT_EQ(rendered.getRandomState(), muted.getRandomState()) << block;
        ASSERT_EQ(bits(rendered.getLevel()), bits(muted.getLevel())) << block;
    }
    EXPECT_EQ(ledChanges[0], ledChanges[1]);
    EXPECT_GT(ledChanges[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, RealtimeLfoMuteCalls,
                         ::testing::Values(ModulationGenerator::Triangle,
                                           ModulationGenerator::Square, ModulationGenerator::Sine,
                                           ModulationGenerator::TriangleRandom,
                                           ModulationGenerator::SampleHold));

// The sine LFO's cosine against std::cos, the reference: within a few double units, and the
// LFO's float at most one float step away, which is below -140 dB of full scale.
TEST(RealtimeCycleCosine, WithinOneFloatStepOfStdCos) {
    constexpr double twoPi = 6.283185307179586;
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> phase(0.0, 1.0);
    double worst = 0.0;
    float worstFloat = 0.0f;
    for (int i = 0; i < 2000000; ++i) {
        double p = i < 4096 ? double(i) / 4096.0 : phase(random);
        double reference = std::cos(twoPi * p), fast = cycleCosine(twoPi * p);
        worst = std::max(worst, std::fabs(reference - fast));
        for (float range : {1.0f, 0.5f}) {
            float level = range == 1.0f ? 0.0f : 0.5f;
            float a = float(level - range * reference), b = float(level - range * fast);
            worstFloat = std::max(worstFloat, std::fabs(a - b));
        }
    }
    EXPECT_LE(worst, 4.0 * std::numeric_limits<double>::epsilon());
    EXPECT_LE(worstFloat, std::numeric_limits<float>::epsilon());
    EXPECT_LT(20.0 * std::log10(double(worstFloat) + 1e-30), -120.0);
    // Outside its range it is the library's.
    EXPECT_EQ(cycleCosine(100.0), std::cos(100.0));
    EXPECT_TRUE(std::isnan(cycleCosine(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
