// A target controller hands out a resting static value without running the chain under it. These
// drive two identical matrices through the same changes, slice by slice, and read one through its
// target controllers and the other through its modulation producers (the full chain each slice):
// every slice must match bit for bit, whatever changed just before it.
#include "plugin/modmatrix/ModulationMatrixController.h"
#include "plugin/support/modmatrix_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

using namespace modmatrix_test;

namespace {

constexpr ModulationMatrix::Interpolation cJump = ModulationMatrix::cInterpolationJump;
constexpr ModulationMatrix::Interpolation cGlide = ModulationMatrix::cInterpolationGlide;
// Two ordinary targets and one slot level, whose multiplier changes with its slot.
const int cWatched[] = {cDryLevel, cFilter1Freq, levelTargetOf(3)};

// One of the two matrices under comparison. The flag picks the path that output() hands out;
// everything else is set up identically.
struct Rig {
    explicit Rig(bool throughControllers)
        : environment(256), matrix(&environment, cSources, cTargets, cClasses, cSlots) {
        configureProductMatrix(matrix);
        signals = connectSignals(matrix, 0.5f);
        // Changes go straight to the matrix through this controller, with no parameters or plugin
        // in between.
        controller = matrix.getInternalController();
        if (throughControllers)
            for (int target : cWatched)
                controllers.push_back(matrix.getGlobalTargetController(target));
    }

    // The modulation producer is looked up each time: a class change may replace it.
    wave::Producer* output(size_t watched) {
        // An empty list marks the rig that reads the full chain. The other keeps the controllers
        // it fetched at construction, so these must follow every later change.
        return controllers.empty() ? matrix.getGlobalModulationProducer(cWatched[watched])
                                   : controllers[watched];
    }

    // Source first, then target: in between, the slot is only half connected.
    void connect(int slot, int source, int target) {
        controller->setSlotSource(slot, source);
        controller->setSlotTarget(slot, target);
    }
    void setStatic(int target, float value, ModulationMatrix::Interpolation how) {
        matrix.getTarget(target)->setStaticValue(value, how);
    }

    // Declared before the matrix, which keeps its address, so it is built first and destroyed
    // last.
    wave::Environment environment;
    ModulationMatrix matrix;
    std::vector<std::unique_ptr<TestSignal>> signals;
    ModulationMatrix::InternalController* controller;
    std::vector<wave::Producer*> controllers;
};

// A change applied to both matrices before slices of n samples; pulled false leaves them
// unpulled, as when a consumer is switched off.
struct Step {
    const char* what;
    // A plain function pointer admits only lambdas without captures, so a change can depend on
    // nothing but the rig it is given.
    void (*change)(Rig&);
    int n;
    bool pulled = true;
    // Repeats the slice without applying the change again.
    int slices = 1;
};

// For steps that just let time pass, to see whether a resting or gliding value carries on
// correctly.
void nothing(Rig&) {}

// Renders one block on both rigs and compares the watched outputs. A step that is not pulled still
// begins and ends its block, so time moves on while no output is read.
void expectSameSlice(const Step& step, int index, Rig& skipping, Rig& chain) {
    for (Rig* rig : {&skipping, &chain}) {
        rig->environment.beginBlock();
    }
    if (step.pulled) {
        for (size_t t = 0; t < std::size(cWatched); ++t) {
            wave::Producer* fast = skipping.output(t);
            wave::Producer* full = chain.output(t);
            const float* a = fast->pull(step.n, 0)->getData();
            const float* b = full->pull(step.n, 0)->getData();
            // The constant flag has to agree as well, since readers may rely on it instead of
            // looking at the samples.
            EXPECT_EQ(full->isConstant(), fast->isConstant())
                << step.what << " (step " << index << "), target " << cWatched[t];
            // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
            // different.
            EXPECT_EQ(0, std::memcmp(a, b, sizeof(float) * size_t(step.n)))
                << step.what << " (step " << index << "), target " << cWatched[t] << ": " << a[0]
                << " .. " << a[step.n - 1] << " against " << b[0] << " .. " << b[step.n - 1];
        }
    }
    // Both environments advance by the same n, otherwise glides would drift apart in later steps.
    skipping.environment.endBlock(step.n);
    chain.environment.endBlock(step.n);
}

// The rigs live for the whole list, so each step starts from the state its predecessors left.
// Reordering or removing a step changes what the later ones test.
void run(const std::vector<Step>& steps) {
    Rig skipping(true), chain(false);
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].change(skipping);
        steps[i].change(chain);
        for (int slice = 0; slice < steps[i].slices; ++slice)
            expectSameSlice(steps[i], int(i), skipping, chain);
    }
}

