#pragma once

#include "dsp/graph/WaveProducer.h"
#include "plugin/modmatrix/ModMatrixParamController.h"
#include "plugin/modmatrix/ModulationMatrix.h"
#include "plugin/modmatrix/ModulationMatrixParameterSet.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "support/TemporaryHome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Matrices, signals and an engine for the modulation matrix tests.
namespace modmatrix_test {

// The delay product's matrix shape: 8 sources, 27 parameter targets followed by 24 slot levels,
// 14 target classes, 24 slots.
constexpr int cSources = 8;
constexpr int cParameterTargets = 27;
constexpr int cSlots = 24;
constexpr int cTargets = cParameterTargets + cSlots;
constexpr int cClasses = 14;

// Source indices and a few targets of that case.
enum { cLfo1 = 0, cLfo2 = 1, cEg = 2, cPitchBend = 3, cModWheel = 4, cVelocity = 5 };
enum {
    cDelayTimeLeft = 0,
    cFeedbackLeft = 2,
    cFilter1Freq = 10,
    cFilter1Pan = 11,
    cLfo1Freq = 16,
    cLfo2Freq = 17,
    cAttack = 18,
    cSustain = 20,
    cDryLevel = 23,
    cDryPan = 24,
    cWetLevel = 25,
};
inline int levelTargetOf(int slot) {
    return cParameterTargets + slot;
}

std::string sourceNames();
std::string targetNames();

// Source classes and dependencies, class limits and ranges, class assignments and every slot's
// level target, as the delay product configures them.
void configureProductMatrix(ModulationMatrix& matrix);

// A test signal: a constant (or, when ramping, value + i x step), counting its productions.
class TestSignal : public wave::Source {
public:
    TestSignal(wave::Environment* environment, float value) : Source(environment, 0), value(value) {
        slices.reserve(cRecordedSlices);
    }
    void produce(wave::Block* block, int n, int flags) override;

    float value;
    float step = 0.0f;
    int produced = 0;
    // Block counters of the first slices in which it was produced; recording never allocates.
    static constexpr size_t cRecordedSlices = 1024;
    std::vector<int64_t> slices;
};

// Gives each source of the matrix a constant TestSignal as its global input.
std::vector<std::unique_ptr<TestSignal>> connectSignals(ModulationMatrix& matrix, float value);

// Runs one slice of n samples: begin, pull, end.
const wave::Block* pullSlice(wave::Environment& environment, wave::Producer* producer, int n);

// An engine shaped like the delay product's modulation: the slot parameters registered first,
// then initialize, then the configured matrix with a constant signal per source (0.5 unless
// changed) and updateParameters. Channel 0 outputs the Dry Level controller, channel 1 the
// Filter 1 Freq controller.
class MatrixPlugin : public ModulationMatrixPlugin {
public:
    MatrixPlugin();
    ~MatrixPlugin() override;

    std::string getIdentifier() const override { return "TMAT"; }
    ModulationMatrix* getModulationMatrix() override { return matrix.get(); }

    static constexpr size_t cMaxRender = 4096;
    // Renders n samples (at most cMaxRender) into two scratch channels; allocates nothing.
    void render(int n);

    TemporaryHome home; // made before initialize, so the shared objects never touch the real home
    ModulationMatrixParameterSet parameters;
    std::unique_ptr<ModulationMatrix> matrix;
    std::vector<std::unique_ptr<TestSignal>> signals;
    std::vector<Channel*> channels;
    std::vector<float> left, right;
};

} // namespace modmatrix_test
