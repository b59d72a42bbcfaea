// The effect functions that move the targets of an item or item part (value slot 256).

#include "game/effects/EffectFunctionList.h"
#include "game/shell/GameRandom.h"

#include <algorithm>
#include <cmath>

using namespace EffectFunctionsDetail;

namespace {

constexpr float kTargetPi = 3.1415927f;

// Calls apply(target, t) for every target of the control's effect.
template <typename Apply> int ForEachTarget(const EffectCall& call, Apply apply)
{
    const EffectControlContext* context = ControlOf(call);
    if (!context)
        return 1;
    EffectTargetList* list = Targets(*context->effect);
    if (!list)
        return 1;
    // Entries go to apply unchecked; the setters below deal with properties that a target lacks.
    for (int i = 0; i < list->count; ++i)
        apply(list->entries[i], context->t);
    return 1;
}

// Calls apply(first target) when the list has one.
template <typename Apply> int ForFirstTarget(const EffectCall& call, Apply apply)
{
    const EffectControlContext* context = ControlOf(call);
    if (!context)
        return 1;
    EffectTargetList* list = Targets(*context->effect);
    // Further entries are ignored, and an empty list is no error.
    if (list && list->count > 0)
        apply(list->entries[0]);
    return 1;
}

void SetAlpha(EffectTarget& target, float alpha)
{
    // Each property of a target is an optional pointer to a value kept elsewhere. A null one means
    // the target lacks that property, and this setter and those below then skip it.
    if (target.alpha)
        *target.alpha = alpha;
}

void SetScale(EffectTarget& target, float scale)
{
    if (target.scale)
        *target.scale = scale;
}

void SetOffsetX(EffectTarget& target, int x)
{
    if (target.offset)
        target.offset->x = x;
}

void SetOffsetY(EffectTarget& target, int y)
{
    if (target.offset)
        target.offset->y = y;
}

void SetColors(EffectTarget& target, uint32_t text, uint32_t subText)
{
    if (target.textColor)
        *target.textColor = text;
    if (target.subTextColor)
        *target.subTextColor = subText;
    // Also makes the target opaque, so a colour set after a fade-out is visible.
    SetAlpha(target, 1.0f);
}

} // namespace

int EffectBlinkHP(const EffectCall& call)
{
    const EffectControlContext* context = ControlOf(call);
    if (!context)
        return 1;
    EffectTargetList* list = Targets(*context->effect);
    // Only the second entry blinks, so a list of one is left alone. Alpha swings from 0.5 up to
    // 1.0 at t = 0.5 and back.
    if (list && list->count > 1)
        SetAlpha(list->entries[1], 0.5f + 0.5f * std::sin(kTargetPi * context->t));
    return 1;
}

int EffectBlinkHPOff(const EffectCall& call)
{
    // Resets all the targets, not only the entry that EffectBlinkHP changes.
    return ForEachTarget(call, [](EffectTarget& target, float) { SetAlpha(target, 1.0f); });
}

int EffectScaleZero(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float) { SetScale(target, 0.0f); });
}

int EffectScaleUpRecoil(const EffectCall& call)
{
    // Runs from 0 to 1 with a stronger overshoot than DlgScaleUpRecoil: the peak is about 1.17
    // near t = 0.725. The factors must keep differing by 1 for the end scale to be 1.
    return ForEachTarget(
        call, [](EffectTarget& target, float t) { SetScale(target, -2.2222218f * t * t + 3.2222218f * t); });
}

int EffectScalePulse(const EffectCall& call)
{
    // Swells from 1.0 to 1.2 at t = 0.5 and returns to 1.0, so repeated runs join without a step.
    return ForEachTarget(
        call, [](EffectTarget& target, float t) { SetScale(target, 1.0f + 0.2f * std::sin(kTargetPi * t)); });
}

int EffectScaleDownToOne(const EffectCall& call)
{
    // Shrinks evenly from 2.5 to 1.0, passing 1.75 half way.
    return ForEachTarget(call,
                         [](EffectTarget& target, float t) { SetScale(target, 1.0f + 1.5f * (1.0f - t)); });
}

int EffectScaleDown(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float t) { SetScale(target, 1.0f - t); });
}

int EffectFadeIn(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float t) { SetAlpha(target, t); });
}

int EffectFadeOut(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float t) { SetAlpha(target, 1.0f - t); });
}

int EffectFadeOne(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float) { SetAlpha(target, 1.0f); });
}

