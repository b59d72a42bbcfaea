/*
 * Polls a worker's level and shows it as a tinted bar with blink messages at the red mark.
 * ApplyLevelSettings finds the owner, SetActive takes the starting level, and Update redraws from
 * there. The colour marks are asked for the owner on each update. While the meter is hidden,
 * nothing is tracked.
 */
#include "game/floor/KtStatus_HP_Worker.h"

#include "game/floor/KIStatSrc.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtStatus_HP_Client.h"
#include "game/floor/LevelRules.h"
#include "game/floor/MeterRules.h"
#include "game/floor/StatusQueries.h"
#include "game/shell/PlayTrace.h"

#include <cstdio>

void KtStatus_HP_Worker::ApplyLevelSettings(XmlNode levelObject)
{
    KtItem::ApplyLevelSettings(levelObject);
    mMeterPart = FindPart("status_hp_worker");
    mBackPart = FindPart("status_hp_worker_back");
    for (KtItemPart* part : {mMeterPart, mBackPart})
        if (part)
            part->LoadFrameImages();
    mStatus = nullptr;
    std::string suffix;
    mOwner = IndicatorSuffix(mName, "status_hp_worker", suffix) ? FindStatusOwner("worker" + suffix, mStatus)
                                                                : nullptr;
    SetVisible(mOwner != nullptr);
    if (mOwner)
        SetPosition(mOwner->GetPosition());
}

void KtStatus_HP_Worker::SetActive(bool on)
{
    if (!on)
        return;
    // No real count matches -1, so the first update plays a points clip.
    mLastPoints = -1;
    if (!mStatus) {
        SetVisible(false);
        return;
    }
    Show(true);
    float level = 0.0f;
    // Starting from the real level means the blink messages report only crossings that happen
    // after activation.
    if (mStatus->GetLevel(level))
        mLastLevel = level;
}

void KtStatus_HP_Worker::Update()
{
    KtItem::Update();
    float t = 0.0f;
    if (!mVisible || !mStatus || !mStatus->GetLevel(t))
        return;
    // The back plays its idle clip afresh on every update: a still, it stands behind the bar.
    if (mBackPart)
        mBackPart->PlayClip("idle", false);
    const TidinessLevels levels = TidinessLevelsOf(*mOwner);
    uint32_t colour = kMeterRed;
    // The freeze colour wins over the level. The marks themselves belong to the lower colour: a
    // level equal to green is drawn yellow.
    if (GetLevelRules().IsFreezeRunning())
        colour = kMeterFrozen;
    else if (t > levels.green)
        colour = kMeterGreen;
    else if (t > levels.yellow)
        colour = kMeterYellow;
    if (mMeterPart)
        mMeterPart->SetTint(colour);
    // Reaching the mark is enough to start the blink: with red at 20, going from 25 to 20 sends
    // "on_blink_hp".
    if (mLastLevel > levels.red && t <= levels.red)
        SendEffectMessage("on_blink_hp");
    else if (mLastLevel < levels.red && t >= levels.red)
        SendEffectMessage("off_blink_hp");
    mLastLevel = t;
    const int points = WorkerMeterPoints(t);
    if (points != mLastPoints) {
        char clip[16];
        // Two digits with a leading zero: 3 gives "point03idle" and 10 gives "point10idle".
        std::snprintf(clip, sizeof clip, "point%02didle", points);
        if (mMeterPart)
            mMeterPart->PlayClip(clip, false);
        mLastPoints = points;
        if (PlayTraceOn())
            PlayTrace(mName, "points " + std::to_string(points));
    }
}
