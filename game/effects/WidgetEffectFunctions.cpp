// The effect functions that move a game widget (value slot 6) through its offset (slot 3) and
// scale point (slot 5).

#include "engine/core/MersenneTwister.h"
#include "game/effects/EffectFunctionList.h"
#include "game/shell/GameRandom.h"

#include <cmath>

using namespace EffectFunctionsDetail;

namespace {

constexpr float kWidgetPi = 3.1415927f;

// The references belong to the running call, so an apply function must not keep them; t and rect
// are copies taken before it runs.
struct WidgetCall
{
    const EffectControlContext& context;
    KtIEffectWidget& widget;
    float t;
    Kesto::IntRect rect;
};

// Calls apply when the call is a control's event and the effect has a widget.
template <typename Apply> int WithWidget(const EffectCall& call, Apply apply)
{
    const EffectControlContext* context = ControlOf(call);
    // Each path returns 1, so the caller cannot tell a skipped call from one that changed the
    // widget.
    if (!context)
        return 1;
    KtIEffectWidget* widget = Widget(*context->effect);
    if (!widget)
        return 1;
    WidgetCall args{*context, *widget, context->t, widget->GetStoredRect()};
    apply(args);
    return 1;
}

// Sets the offset's x or y when the effect has slot 3.
template <typename Value> int SetWidgetOffsetX(const EffectCall& call, Value value)
{
    // Capturing value by reference holds because WithWidget runs the lambda before it returns.
    return WithWidget(call, [&value](WidgetCall& args) {
        // value is worked out only when the slot exists; without it nothing is written.
        if (EffectPoint* offset = Offset(*args.context.effect))
            offset->x = value(args);
    });
}

template <typename Value> int SetWidgetOffsetY(const EffectCall& call, Value value)
{
    return WithWidget(call, [&value](WidgetCall& args) {
        if (EffectPoint* offset = Offset(*args.context.effect))
            offset->y = value(args);
    });
}

// For t from 0 to 1, Square(t) starts slowly and speeds up, while Square(1 - t) falls from 1 to 0
// and slows down towards the end.
float Square(float value)
{
    return value * value;
}

// The widget's child "girl_front" moves against the widget's new offset and shows fully.
void MoveGirl(WidgetCall& args)
{
    // Reads the offset that a slide has just stored, so it must run after that slide. An offset of
    // 300 puts the child at -300.
    EffectPoint* offset = Offset(*args.context.effect);
    KtIEffectWidget* girl = args.widget.FindChildWidget("girl_front");
    if (!offset || !girl)
        return;
    girl->AsEffectTarget().SetOffsetX(-offset->x);
    girl->AsEffectTarget().SetAlpha(1.0f);
}

} // namespace

int EffectUIScaleUp(const EffectCall& call)
{
    // Grows evenly from scale 1 at t = 0 to 2.5 at t = 1.
    return WithWidget(call,
                      [](WidgetCall& args) { args.widget.AsEffectTarget().SetScale(1.0f + 1.5f * args.t); });
}

int EffectSlideUpUI(const EffectCall& call)
{
    return WithWidget(call, [](WidgetCall& args) {
        // Writes to the widget itself and not to slot 3, so it also works for an effect without an
        // offset.
        args.widget.AsEffectTarget().SetOffsetY(TruncSaturate(-50.0f * args.t));
    });
}

int DlgSetCenterScalePoint(const EffectCall& call)
{
    return WithWidget(call, [](WidgetCall& args) {
        // The point includes the rect's corner, and halves drop the remainder: x 100 and width 301
        // give 100 + 150 = 250.
        if (EffectPoint* point = ScalePoint(*args.context.effect))
            *point = EffectPoint{args.rect.mX + args.rect.mWidth / 2, args.rect.mY + args.rect.mHeight / 2};
    });
}

int DlgShiftDown(const EffectCall& call)
{
    return SetWidgetOffsetY(call, [](WidgetCall& a) { return TruncSaturate(0.2f * a.t * float(a.rect.mHeight)); });
}

int DlgShiftToRight(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) {
        const float start = Param(a.context, "startvalue", -200.0f);
        const float end = Param(a.context, "endvalue", 200.0f);
        // With the defaults, t = 0.25 gives -200 + 400 * 0.25 = -100.
        return TruncSaturate(start + (end - start) * a.t);
    });
}

int DlgShiftDownAccel(const EffectCall& call)
{
    return SetWidgetOffsetY(call, [](WidgetCall& a) {
        // At t = 0.5, with the default factor and a height of 600, the shift is 0.25 * 0.2 * 600 =
        // 30.
        return TruncSaturate(Square(a.t) * Param(a.context, "maxdistfactor", 0.2f) * float(a.rect.mHeight));
    });
}

int DlgSlideDownAccel(const EffectCall& call)
{
    return SetWidgetOffsetY(call, [](WidgetCall& a) { return TruncSaturate(Square(a.t) * float(a.rect.mHeight)); });
}

