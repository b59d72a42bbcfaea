#pragma once

// The argument every effect function receives. A control of a timeline calls its function with
// the control's event; a "call" message calls it with the effect itself. The argument says which
// it carries, and a function handed the kind it does not expect does nothing.

class KtCallBackParams;
class KtEffect;

// Control kinds.
inline constexpr int kControlPoint = 1;
inline constexpr int kControlRange = 2;
// Given to KtTimer::AddControl with the kind: the control's function field is valid.
inline constexpr int kControlFunctionValid = 4;

// One event of a control: its kind and id, its effect, the time value t (the point's own time
// for a point; 0 at the opening, the progress while inside and 1 at the closing of a range,
// mirrored for backward passes) and its parameter set (may be null).
struct EffectControlContext
{
    int kind = 0;
    int id = 0;
    KtEffect* effect = nullptr;
    int reserved = 0;
    float t = 0.0f;
    const KtCallBackParams* params = nullptr;
};

class EffectCall
{
public:
    enum class Kind
    {
        Control,
        Effect,
    };

    static EffectCall ForControl(const EffectControlContext& context)
    {
        return EffectCall(&context, nullptr);
    }
    static EffectCall ForEffect(KtEffect& effect) { return EffectCall(nullptr, &effect); }

    Kind GetKind() const { return mControl ? Kind::Control : Kind::Effect; }
    // The control's event, or null for a call with the effect.
    const EffectControlContext* Control() const { return mControl; }
    // The effect of either kind of call.
    KtEffect* Effect() const;

private:
    EffectCall(const EffectControlContext* control, KtEffect* effect) : mControl(control), mEffect(effect) {}

    const EffectControlContext* mControl;
    KtEffect* mEffect;
};

// An effect function; the result is ignored by every caller.
using EffectFunction = int (*)(const EffectCall& call);

inline KtEffect* EffectCall::Effect() const
{
    return mControl ? mControl->effect : mEffect;
}
