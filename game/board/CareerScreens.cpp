/*
 * Turns requests for screens into "career" play trace events, sent through Trace while tracing is
 * on. RecordLevelResult is different: it writes the result to the store, so progress is kept
 * without a career map.
 */
#include "game/board/CareerScreens.h"

#include "game/shell/PlayTrace.h"

#include <string>

namespace {

void Trace(const std::string& event)
{
    if (PlayTraceOn())
        PlayTrace("career", event);
}

} // namespace

void CareerScreens::ShowUpgradeButton(bool show)
{
    Trace(show ? "upgrade button shown" : "upgrade button hidden");
}

void CareerScreens::SetLives(int lives)
{
    Trace("lives " + std::to_string(lives));
}

void CareerScreens::ShowGoalSplash()
{
    Trace("goal splash");
}

void CareerScreens::RunMessage(const char* key)
{
    // The key must not be null, as it is appended to a std::string.
    Trace(std::string("message ") + key);
}

bool CareerScreens::ShowUpgradeShop()
{
    Trace("upgrade shop");
    return false;
}

void CareerScreens::RecordLevelResult(ProfileStore& store, const CareerLevelResult& result,
                                      TextVarTable& textVars)
{
    RecordCareerResult(store, result, textVars);
}

void CareerScreens::ShowDebriefing(int code)
{
    Trace(std::string(code == kResultExpert || code == kResultGoal ? "debriefing" : "failure debriefing") +
          " code " + std::to_string(code));
}

void CareerScreens::ShowLevelLoadFailure(bool survival, const std::string& error)
{
    Trace(std::string(survival ? "survival chooser" : "career map") + " after a damaged level: " + error);
}

void CareerScreens::ShowSurvivalResult(int row)
{
    // The last table row, 13, still leads to the hi-scores; 14, meaning not placed, leads to the
    // chooser.
    Trace(row < kHiScoreRows ? "hi-scores row " + std::to_string(row) : std::string("survival chooser"));
}
