#pragma once

// The delay product's enumerations over which the parameter templates are instantiated. Each is
// held in 32 bits; the names are the value names the parameters show, from lowest to highest.

#include <cstdint>

enum class MidiTriggering : int32_t { Off = 0, On = 1 };
constexpr const char* cMidiTriggeringNames = "Off,On";

enum class SyncMode : int32_t { Free = 0, Synchronized = 1, SyncDotted = 2, SyncTriplets = 3 };
constexpr const char* cSyncModeNames = "Free,Synchronized,Sync Dotted,Sync Triplets";

enum class SyncFreq : int32_t {
    Bars16 = 0,
    Bars8 = 1,
    Bars4 = 2,
    Bars2 = 3,
    Bar1 = 4,
    Bar1_2 = 5,
    Bar1_4 = 6,
    Bar1_8 = 7,
    Bar1_16 = 8,
    Bar1_32 = 9,
    Bar1_64 = 10,
};
constexpr SyncFreq cSyncFreqDefault = SyncFreq::Bars4;
constexpr const char* cSyncFreqNames =
    "16 bars,8 bars,4 bars,2 bars,1 bar,1/2 bar,1/4 bar,1/8 bar,1/16 bar,1/32 bar,1/64 bar";

enum class DelaySync : int32_t { Free = 0, TwoNotes = 1, Note = 2, HalfNote = 3, QuarterNote = 4 };
constexpr const char* cDelaySyncNames = "Free,Two Notes,Note,Half Note,Quarter Note";

// The sign of the feedback: a toggle over the table below.
enum class FeedbackInvert : int32_t { Normal = 0, Inverted = 1 };
constexpr const char* cFeedbackInvertNames = "Normal,Inverted";
constexpr float cFeedbackInvertTable[] = {1.0f, -1.0f};

enum class FilterRouting : int32_t { Serial = 0, Parallel = 1, PerChannel = 2 };
constexpr const char* cFilterRoutingNames = "Serial,Parallel,Per Channel";

// How a delay line reads its ring; the delay line takes it as its ReadType.
enum class DelayReadType : int32_t { Tape = 0, Stretch = 1 };
constexpr const char* cDelayReadTypeNames = "Tape,Stretch";

enum class DelayLink : int32_t { Separate = 0, Linked = 1 };
constexpr const char* cDelayLinkNames = "Separate,Linked";
