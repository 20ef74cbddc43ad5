/*
 * Tells the modulation matrix how far its sources may move its targets, and spells out the target
 * names for the slot parameters. Targets that behave alike share a target class, which holds
 * limits, a default modulation range and separate ranges for chosen source classes. The matrix
 * must exist before initializeModulationTargets runs, so buildGraph calls it once the matrix is
 * made. Names, Target values and class assignments are tied together by plain indices and have to
 * change in step.
 */
#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "engine/EngineConstants.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The source classes that the target classes give ranges of their own.
enum SourceClass : int {
    // These numbers have to agree with the sourceClasses table in buildGraph. Both LFOs share
    // class 0 there, so the later sources sit one lower than their Source index: Pitch Bend is
    // source 3 but class 2.
    cClassLFO = 0,
    cClassEG = 1,
    cClassPitchBend = 2,
    cClassModWheel = 3,
    cClassVelocity = 4,
    cClassAftertouch = 5,
    cClassKeyboardTrack = 6,
};

struct SourceRange {
    int sourceClass;
    float range;
};

// The position in this list is the target index, so the order follows the Target enum: "Delay Time
// Left" is 0 and "Wet Pan" is 26.
constexpr const char* cParameterTargetNames =
    "Delay Time Left,Delay Offset Left,Feedback Left,Cross Feedback Left,Panning Left,"
    "Delay Time Right,Delay Offset Right,Feedback Right,Cross Feedback Right,Panning Right,"
    "Filter 1 Freq,Filter 1 Pan,Filter 1 Peak,Filter 2 Freq,Filter 2 Pan,Filter 2 Peak,"
    "LFO 1 Freq,LFO 2 Freq,Attack,Decay,Sustain,Release,Input Level,Dry Level,Dry Pan,"
    "Wet Level,Wet Pan";

} // namespace

std::string getModulationTargetValues() {
    std::string names = cParameterTargetNames;
    // The leading comma joins onto "Wet Pan", so Slot 1 Level becomes entry 27, which is
    // cFirstSlotLevelTarget, and Slot 24 Level entry 50, the last of the 51 targets.
    for (int n = 1; n <= DuskvalePlugin::cNumSlots; ++n)
        names += ",Slot " + intToStr(n) + " Level";
    return names;
}

void DuskvalePlugin::initializeModulationTargets() {
    ModulationMatrix* matrix = modulationMatrix.get();
    auto configure = [matrix](int classIndex, float min, float max, float defaultRange,
                              std::initializer_list<SourceRange> ranges,
                              std::initializer_list<int> targets) {
        ModulationMatrix::TargetClass* targetClass = matrix->getTargetClass(classIndex);
        targetClass->setLimits(min, max, 0.0f);
        // The default goes in before the ranges of single source classes, so that it cannot
        // replace one of them.
        targetClass->setModulationRange(defaultRange);
        for (const SourceRange& r : ranges)
            targetClass->setModulationRange(r.sourceClass, r.range);
        for (int target : targets)
            matrix->setTargetClass(target, classIndex);
    };

    // Keyboard Track spans 119/120 of its range, so its ranges are 120/119 of the class's.
    std::initializer_list<int> class0Targets = {cTargetDryLevel, cTargetWetLevel, cTargetSustain,
                                                cTargetCrossFeedbackLeft,
                                                cTargetCrossFeedbackRight};
    // 1.5126051 is 1.5 * 120/119, which over the keyboard's span of 119/120 comes to 1.5 again.
    configure(0, 0.0f, 1.0f, 1.0f,
              {{cClassVelocity, 2.0f}, {cClassKeyboardTrack, 1.5126051f}, {cClassPitchBend, 2.0f}},
              class0Targets);
    for (int i = 0; i < cNumSlots; ++i)
        matrix->setTargetClass(cFirstSlotLevelTarget + i, 0);

    configure(10, -1.0f, 1.0f, 2.0f, {{cClassKeyboardTrack, 5.042017f}},
              {cTargetDryPan, cTargetWetPan, cTargetPanningLeft, cTargetPanningRight});

    const float delayRange = cMaxDelayTime - cMinDelayTime;
    configure(1, cMinDelayTime, cMaxDelayTime, delayRange,
              {{cClassPitchBend, 2.0f * delayRange}, {cClassLFO, 500.0f}, {cClassEG, 1000.0f}},
              {cTargetDelayTimeLeft, cTargetDelayTimeRight});

    configure(2, -0.5f, 2.0f, 1.0f, {{cClassPitchBend, 2.0f}, {cClassLFO, 0.5f}},
              {cTargetDelayOffsetLeft, cTargetDelayOffsetRight});

    configure(8, cMinLFOFreq, cMaxLFOFreq, 25.0f,
              {{cClassVelocity, 50.0f}, {cClassKeyboardTrack, 60.5042f}, {cClassPitchBend, 50.0f}},
              {cTargetLFO1Freq, cTargetLFO2Freq});

    configure(5, 2.2666f, 16.2064f, 10.0f,
              {{cClassKeyboardTrack, 10.0f}, {cClassLFO, 4.2f}, {cClassPitchBend, 20.0f}},
              {cTargetFilter1Freq, cTargetFilter2Freq});

    configure(6, -3.5f, 3.5f, 7.0f,
              {{cClassVelocity, 5.0f},
               {cClassKeyboardTrack, 5.0f},
               {cClassModWheel, 10.0f},
               {cClassPitchBend, 10.0f}},
              {cTargetFilter1Pan, cTargetFilter2Pan});

    // The generator's own minimum can raise the lower limit of the three time classes, but their
    // ranges are still computed from the unraised parameter span.
    const float minTime = EnvelopeGenerator::cMinTime;
    configure(11, std::max(minTime, cMinAttackTime), cMaxAttackTime,
              0.5f * (cMaxAttackTime - cMinAttackTime),
              {{cClassKeyboardTrack, 1.0084033f * (cMaxAttackTime - cMinAttackTime)}},
              {cTargetAttack});
    configure(
        12, std::max(minTime, cMinDecayTime), cMaxDecayTime, 0.5f * (cMaxDecayTime - cMinDecayTime),
        {{cClassKeyboardTrack, 1.0084033f * (cMaxDecayTime - cMinDecayTime)}}, {cTargetDecay});
    configure(13, std::max(minTime, cMinReleaseTime), cMaxReleaseTime,
              0.5f * (cMaxReleaseTime - cMinReleaseTime),
              {{cClassKeyboardTrack, 1.0084033f * (cMaxReleaseTime - cMinReleaseTime)}},
              {cTargetRelease});

    // The limits are amplitudes, about 0.016 and 63, because the input level parameter turns its
    // -36 to 36 dB into an amplitude. Both places need the same dB limits.
    const float minLevel = dBToAmplitude(-36.0f);
    const float maxLevel = dBToAmplitude(36.0f);
    configure(9, minLevel, maxLevel, maxLevel - minLevel,
              {{cClassPitchBend, 2.0f * (maxLevel - minLevel)}}, {cTargetInputLevel});

    // The feedback amounts run to 2 (a loop gain of up to 2), the cross feedback to 1: the
    // 0 .. 2 class belongs to the feedback targets, the cross feedback keeps class 0.
    configure(3, 0.0f, 2.0f, 2.0f, {{cClassPitchBend, 4.0f}},
              {cTargetFeedbackLeft, cTargetFeedbackRight});
}
