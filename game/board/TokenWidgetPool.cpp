#include "game/board/TokenWidgetPool.h"

#include "game/effects/KtEffect.h"
#include "game/effects/KtTimer.h"
#include "game/ui/KtCandyWidget.h"

namespace {

// Calls the visitor with every timer of the effect until it returns true; true when one did.
template <typename Visitor> bool AnyTimer(const KtEffect* effect, Visitor visit)
{
    if (!effect)
        return false;
    // Timers are numbered from 0 in document order; a gap in the numbers is skipped.
    size_t seen = 0;
    for (int index = 0; seen < effect->GetTimerCount() && index < 4096; ++index) {
        KtTimer* timer = effect->GetTimer(index);
        if (!timer)
            continue;
        ++seen;
        if (visit(*timer))
            return true;
    }
    return false;
}

bool IsEffectRunning(const KtEffect* effect)
{
    return AnyTimer(effect, [](const KtTimer& timer) { return timer.IsRunning() && !timer.IsFinished(); });
}

} // namespace

bool IsWidgetIdle(const KtCandyWidget& widget)
{
    return !widget.mVisible && !widget.IsShowRunning() && !widget.IsHideRunning() &&
           !IsEffectRunning(widget.GetEffect());
}

void HideWidgetAtOnce(KtCandyWidget& widget)
{
    AnyTimer(widget.GetEffect(), [](KtTimer& timer) {
        timer.SetRunning(false);
        return false;
    });
    // A change of visibility forgets a show or hide under way; a hidden widget goes through
    // shown to hidden for that.
    if (!widget.mVisible)
        widget.SetVisible(true);
    widget.SetVisible(false);
}
