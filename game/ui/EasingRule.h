#pragma once

// The curves a cutscene's change actors move along: a function of the fraction x of the interval
// (0 at its start, 1 at its end), chosen by name. All in single precision.

#include <string>

using EasingRule = float (*)(float x);

// "lerp", "roof", "crazy", "sin", "easeIn", "easeOut" or "damper" (case matters); null for any
// other name.
EasingRule FindEasingRule(const std::string& name);

float EaseLerp(float x);
float EaseRoof(float x);
float EaseCrazy(float x);
float EaseSin(float x);
float EaseIn(float x);
float EaseOut(float x);
float EaseDamper(float x);
