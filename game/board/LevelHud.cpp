#include "game/board/LevelHud.h"

#include "game/shell/PlayTrace.h"

namespace {

void TraceHud(const std::string& call)
{
    // Guards only the write: callers such as SetLives have already built their text.
    if (PlayTraceOn())
        PlayTrace("hud", call);
}

} // namespace

void LevelHud::Show()
{
    TraceHud("show");
}

void LevelHud::Hide()
{
    TraceHud("hide");
}

void LevelHud::Reset(bool survival)
{
    TraceHud(survival ? "reset survival" : "reset career");
}

void LevelHud::SetLives(int lives)
{
    TraceHud("lives " + std::to_string(lives));
}

void LevelHud::HideTutorialPanel()
{
    TraceHud("tutorial panel hidden");
}

void LevelHud::HideTransientParts()
{
    TraceHud("transient parts hidden");
}

void LevelHud::ShowGoalSplash()
{
    TraceHud("goal splash");
}

void LevelHud::ShowExpertSplash()
{
    TraceHud("expert splash");
}

KtCandyWidget* LevelHud::FindSplash(const std::string&)
{
    // Callers have to accept null, whatever name they ask for.
    return nullptr;
}
