/*
 * Sets up a complete modulation matrix from a table and drives it with predictable signals, either
 * standalone or inside an engine. Configuration assigns source classes first, then limits, ranges
 * and targets per target class, and last the level target of each slot. Signals are attached as
 * raw pointers, so whoever holds the returned vector must keep it while the matrix is pulled. The
 * engine combines these steps and renders through two channels that output matrix controllers.
 */
#include "plugin/support/modmatrix_support.h"

#include "foundation/Helpers.h"

#include <stdexcept>

namespace modmatrix_test {

std::string sourceNames() {
    return "LFO 1,LFO 2,EG,Pitch Bend,Mod Wheel,Velocity,Aftertouch,Keyboard Track";
}

std::string targetNames() {
    std::string names =
        "Delay Time Left,Delay Offset Left,Feedback Left,Cross Feedback Left,Panning Left,"
        "Delay Time Right,Delay Offset Right,Feedback Right,Cross Feedback Right,Panning Right,"
        "Filter 1 Freq,Filter 1 Pan,Filter 1 Peak,Filter 2 Freq,Filter 2 Pan,Filter 2 Peak,"
        "LFO 1 Freq,LFO 2 Freq,Attack,Decay,Sustain,Release,Input Level,Dry Level,Dry Pan,"
        "Wet Level,Wet Pan";
    // Names count from 1 while slots count from 0, so target 27 is "Slot 1 Level" and target 50 is
    // "Slot 24 Level".
    for (int n = 1; n <= cSlots; ++n)
        names += ",Slot " + intToStr(n) + " Level";
    return names;
}

namespace {
struct Range {
    int sourceClass;
    float range;
};

// The position of a row is its target class index. An entry in ranges gives one source class its
// own modulation range beside defaultRange, and targets lists the target indices that belong to
// the class.
struct ClassRow {
    float minimum, maximum, defaultRange;
    std::vector<Range> ranges;
    std::vector<int> targets;
};

// Source classes: 0 LFOs, 1 EG, 2 Pitch Bend, 3 Mod Wheel, 4 Velocity, 5 Aftertouch, 6 Keyboard.
std::vector<ClassRow> productClasses() {
    // Class 0 holds Sustain, Dry Level and Wet Level plus all slot levels, targets 27 to 50. Rows
    // 4 and 7 have no targets but must stay, because removing one would shift the index of every
    // later class.
    std::vector<int> class0 = {20, 23, 25};
    for (int t = cParameterTargets; t < cTargets; ++t)
        class0.push_back(t);
    return {
        {0, 1, 1, {{4, 2}, {6, 1.5126051f}, {2, 2}}, class0},
        {10, 5000, 4990, {{2, 9980}, {0, 500}, {1, 1000}}, {0, 5}},
        {-0.5f, 2, 1, {{2, 2}, {0, 0.5f}}, {1, 6}},
        {0, 2, 2, {{2, 4}}, {3, 8}},
        {0, 1, 1, {}, {}},
        {2.2666f, 16.2064f, 10, {{6, 10}, {0, 4.2f}, {2, 20}}, {10, 13}},
        {-3.5f, 3.5f, 7, {{4, 5}, {6, 5}, {3, 10}, {2, 10}}, {11, 14}},
        {0, 1, 1, {}, {}},
        {0.02f, 500, 25, {{4, 50}, {6, 60.5042f}, {2, 50}}, {16, 17}},
        {0.015848929f, 63.095745f, 63.079895f, {{2, 126.15979f}}, {22}},
        {-1, 1, 2, {{6, 5.042017f}}, {4, 9, 24, 26}},
        {0.0014512470f, 3, 1.5f, {{6, 3.0252099f}}, {18}},
        {0.0014512470f, 5, 2.5f, {{6, 5.0420165f}}, {19}},
        {0.0014512470f, 5, 2.5f, {{6, 5.0420165f}}, {21}},
    };
}
} // namespace

void configureProductMatrix(ModulationMatrix& matrix) {
    // Both LFOs share class 0, so from the EG on the class is the source index minus one: Velocity
    // is source 5 and class 4.
    const int sourceClasses[cSources] = {0, 0, 1, 2, 3, 4, 5, 6};
    for (int s = 0; s < cSources; ++s)
        matrix.setSourceClass(s, sourceClasses[s]);
    // Each LFO is tied to its own frequency target, and the EG to Attack, Decay, Sustain and
    // Release, targets 18 to 21.
    matrix.getSource(cLfo1)->registerTargetDependency(cLfo1Freq);
    matrix.getSource(cLfo2)->registerTargetDependency(cLfo2Freq);
    for (int t = cAttack; t <= 21; ++t)
        matrix.getSource(cEg)->registerTargetDependency(t);

    std::vector<ClassRow> rows = productClasses();
    for (size_t c = 0; c < rows.size(); ++c) {
        ModulationMatrix::TargetClass* targetClass = matrix.getTargetClass(int(c));
        targetClass->setLimits(rows[c].minimum, rows[c].maximum, 0);
        targetClass->setModulationRange(rows[c].defaultRange);
        // For class 1, the delay times, the default is 4990, while Pitch Bend gets 9980, the LFOs
        // 500 and the EG 1000.
        for (const Range& r : rows[c].ranges)
            targetClass->setModulationRange(r.sourceClass, r.range);
        for (int t : rows[c].targets)
            matrix.setTargetClass(t, int(c));
    }
    for (int i = 0; i < cSlots; ++i)
        matrix.getSlot(i)->setLevelTargetIndex(levelTargetOf(i));
}

// A ramp starts again from value in every slice: value 1 and step 0.5 give 1, 1.5, 2, 2.5 for four
// samples.
void TestSignal::produce(wave::Block* block, int n, int) {
    float* out = block->getData();
    for (int i = 0; i < n; ++i)
        out[i] = value + float(i) * step;
    // Set on each production, so a test may change step between slices; a ramp must not be marked
    // constant because its samples differ.
    setConstant(step == 0.0f);
    ++produced;
    // Stopping at the reserved capacity keeps push_back from allocating; produced goes on
    // counting.
    if (slices.size() < cRecordedSlices)
        slices.push_back(environment->getBlockCounter());
}

// The matrix receives plain pointers and the returned vector owns the signals. Moving the vector
// is harmless, since the signals themselves stay where they are on the heap.
std::vector<std::unique_ptr<TestSignal>> connectSignals(ModulationMatrix& matrix, float value) {
    std::vector<std::unique_ptr<TestSignal>> signals;
    for (int s = 0; s < matrix.getNumSources(); ++s) {
        signals.push_back(std::make_unique<TestSignal>(matrix.getEnvironment(), value));
        matrix.setGlobalSourceInput(s, signals.back().get());
    }
    return signals;
}

const wave::Block* pullSlice(wave::Environment& environment, wave::Producer* producer, int n) {
    environment.beginBlock();
    const wave::Block* block = producer->pull(n, 0);
    environment.endBlock(n);
    return block;
}

MatrixPlugin::MatrixPlugin()
    : ModulationMatrixPlugin(2), parameters(this, cSources, sourceNames(), cTargets, targetNames(),
                                            cSlots, cParameterTargets) {
    initialize("Test", 256);
    matrix =
        std::make_unique<ModulationMatrix>(getEnvironment(), cSources, cTargets, cClasses, cSlots);
    configureProductMatrix(*matrix);
    signals = connectSignals(*matrix, 0.5f);
    for (int t : {cDryLevel, cFilter1Freq}) {
        Channel* channel = new Channel(this);
        channel->setOutput(matrix->getGlobalTargetController(t));
        channels.push_back(channel);
    }
    left.assign(cMaxRender, 0.0f);
    right.assign(cMaxRender, 0.0f);
    updateParameters();
}

// The channels output controllers taken from the matrix, so they are deleted before it. The matrix
// still holds pointers to the signals once these are cleared, so nothing may be rendered between
// the steps.
MatrixPlugin::~MatrixPlugin() {
    for (Channel* channel : channels)
        delete channel;
    signals.clear();
    matrix.reset();
    finalize();
}

void MatrixPlugin::render(int n) {
    // The cast also turns a negative n into a huge size, so it throws here instead of reaching
    // process.
    if (size_t(n) > left.size())
        throw std::invalid_argument("more samples than the scratch channels hold");
    float* outputs[] = {left.data(), right.data()};
    process(nullptr, 0, outputs, 2, n);
}

} // namespace modmatrix_test
