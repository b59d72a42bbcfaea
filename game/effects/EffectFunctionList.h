/*
 * Gives effect functions a common way to reach their data, and declares them from a single list.
 * ControlOf turns a call into a control event that has an effect, Param reads a number from that
 * event's parameter set, and the remaining helpers fetch from the effect's value slots what a
 * function works on. A helper that returns a pointer signals absence with null, so its caller
 * tests once and gives up. The list macro is expanded here into declarations and in
 * EffectFunctions.cpp into the lookup table, which keeps the two in step.
 */
#pragma once

// The effect functions the effect document can name, and helpers they share.

#include "game/effects/EffectCall.h"
#include "game/effects/EffectMath.h"
#include "game/effects/EffectTargets.h"
#include "game/effects/KtCallBackParams.h"
#include "game/effects/KtEffect.h"
#include "game/effects/KtIEffect.h"
#include "game/effects/KtIEffectWidget.h"

namespace EffectFunctionsDetail {

// The control's event with an effect, or null (then the function does nothing).
inline const EffectControlContext* ControlOf(const EffectCall& call)
{
    // Control() is null when a call carries the effect itself, so such a call ends here even
    // though EffectCall::Effect() could supply an effect. The second test covers an event whose
    // effect field is null. A caller that gets a context back may therefore use context->effect
    // unchecked, but params can still be null; Param deals with that.
    const EffectControlContext* context = call.Control();
    return context && context->effect ? context : nullptr;
}

// The default does double duty: it is the starting value and is also passed to the lookup. For an
// event whose params is null, Param(context, "x", 1.5f) skips the lookup and returns 1.5. No range
// check is made, so a function that divides by the result or uses it as an index has to check it
// itself.
inline float Param(const EffectControlContext& context, const char* name, float defaultValue)
{
    float value = defaultValue;
    if (context.params)
        context.params->GetFloat(name, value, defaultValue);
    return value;
}

// Returns the list itself, not a copy, so changes made through the pointer reach the effect's own
// targets. An empty list (count 0) comes back as a valid pointer, and a loop over it simply does
// nothing; null means there is no list or its count can't be used.
inline EffectTargetList* Targets(KtEffect& effect)
{
    EffectTargetList* list = effect.GetParam<EffectTargetList>(EffectValueSlot::kTargets);
    // The count bounds the loops over the list, so one outside the capacity would lead them past
    // its end. Such a list is refused whole instead of being cut short: kCapacity itself passes,
    // while kCapacity + 1 and -1 both give null. The check is made only at this moment, so a count
    // changed later needs a new call.
    if (list && (list->count < 0 || list->count > EffectTargetList::kCapacity))
        return nullptr;
    return list;
}

// Pairs the slot with its type in one place, so a function can't combine kWidget with another type
// by mistake. The result has to be tested for null before use.
inline KtIEffectWidget* Widget(KtEffect& effect)
{
    return effect.GetParam<KtIEffectWidget>(EffectValueSlot::kWidget);
}

// The pointer is passed on as it comes, so writing through it moves the stored point, with no
// separate step to put the value back.
inline EffectPoint* Offset(KtEffect& effect)
{
    return effect.GetParam<EffectPoint>(EffectValueSlot::kWidgetOffset);
}

// Has the same return type as Offset and differs only in the slot, so the compiler won't notice if
// one is called in place of the other.
inline EffectPoint* ScalePoint(KtEffect& effect)
{
    return effect.GetParam<EffectPoint>(EffectValueSlot::kWidgetScalePoint);
}

} // namespace EffectFunctionsDetail

