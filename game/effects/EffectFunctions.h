#pragma once

// The effect functions the effect document names, found through one static name -> function
// table (names compared exactly).

#include "game/effects/EffectCall.h"

#include <string_view>
#include <vector>

// The function of that name, or null.
EffectFunction FindEffectFunction(std::string_view name);
// Every name of the table, in table order.
std::vector<std::string_view> GetEffectFunctionNames();

// The clip controller's three control functions (value slots 1 frame index, 2 clip track,
// 3 event flag).
// Frame index := trunc((frame count - 1) * t), kept inside the clip.
int AnimCtrlFrameByProgress(const EffectCall& call);
// Raises the event flag.
int AnimCtrlClipEnd(const EffectCall& call);
// Raises the event flag; frame index := trunc(rate * t), kept inside the clip.
int AnimCtrlSeekDone(const EffectCall& call);
