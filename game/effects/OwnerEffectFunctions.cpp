// The effect functions that drive the effect's owner through KtIEffect.

#include "game/effects/EffectFunctionList.h"
#include "game/shell/GameRandom.h"

#include <algorithm>
#include <cmath>

using namespace EffectFunctionsDetail;

namespace {

// Calls apply(owner, t, context) when the call is a control's event and the effect has an owner.
template <typename Apply> int WithOwner(const EffectCall& call, Apply apply)
{
    // A call that is not a control's event, an effect without an owner and a completed change all
    // end in the same 1, so the result does not tell a caller whether the owner was touched.
    const EffectControlContext* context = ControlOf(call);
    if (!context)
        return 1;
    if (KtIEffect* owner = context->effect->GetOwner())
        apply(*owner, context->t, *context);
    return 1;
}

} // namespace

int EffectItemShow(const EffectCall& call)
{
    return WithOwner(call,
                     [](KtIEffect& owner, float, const EffectControlContext&) { owner.SetVisible(true); });
}

int DlgShow(const EffectCall& call)
{
    return EffectItemShow(call);
}

int EffectItemHide(const EffectCall& call)
{
    return WithOwner(call,
                     [](KtIEffect& owner, float, const EffectControlContext&) { owner.SetVisible(false); });
}

int DlgHide(const EffectCall& call)
{
    return EffectItemHide(call);
}

int DlgReset(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float, const EffectControlContext&) {
        // Undoes what the scale, fade and offset steps leave on the owner. Visibility is not part
        // of the reset, so an owner hidden by DlgHide stays hidden until DlgShow runs.
        owner.SetAlpha(1.0f);
        owner.SetScale(1.0f);
        owner.SetOffsetX(0);
        owner.SetOffsetY(0);
    });
}

int DlgScaleUpRecoil(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext&) {
        // The two factors differ by exactly 1, so the curve runs from 0 at t = 0 to 1 at t = 1. In
        // between it overshoots, with a peak of about 1.05 near t = 0.82, and then settles back.
        // Change both factors together or the end scale moves off 1.
        owner.SetScale(-1.5686269f * t * t + 2.5686269f * t);
    });
}

int DlgScaleUpEaseOut(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext&) {
        // Runs from 1.0 to 2.0, not from 0. It first reaches 2.0 near t = 0.83, peaks at about
        // 2.008 near t = 0.92 and comes back to 2.0 at the end.
        owner.SetScale(-1.1999998f * t * t + 2.1999998f * t + 1.0f);
    });
}

int DlgSmallScaleUpAccel(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext&) {
        // The scale goes from 1.1 to 1.0, slowly at first: it is still 1.075 at t = 0.5.
        owner.SetScale(1.1f - 0.1f * t * t);
    });
}

int DlgSmallScaleDownAccel(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext&) {
        // Goes from 1.0 to 0.9 along the same kind of curve, with 0.975 at t = 0.5.
        owner.SetScale(1.0f - 0.1f * t * t);
    });
}

int DlgBigScaleDownAccel(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext&) {
        // Starts at four times the size and lands on 1.0. Half way it is still 3.25, so most of
        // the shrinking comes late.
        owner.SetScale(1.0f + 3.0f * (1.0f - t * t));
    });
}

int DlgStampSplash(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext&) {
        // s only reaches 0.7 when t is 1, so the phases below change at t of about 0.57 and 0.71,
        // and the rest of the run holds alpha and scale at 1. At t = 0.5, s is 0.35, which gives
        // alpha 0.35 and scale 1.9.
        const float s = 0.7f * t;
        float alpha = 1.0f;
        float scale = 1.0f;
        if (s < 0.4f) {
            alpha = s;
            scale = 4.0f - 6.0f * s;
        } else if (s < 0.5f) {
            alpha = 0.4f + 0.6f * (s - 0.4f);
            // The same line as in the first phase, so the scale has no step at s = 0.4 (1.6 on
            // both sides) and arrives at 1.0 when s is 0.5.
            scale = 4.0f - 6.0f * s;
        }
        owner.SetAlpha(alpha);
        owner.SetScale(scale);
    });
}

int DlgFadeIn(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext&) { owner.SetAlpha(t); });
}

int DlgFadeOut(const EffectCall& call)
{
    return WithOwner(
        call, [](KtIEffect& owner, float t, const EffectControlContext&) { owner.SetAlpha(1.0f - t); });
}

int DlgSetAlpha0(const EffectCall& call)
{
    return WithOwner(call,
                     [](KtIEffect& owner, float, const EffectControlContext&) { owner.SetAlpha(0.0f); });
}

int DlgSetAlpha1(const EffectCall& call)
{
    return WithOwner(call,
                     [](KtIEffect& owner, float, const EffectControlContext&) { owner.SetAlpha(1.0f); });
}

int DlgSetRandomScale(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float, const EffectControlContext& context) {
        // Each call draws a new scale, so a control that fires repeatedly makes the owner jitter.
        // Both bounds default to 1.0.
        owner.SetScale(RandFloat(Param(context, "from", 1.0f), Param(context, "to", 1.0f)));
    });
}

int DlgUpgradeBtnBlink(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext& context) {
        float alpha = 1.0f;
        KtIEffectWidget* widget = Widget(*context.effect);
        // Under the mouse the owner stays at full alpha. Otherwise, or when there is no widget, it
        // fades out twice per run: t = 0.1 and t = 0.4 both give about 0.5, and alpha is back at 1
        // between the fades and after t = 0.5.
        if (!(widget && widget->IsMouseOverWidget())) {
            if (t > 0.0f && t <= 0.2f)
                alpha = 1.0f - t / 0.2f;
            else if (t > 0.3f && t <= 0.5f)
                alpha = 1.0f - (t - 0.3f) / 0.2f;
        }
        owner.SetAlpha(alpha);
    });
}

int DlgTypeIn(const EffectCall& call)
{
    return WithOwner(call, [](KtIEffect& owner, float t, const EffectControlContext& context) {
        // Set before the widget checks, so the owner becomes opaque even when there is no text to
        // reveal.
        owner.SetAlpha(1.0f);
        KtIEffectWidget* widget = Widget(*context.effect);
        if (!widget)
            return;
        const int length = widget->GetTextLength();
        if (length < 0)
            return;
        // Rounding up shows the first character as soon as t leaves 0: with 10 characters, t =
        // 0.01 shows 1 and t = 0.25 shows 3.
        const int shown = TruncSaturate(std::ceil(t * float(length)));
        // The clamp covers a t outside 0 to 1. std::clamp needs its upper bound to be no lower
        // than 0, which the return on a negative length guarantees.
        widget->SetVisibleChars(std::clamp(shown, 0, length));
    });
}