// Each entry reaches X as a bare identifier, and X decides what becomes of it: X(DlgFadeIn) turns
// into a declaration below and into {"DlgFadeIn", DlgFadeIn} in the table. A new function needs a
// line here and a definition; without the definition the table's reference to it fails to link.
// Renaming an entry also changes the name documents must use, since lookup is exact. Every line
// but the last must end in its backslash, and a // comment inside the list would swallow the
// entries after it.
#define KT_EFFECT_FUNCTIONS(X)                                                                               \
    X(EffectBlinkHP)                                                                                         \
    X(EffectBlinkHPOff)                                                                                      \
    X(EffectScaleZero)                                                                                       \
    X(EffectScaleUpRecoil)                                                                                   \
    X(EffectScalePulse)                                                                                      \
    X(EffectScaleDownToOne)                                                                                  \
    X(EffectScaleDown)                                                                                       \
    X(EffectFadeIn)                                                                                          \
    X(EffectFadeOut)                                                                                         \
    X(EffectFadeOne)                                                                                         \
    X(EffectFadeZero)                                                                                        \
    X(EffectJumpUp)                                                                                          \
    X(EffectSlideUpAccel)                                                                                    \
    X(EffectSlideFromBottomDecel)                                                                            \
    X(EffectShake)                                                                                           \
    X(EffectSetCheckmarkScalepoint)                                                                          \
    X(EffectSetCashBonusColor)                                                                               \
    X(EffectSetCashPenaltyColor)                                                                             \
    X(EffectSetChainColor)                                                                                   \
    X(EffectSetCashPenaltyOffset)                                                                            \
    X(UpgradeEffectBlink)                                                                                    \
    X(WindowFadeOut)                                                                                         \
    X(WindowReset)                                                                                           \
    X(EffectItemShow)                                                                                        \
    X(DlgShow)                                                                                               \
    X(EffectItemHide)                                                                                        \
    X(DlgHide)                                                                                               \
    X(DlgReset)                                                                                              \
    X(DlgScaleUpRecoil)                                                                                      \
    X(DlgScaleUpEaseOut)                                                                                     \
    X(DlgSmallScaleUpAccel)                                                                                  \
    X(DlgSmallScaleDownAccel)                                                                                \
    X(DlgBigScaleDownAccel)                                                                                  \
    X(DlgStampSplash)                                                                                        \
    X(DlgFadeIn)                                                                                             \
    X(DlgFadeOut)                                                                                            \
    X(DlgSetAlpha0)                                                                                          \
    X(DlgSetAlpha1)                                                                                          \
    X(DlgSetRandomScale)                                                                                     \
    X(DlgUpgradeBtnBlink)                                                                                    \
    X(DlgTypeIn)                                                                                             \
    X(EffectUIScaleUp)                                                                                       \
    X(EffectSlideUpUI)                                                                                       \
    X(DlgSetCenterScalePoint)                                                                                \
    X(DlgShiftDown)                                                                                          \
    X(DlgShiftToRight)                                                                                       \
    X(DlgShiftDownAccel)                                                                                     \
    X(DlgSlideDownAccel)                                                                                     \
    X(DlgSlideDownAccel485)                                                                                  \
    X(DlgSlideFromBottomAccel)                                                                               \
    X(DlgSlideFromBottomAccel485)                                                                            \
    X(DlgSlideRightAccel)                                                                                    \
    X(DlgSlideFromLeftAccel)                                                                                 \
    X(DlgSlideLeftAccel)                                                                                     \
    X(DlgSlideFromRightAccel)                                                                                \
    X(DlgSlideUp20)                                                                                          \
    X(DlgSlideDown20)                                                                                        \
    X(DlgSlideFromLeftAccel400)                                                                              \
    X(DlgSlideLeftAccel400)                                                                                  \
    X(DlgSlideFromLeftAccel400M)                                                                             \
    X(DlgSlideLeftAccel400M)                                                                                 \
    X(DlgSlideRightAccelGirl)                                                                                \
    X(DlgSlideFromRightAccelGirl)                                                                            \
    X(SparklingStar)                                                                                         \
    X(Rotate360)                                                                                             \
    X(DlgSetRandomRotation)                                                                                  \
    X(FuncOnGoalExpertPSEffect)                                                                              \
    X(FuncOnWorkerWorkingPSEffect)                                                                           \
    X(RenderPSFunc)                                                                                          \
    X(StopPSFunc)                                                                                            \
    X(WidgetsLock)                                                                                           \
    X(WidgetsUnlock)

// The semicolon belongs to this macro because the list puts only spaces between its entries; the
// table's macro ends in a comma for the same reason.
#define KT_DECLARE_EFFECT_FUNCTION(name) int name(const EffectCall& call);
// Expanded outside EffectFunctionsDetail, so the functions are global and all share the signature
// of EffectFunction, which lets the table hold their addresses.
KT_EFFECT_FUNCTIONS(KT_DECLARE_EFFECT_FUNCTION)
#undef KT_DECLARE_EFFECT_FUNCTION