TEST(ModMatrixRestingTarget, ValueChangesReachTheSliceThatFollowsThem) {
    // Slice lengths vary on purpose. After the second jump just 16 samples are read and then 256,
    // so a resting block filled for 16 has to be extended. The unpulled run of 30 slices lasts 30
    // * 256 = 7680 samples, in which the slow glide ends without anyone reading it.
    run({
        {"jump", [](Rig& r) { r.setStatic(cDryLevel, 0.25f, cJump); }, 256},
        {"resting", nothing, 256},
        {"resting, shorter slices", nothing, 16},
        {"resting, one sample", nothing, 1},
        {"jump, then a short slice", [](Rig& r) { r.setStatic(cDryLevel, 0.5f, cJump); }, 16},
        {"a slice longer than any since the jump", nothing, 256},
        {"glide starts", [](Rig& r) { r.setStatic(cDryLevel, 0.9f, cGlide); }, 64},
        {"gliding", nothing, 7},
        {"gliding, unpulled", nothing, 200, false},
        {"gliding", nothing, 1},
        {"gliding", nothing, 256},
        {"glide ends inside the slice", nothing, 256},
        {"resting after the glide", nothing, 256},
        {"resting", nothing, 128},
        {"slow glide", [](Rig& r) { r.setStatic(cDryLevel, 0.85f, cGlide); }, 256},
        {"unpulled past its end", nothing, 256, false, 30},
        {"resting again", nothing, 256},
        {"a glide cut short by a reset", [](Rig& r) { r.setStatic(cDryLevel, 0.1f, cGlide); }, 64},
        {"reset", [](Rig& r) { r.environment.reset(); }, 64},
        {"after the reset", nothing, 256},
        {"a value the limits cut",
         [](Rig& r) { r.matrix.getTarget(cDryLevel)->setLimits(0.3f, 0.6f, 0.0f); }, 256},
        {"restored limits",
         [](Rig& r) { r.matrix.getTarget(cDryLevel)->setLimits(0.0f, 1.0f, 0.0f); }, 256},
        {"a preset copies another target",
         [](Rig& r) {
             // The new value arrives by assigning a whole target, not through setStaticValue on
             // the dry level itself, and must be noticed all the same.
             r.setStatic(cWetLevel, 0.6f, cJump);
             *r.matrix.getTarget(cDryLevel) = *r.matrix.getTarget(cWetLevel);
         },
         256},
        {"resting", nothing, 256},
        {"the same value again", [](Rig& r) { r.setStatic(cDryLevel, 0.6f, cGlide); }, 256},
    });
}

TEST(ModMatrixRestingTarget, SlotsConnectedOrRemovedWhileRestingTakeEffectAtOnce) {
    // Here the static value mostly rests while the slots around it change, so the controller has
    // to notice the connection and not just a new value. Half-connected, bypassed and moved slots
    // are included because each alters whether the chain contributes.
    run({
        {"resting", [](Rig& r) { r.setStatic(cDryLevel, 0.2f, cJump); }, 256},
        {"resting", nothing, 256},
        {"a slot connected", [](Rig& r) { r.connect(0, cModWheel, cDryLevel); }, 128},
        {"its level jumps", [](Rig& r) { r.setStatic(levelTargetOf(0), 0.5f, cJump); }, 128},
        {"its source moves",
         [](Rig& r) {
             // Each rig owns its signals, so the same values are written to both and the sources
             // stay in step.
             r.signals[cModWheel]->value = 0.1f;
             r.signals[cModWheel]->step = 0.001f;
         },
         256},
        {"the slot removed", [](Rig& r) { r.controller->setSlotTarget(0, -1); }, 64},
        {"resting without it", nothing, 256},
        {"a slot without a source", [](Rig& r) { r.controller->setSlotTarget(1, cDryLevel); }, 256},
        {"its source added", [](Rig& r) { r.controller->setSlotSource(1, cLfo1); }, 256},
        {"bypassed", [](Rig& r) { r.controller->setSlotBypassed(1, true); }, 256},
        {"back on", [](Rig& r) { r.controller->setSlotBypassed(1, false); }, 256},
        {"cleared", [](Rig& r) { r.controller->clearSlot(1); }, 256},
        {"resting", nothing, 256},
        {"another target's slot", [](Rig& r) { r.connect(2, cLfo2, cFilter1Freq); }, 256},
        {"moved over", [](Rig& r) { r.controller->setSlotTarget(2, cDryLevel); }, 256},
        {"moved back", [](Rig& r) { r.controller->setSlotTarget(2, cFilter1Freq); }, 256},
    });
}

