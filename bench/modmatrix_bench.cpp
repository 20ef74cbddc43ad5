#include "dsp/graph/FloatParameterSource.h"
#include "plugin/modmatrix/LevelPanTarget.h"
#include "plugin/modmatrix/ModulationMatrix.h"
#include "plugin/modmatrix/ModulationMatrixController.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The delay product's shape: 8 sources, 27 targets and 24 slot levels, 24 slots.
constexpr int cSources = 8, cParameterTargets = 27, cSlots = 24;
constexpr int cTargets = cParameterTargets + cSlots;

struct Rig {
    Rig() : environment(256), matrix(&environment, cSources, cTargets, 1, cSlots) {
        matrix.getTargetClass(0)->setLimits(-10, 10, 0);
        for (int t = 0; t < cTargets; ++t)
            matrix.setTargetClass(t, 0);
        for (int s = 0; s < cSources; ++s) {
            sources.push_back(std::make_unique<FloatParameterSource>(&environment, 0.5f));
            matrix.setGlobalSourceInput(s, sources.back().get());
            matrix.setSourceClass(s, 0);
        }
        matrix.getSource(0)->registerTargetDependency(16);
        matrix.getSource(1)->registerTargetDependency(17);
        for (int i = 0; i < cSlots; ++i)
            matrix.getSlot(i)->setLevelTargetIndex(cParameterTargets + i);
        for (int t = 0; t < cParameterTargets; ++t)
            controllers.push_back(matrix.getGlobalTargetController(t));
    }

    // Slot i: source i % 8 onto target i % 27, the last quarter onto other slots' levels.
    void fill(int count) {
        ModulationMatrix::InternalController* c = matrix.getInternalController();
        for (int i = 0; i < count; ++i) {
            c->setSlotSource(i, i % cSources);
            c->setSlotTarget(i, i < 18 ? (i * 5) % cParameterTargets : cParameterTargets + i - 18);
            c->setSlotLevel(i, 0.5f);
        }
    }

    wave::Environment environment;
    ModulationMatrix matrix;
    std::vector<std::unique_ptr<FloatParameterSource>> sources;
    std::vector<wave::Producer*> controllers;
};

// One 256-sample slice in which the engine pulls all 27 parameter targets (argument: the
// number of slots in use).
void BM_MatrixSlice(benchmark::State& state) {
    Rig rig;
    rig.fill(int(state.range(0)));
    for (auto _ : state) {
        rig.environment.beginBlock();
        for (wave::Producer* p : rig.controllers)
            benchmark::DoNotOptimize(p->pull(256, wave::cNormalPull));
        rig.environment.endBlock(256);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MatrixSlice)->Arg(0)->Arg(8)->Arg(24);

// A slot's target changed back and forth with every slot in use: validity walks, flags and
// level ranges, as a parameter update runs them on the audio thread.
void BM_SlotTargetChange(benchmark::State& state) {
    Rig rig;
    rig.fill(cSlots);
    ModulationMatrix::InternalController* c = rig.matrix.getInternalController();
    int flip = 0;
    for (auto _ : state) {
        c->setSlotTarget(3, flip ? 20 : 21);
        flip ^= 1;
    }
}
BENCHMARK(BM_SlotTargetChange);

// A level/pan pair whose pan is modulated: the law computed per sample.
void BM_LevelPanSlice(benchmark::State& state) {
    Rig rig;
    rig.matrix.getInternalController()->setSlotSource(0, 2);
    rig.matrix.getInternalController()->setSlotTarget(0, 24);
    rig.matrix.getInternalController()->setSlotLevel(0, 0.5f);
    LevelPanTarget pair(&rig.environment, &rig.matrix, 23, 24, LevelPanTarget::cModeVolume);
    std::unique_ptr<LevelPanTarget::VoiceController> controller(
        pair.createGlobalController(&rig.matrix));
    for (auto _ : state) {
        rig.environment.beginBlock();
        benchmark::DoNotOptimize(controller->getOutput(0)->pull(256, wave::cNormalPull));
        benchmark::DoNotOptimize(controller->getOutput(1)->pull(256, wave::cNormalPull));
        rig.environment.endBlock(256);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_LevelPanSlice);

} // namespace

BENCHMARK_MAIN();
