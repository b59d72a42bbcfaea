#include "game/board/LevelHud.h"

#include "game/shell/PlayTrace.h"

namespace {

void Trace(const std::string& call)
{
    if (PlayTraceOn())
        PlayTrace("hud", call);
}

} // namespace

void LevelHud::Show()
{
    Trace("show");
}

void LevelHud::Hide()
{
    Trace("hide");
}

void LevelHud::Reset(bool survival)
{
    Trace(survival ? "reset survival" : "reset career");
}

void LevelHud::SetLives(int lives)
{
    Trace("lives " + std::to_string(lives));
}

void LevelHud::HideTutorialPanel()
{
    Trace("tutorial panel hidden");
}

void LevelHud::HideTransientParts()
{
    Trace("transient parts hidden");
}

void LevelHud::ShowGoalSplash()
{
    Trace("goal splash");
}

void LevelHud::ShowExpertSplash()
{
    Trace("expert splash");
}

KtCandyWidget* LevelHud::FindSplash(const std::string&)
{
    return nullptr;
}
