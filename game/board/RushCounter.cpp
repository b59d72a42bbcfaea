/*
 * Measures how quickly materials are taken: each take raises the count and restarts the timer,
 * while Update resets both once mRushTimeout passes without a take.
 */
#include "game/board/RushCounter.h"

#include "game/shell/GameLog.h"

#include <string>

void RushCounter::Load(XmlNode configRoot)
{
    // Defaults go in first because a missing node or attribute leaves the fields as they are; a
    // second Load therefore keeps nothing from the first.
    mRushTimeout = kDefaultRushTimeout;
    mStartCount = kDefaultStartCount;
    const XmlNode node = configRoot ? configRoot.child("bonus_config") : XmlNode();
    if (!node) {
        Log("WARNING: cfg.xml has no 'bonus_config'; the bonus rush uses rush_timeout %g and start_count %d",
            double(kDefaultRushTimeout), kDefaultStartCount);
        return;
    }
    std::string problems;
    const auto note = [&problems](const std::string& text) {
        problems += problems.empty() ? text : "; " + text;
    };
    if (!XmlGetAttrFloat(node, "rush_timeout", mRushTimeout))
        note("no 'rush_timeout', using " + std::to_string(int(kDefaultRushTimeout)));
    else if (mRushTimeout <= 0.0f)
        note("'rush_timeout' is not above 0, so the rush resets on every update");
    if (!XmlGetAttrIntSigned(node, "start_count", mStartCount))
        note("no 'start_count', using " + std::to_string(kDefaultStartCount));
    if (!problems.empty())
        Log("WARNING: 'bonus_config': %s", problems.c_str());
}

void RushCounter::Reset()
{
    mCount = 0;
    mTimer = 0.0f;
    if (mHooks.fireTutorialEvent)
        mHooks.fireTutorialEvent(kResetTutorialKey);
}

void RushCounter::OnMaterialTaken()
{
    ++mCount;
    mTimer = 0.0f;
    // With a start count of 5, the fifth take adds a token and so does each later one until a
    // reset.
    if (mCount >= mStartCount && mHooks.addRushToken)
        mHooks.addRushToken();
}

void RushCounter::Update(float frameSeconds)
{
    mTimer += frameSeconds;
    // Applies at a count of 0 too, so an idle board repeats Reset and its tutorial event every
    // timeout.
    if (mRushTimeout <= mTimer)
        Reset();
}
