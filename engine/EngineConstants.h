#pragma once

// Limits shared by the delay engine's parameters, controllers and modulation target classes.
constexpr float cMinDelayTime = 10.0f;   // ms
constexpr float cMaxDelayTime = 5000.0f; // ms
constexpr float cMinLFOFreq = 0.02f;     // Hz
constexpr float cMaxLFOFreq = 500.0f;    // Hz
constexpr float cMinAttackTime = 0.0f;   // s
constexpr float cMaxAttackTime = 3.0f;
constexpr float cMinDecayTime = 0.0f;
constexpr float cMaxDecayTime = 5.0f;
constexpr float cMinReleaseTime = 0.0f;
constexpr float cMaxReleaseTime = 5.0f;
