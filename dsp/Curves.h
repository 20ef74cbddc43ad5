#pragma once

#include <string>

// Unit conversions. The exp-frequency unit of the filters is log2 of the frequency in Hz.
float freqToExpFreq(float f);
float expFreqToFreq(float e);
float noteNumberToExpFreq(float note);
float dBToAmplitude(float dB);
float amplitudeToDB(float amplitude);
std::string dBToStr(float dB);
float convertGain(float x);

// Piecewise-linear evaluation of a knot table (xs ascending).
float translateRange(float x, const float* xs, const float* ys, int count);

// Response curves shaping a normalised control position.
float EGTimeCurve(float x);
float potMeterCurve(float x);
float potMeterCurveInverse(float x);
float detuneCurve(float x);
float detuneCurveInverse(float x);
float veryExponentialCurve(float x);
float extremeExponentialCurve(float x);
float extremeExponentialCurveInverse(float x);
float ratioCurve(float x);