// A slot level is a target whose multiplier follows the range of its slot: connecting the slot
// rescales the resting value without any change of its own.
TEST(ModMatrixRestingTarget, ASlotLevelFollowsItsSlotsRange) {
    // Slot 3 is connected, inverted and given another source while its level stays at 0.5; only
    // the multiplier moves. Slot 4 then modulates that level, so its output stops being a plain
    // resting value until the slot is cleared.
    run({
        {"the level rests", [](Rig& r) { r.setStatic(levelTargetOf(3), 0.5f, cJump); }, 256},
        {"resting", nothing, 256},
        {"its slot connected", [](Rig& r) { r.connect(3, cLfo1, cFilter1Freq); }, 256},
        {"resting at the new range", nothing, 256},
        {"inverted", [](Rig& r) { r.controller->setSlotInverted(3, true); }, 256},
        {"another source class", [](Rig& r) { r.controller->setSlotSource(3, cVelocity); }, 256},
        {"a slot on the level", [](Rig& r) { r.connect(4, cLfo2, levelTargetOf(3)); }, 256},
        {"removed again", [](Rig& r) { r.controller->clearSlot(4); }, 256},
        {"the level glides", [](Rig& r) { r.setStatic(levelTargetOf(3), 0.1f, cGlide); }, 256},
        {"gliding", nothing, 256, true, 4},
    });
}

// An audio class replaces the modulation producer: its output is the slots' sum or silence,
// never the static value, also while that value rests.
TEST(ModMatrixRestingTarget, AnAudioClassNeverShowsTheStaticValue) {
    // The controller was fetched before the class changed, so it has to switch to the replaced
    // producer. Three slices in a row check that the static value does not come back once things
    // have settled.
    run({
        {"resting", [](Rig& r) { r.setStatic(cFilter1Freq, 0.7f, cJump); }, 256, true, 3},
        {"an audio class",
         [](Rig& r) {
             // The class is made audio first and the target is moved into it afterwards, so the
             // target joins a class that already has its final kind.
             r.matrix.getTargetClass(4)->setKind(ModulationMatrix::TargetClass::cKindAudio);
             r.matrix.setTargetClass(cFilter1Freq, 4);
             // Another reader renders the static value, so that it rests filled.
             pullSlice(r.environment, r.matrix.getTarget(cFilter1Freq)->getStaticValueSource(),
                       256);
         },
         256, true, 3},
        {"a slot", [](Rig& r) { r.connect(0, cLfo1, cFilter1Freq); }, 256},
        {"removed", [](Rig& r) { r.controller->clearSlot(0); }, 256, true, 3},
    });

    // A controller made after the class change.
    Rig rig(false);
    // This rig fetches no controllers of its own, so the one requested below is created when the
    // target already has its audio class.
    rig.setStatic(cFilter1Freq, 0.7f, cJump);
    rig.matrix.getTargetClass(4)->setKind(ModulationMatrix::TargetClass::cKindAudio);
    rig.matrix.setTargetClass(cFilter1Freq, 4);
    // Renders the static value before the controller exists, so a filled resting block is there
    // that the controller must not hand out.
    pullSlice(rig.environment, rig.matrix.getTarget(cFilter1Freq)->getStaticValueSource(), 256);
    // No slot feeds the target, so the sum is silence. The expected result is the environment's
    // own silent block, not merely samples that happen to be zero.
    wave::Producer* controller = rig.matrix.getGlobalTargetController(cFilter1Freq);
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_EQ(rig.environment.getSilentBlock(), pullSlice(rig.environment, controller, 256))
            << "slice " << slice;
}

} // namespace
