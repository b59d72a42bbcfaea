/*
 * Maps the names used in effect documents to functions by a linear search of a constant table, and
 * implements the three functions that drive a clip. Those three take a control event, fetch the
 * frame index, clip track and event flag from the effect's value slots, and write results back
 * through the pointers. A slot that yields null is skipped, and 1 is returned either way.
 */
#include "game/effects/EffectFunctions.h"

#include "game/effects/AnimTrack.h"
#include "game/effects/EffectFunctionList.h"
#include "game/effects/EffectMath.h"
#include "game/effects/KtEffect.h"

#include <algorithm>

namespace {

struct NamedFunction
{
    std::string_view name;
    EffectFunction function;
};

// These three are entered by hand because they are not in KT_EFFECT_FUNCTIONS; the rest take their
// text from the identifier through #name.
const NamedFunction kFunctions[] = {{"AnimCtrlFrameByProgress", AnimCtrlFrameByProgress},
                                    {"AnimCtrlClipEnd", AnimCtrlClipEnd},
                                    {"AnimCtrlSeekDone", AnimCtrlSeekDone},
#define KT_EFFECT_FUNCTION_ENTRY(name) {#name, name},
                                    KT_EFFECT_FUNCTIONS(KT_EFFECT_FUNCTION_ENTRY)
#undef KT_EFFECT_FUNCTION_ENTRY
};

// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; an
// empty clip gives frame 0.
int ClampToClip(int frame, const KtAnimTrack& track)
{
    return std::clamp(frame, 0, std::max(track.frameCount - 1, 0));
}

} // namespace

EffectFunction FindEffectFunction(std::string_view name)
{
    for (const NamedFunction& entry : kFunctions)
        if (entry.name == name)
            return entry.function;
    return nullptr;
}

std::vector<std::string_view> GetEffectFunctionNames()
{
    std::vector<std::string_view> names;
    for (const NamedFunction& entry : kFunctions)
        names.push_back(entry.name);
    return names;
}

int AnimCtrlFrameByProgress(const EffectCall& call)
{
    const EffectControlContext* context = call.Control();
    if (!context || !context->effect)
        return 1;
    KtEffect& effect = *context->effect;
    const KtAnimTrack* track = effect.GetParam<KtAnimTrack>(EffectValueSlot::kClipTrack);
    int* frame = effect.GetParam<int>(EffectValueSlot::kFrameIndex);
    // With 5 frames, t = 0.5 gives frame 2 and t = 0.99 gives 3.96, cut to 3; the last frame, 4,
    // needs t = 1.
    if (track && frame && track->frameCount > 0)
        *frame = ClampToClip(TruncSaturate(float(track->frameCount - 1) * context->t), *track);
    return 1;
}

int AnimCtrlClipEnd(const EffectCall& call)
{
    const EffectControlContext* context = call.Control();
    if (!context || !context->effect)
        return 1;
    if (bool* flag = context->effect->GetParam<bool>(EffectValueSlot::kClipEventFlag))
        *flag = true;
    return 1;
}

int AnimCtrlSeekDone(const EffectCall& call)
{
    const EffectControlContext* context = call.Control();
    if (!context || !context->effect)
        return 1;
    KtEffect& effect = *context->effect;
    // Raised before the track is looked at, so the seek is reported even when no frame can be set.
    if (bool* flag = effect.GetParam<bool>(EffectValueSlot::kClipEventFlag))
        *flag = true;
    const KtAnimTrack* track = effect.GetParam<KtAnimTrack>(EffectValueSlot::kClipTrack);
    int* frame = effect.GetParam<int>(EffectValueSlot::kFrameIndex);
    // A rate of 10 and t = 0.45 give 4.5, so frame 4; a clip of three frames holds it at 2.
    if (track && frame)
        *frame = ClampToClip(TruncSaturate(float(track->rate) * context->t), *track);
    return 1;
}