int EffectFadeZero(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float) { SetAlpha(target, 0.0f); });
}

int EffectJumpUp(const EffectCall& call)
{
    const EffectControlContext* context = ControlOf(call);
    if (!context)
        return 1;
    // Read once before the loop so that all targets share one height. This needs the context,
    // hence the check here in addition to the one in ForEachTarget.
    const float height = Param(*context, "jumpheight", 5.0f);
    return ForEachTarget(call, [height](EffectTarget& target, float t) {
        // The offset goes negative and comes back to 0. With the default height of 5 it is -3 at t
        // = 0.25, as the fraction of -3.5 is cut off, and -5 at t = 0.5.
        SetOffsetY(target, TruncSaturate(-std::sin(kTargetPi * t) * height));
    });
}

int EffectSlideUpAccel(const EffectCall& call)
{
    // Moves slowly at first: -5 at t = 0.5 and -20 at the end, where the offset stays until
    // something resets it.
    return ForEachTarget(
        call, [](EffectTarget& target, float t) { SetOffsetY(target, TruncSaturate(-20.0f * t * t)); });
}

int EffectSlideFromBottomDecel(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float t) {
        // Starts 20 away and slows towards 0: the offset is already down to 5 at t = 0.5.
        SetOffsetY(target, TruncSaturate(20.0f * (1.0f - t) * (1.0f - t)));
    });
}

int EffectShake(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float) {
        // Each target gets its own random pair on each call, independent of t. The numbers are
        // drawn even for a target without an offset, so the target count affects the random
        // sequence.
        SetOffsetX(target, TruncSaturate(RandFloat(-2.0f, 2.0f)));
        SetOffsetY(target, TruncSaturate(RandFloat(-2.0f, 2.0f)));
    });
}

int EffectSetCheckmarkScalepoint(const EffectCall& call)
{
    return ForFirstTarget(call, [](EffectTarget& target) {
        if (target.scalePoint)
            *target.scalePoint = EffectPoint{13, 15};
    });
}

int EffectSetCashBonusColor(const EffectCall& call)
{
    // The first colour is for the text and the second for the sub text; SetColors skips whichever
    // the target lacks.
    return ForFirstTarget(call, [](EffectTarget& target) { SetColors(target, 0x5AFF00FFu, 0x000000FFu); });
}

int EffectSetCashPenaltyColor(const EffectCall& call)
{
    return ForFirstTarget(call, [](EffectTarget& target) { SetColors(target, 0xFF0000FFu, 0xFFFFFFFFu); });
}

int EffectSetChainColor(const EffectCall& call)
{
    return ForFirstTarget(call, [](EffectTarget& target) { SetColors(target, 0xFFF7C2FFu, 0x4C1900FFu); });
}

int EffectSetCashPenaltyOffset(const EffectCall& call)
{
    // A fixed offset that ignores t, so one call is enough to place the targets.
    return ForEachTarget(call, [](EffectTarget& target, float) { SetOffsetY(target, 50); });
}

int UpgradeEffectBlink(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float t) {
        // Splits the run into ten flashes on top of a steady fade-in. In the first 30 percent of
        // each tenth alpha is t, then it is 0.3 higher, capped at 1: t = 0.52 gives 0.52, but t =
        // 0.55 gives 0.85.
        const float tenth = 10.0f * t;
        const float fraction = tenth - std::floor(tenth);
        SetAlpha(target, fraction > 0.3f ? std::min(t + 0.3f, 1.0f) : t);
    });
}

int WindowFadeOut(const EffectCall& call)
{
    return ForEachTarget(call, [](EffectTarget& target, float t) {
        SetAlpha(target, 1.0f - t);
        // The target is hidden only by a call with t exactly 1; before that it is merely more
        // transparent. WindowReset makes it visible again.
        if (t == 1.0f && target.visible)
            *target.visible = false;
    });
}

int WindowReset(const EffectCall& call)
{
    const EffectControlContext* context = ControlOf(call);
    if (!context)
        return 1;
    // The effect's own visibility flag is separate from the targets' flags and is set even when
    // there is no target list.
    if (bool* visible = context->effect->GetParam<bool>(EffectValueSlot::kOwnerVisible))
        *visible = true;
    return ForEachTarget(call, [](EffectTarget& target, float) {
        // Reverses both results of WindowFadeOut, the hidden flag and the zero alpha; restoring
        // only one would leave the window unseen.
        if (target.visible)
            *target.visible = true;
        SetAlpha(target, 1.0f);
    });
}