int DlgSlideDownAccel485(const EffectCall& call)
{
    return SetWidgetOffsetY(call, [](WidgetCall& a) {
        // A swing that dies away: it starts at -242, crosses 0 at t = 0.5, is about 20 past it
        // near t = 0.71 and settles at 0 as the squared factor vanishes.
        return TruncSaturate(Square(1.0f - a.t) * (-std::cos(2.0f * kWidgetPi * Square(a.t)) * 242.0f));
    });
}

int DlgSlideFromBottomAccel(const EffectCall& call)
{
    return SetWidgetOffsetY(
        call, [](WidgetCall& a) { return TruncSaturate(Square(1.0f - a.t) * float(a.rect.mHeight)); });
}

int DlgSlideFromBottomAccel485(const EffectCall& call)
{
    return SetWidgetOffsetY(call, [](WidgetCall& a) {
        // Goes from 0 to -242 with a wobble: the sine is 1 at t = 0.5, which already gives -242,
        // then the offset comes back to about -233 near t = 0.87 before it ends at -242.
        return TruncSaturate(Square(1.0f - a.t) * (242.0f - 242.0f * std::sin(2.0f * kWidgetPi * Square(a.t))) -
                             242.0f);
    });
}

int DlgSlideRightAccel(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) { return TruncSaturate(Square(a.t) * float(a.rect.mWidth)); });
}

int DlgSlideFromLeftAccel(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) {
        // Starts one width to the left and ends at 0: width 400 and t = 0.5 give 100 - 400 = -300.
        return TruncSaturate(Square(a.t) * float(a.rect.mWidth)) - a.rect.mWidth;
    });
}

int DlgSlideLeftAccel(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) { return -TruncSaturate(Square(a.t) * float(a.rect.mWidth)); });
}

int DlgSlideFromRightAccel(const EffectCall& call)
{
    return SetWidgetOffsetX(call,
                      [](WidgetCall& a) { return TruncSaturate(Square(1.0f - a.t) * float(a.rect.mWidth)); });
}

int DlgSlideUp20(const EffectCall& call)
{
    return SetWidgetOffsetY(call, [](WidgetCall& a) { return -TruncSaturate(20.0f * a.t); });
}

int DlgSlideDown20(const EffectCall& call)
{
    // Starts at -20 and comes to rest at 0, the way back from where DlgSlideUp20 ends.
    return SetWidgetOffsetY(call, [](WidgetCall& a) { return -TruncSaturate(20.0f * (1.0f - a.t)); });
}

int DlgSlideFromLeftAccel400(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) {
        return TruncSaturate(Square(a.t) * Param(a.context, "dlgslideoffset", 400.0f));
    });
}

int DlgSlideLeftAccel400(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) {
        const float d = Param(a.context, "dlgslideoffset", 400.0f);
        // Falls from the full distance to 0: with the default, t = 0.5 gives 400 - 100 = 300.
        return TruncSaturate(d - float(TruncSaturate(Square(a.t) * d)));
    });
}

int DlgSlideFromLeftAccel400M(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) {
        const float d = Param(a.context, "dlgslideoffset", 400.0f);
        // The default distance runs from -400 to 0 here, where DlgSlideFromLeftAccel400 runs from
        // 0 to 400.
        return TruncSaturate(float(TruncSaturate(Square(a.t) * d)) - d);
    });
}

int DlgSlideLeftAccel400M(const EffectCall& call)
{
    return SetWidgetOffsetX(call, [](WidgetCall& a) {
        return -TruncSaturate(Square(a.t) * Param(a.context, "dlgslideoffset", 400.0f));
    });
}

int DlgSlideRightAccelGirl(const EffectCall& call)
{
    // The slide comes first because MoveGirl negates the offset it stores; in the other order the
    // child would get the offset from before this call.
    DlgSlideRightAccel(call);
    return WithWidget(call, MoveGirl);
}

int DlgSlideFromRightAccelGirl(const EffectCall& call)
{
    DlgSlideFromRightAccel(call);
    return WithWidget(call, MoveGirl);
}

int SparklingStar(const EffectCall& call)
{
    return WithWidget(call, [](WidgetCall& a) {
        EffectPoint* offset = Offset(*a.context.effect);
        if (!offset)
            return;
        const int width = a.widget.GetEffectWidth();
        const int height = a.widget.GetEffectHeight();
        // Taking the widget's size off 1024 by 768 leaves room for the whole widget: a width of 64
        // leaves a range of 960.
        offset->x = TruncSaturate(Kesto::RandomFloat(float(1024 - width)));
        offset->y = TruncSaturate(Kesto::RandomFloat(float(768 - height)));
        // Needs the offset just drawn, so it follows it: width 64 and x 300 put the point at 332.
        if (EffectPoint* point = ScalePoint(*a.context.effect))
            *point = EffectPoint{width / 2 + offset->x, height / 2 + offset->y};
    });
}

int Rotate360(const EffectCall& call)
{
    return WithWidget(call, [](WidgetCall& a) { a.widget.SetRotation(360.0f * a.t); });
}

int DlgSetRandomRotation(const EffectCall& call)
{
    return WithWidget(call, [](WidgetCall& a) {
        // t plays no part, so each call draws a new angle; both bounds default to 1.
        a.widget.SetRotation(RandFloat(Param(a.context, "from", 1.0f), Param(a.context, "to", 1.0f)));
    });
}
