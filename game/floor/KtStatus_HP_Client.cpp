/*
 * Polls a customer's patience level and turns it into a tint, a points clip, a face clip and blink
 * messages. SetActive resets the remembered values to ones that make the first update play its
 * clips; after that Update acts on points and face only when they differ from the last ones. The
 * level of the previous update is kept to notice when the red mark is crossed.
 */
#include "game/floor/KtStatus_HP_Client.h"

#include "game/floor/ClientParams.h"
#include "game/floor/KIStatSrc.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelRules.h"
#include "game/floor/MeterRules.h"
#include "game/floor/StatusQueries.h"
#include "game/shell/PlayTrace.h"

#include <cstdio>

void KtStatus_HP_Client::ApplyLevelSettings(XmlNode levelObject)
{
    KtItem::ApplyLevelSettings(levelObject);
    mMeterPart = FindPart("status_hp_client");
    mBackPart = FindPart("status_hp_client_back");
    mFacePart = FindPart("status_hp_client_smile");
    for (KtItemPart* part : {mMeterPart, mBackPart, mFacePart})
        if (part)
            part->LoadFrameImages();
    mStatus = nullptr;
    std::string suffix;
    mOwner = IndicatorSuffix(mName, "status_hp_client", suffix) ? FindStatusOwner("client" + suffix, mStatus)
                                                                : nullptr;
    if (mOwner)
        SetPosition(mOwner->GetPosition());
}

void KtStatus_HP_Client::SetActive(bool on)
{
    if (!on)
        return;
    mShown = mStatus && mStatus->HasStatus();
    SetVisible(mShown);
    if (mBackPart)
        mBackPart->PlayClip("idle", false);
    // Minus one and the empty name match no real reading, so the first update plays both clips.
    // Starting from 100, a customer who begins below a red mark under 100 gets the blink at once.
    mLastPoints = -1;
    mLastFace.clear();
    mLastLevel = 100.0f;
}

void KtStatus_HP_Client::Update()
{
    KtItem::Update();
    if (!mEnabled)
        return;
    float p = 0.0f;
    if (!mStatus || !mStatus->HasStatus() || !mStatus->GetLevel(p)) {
        // The second condition hides a meter that was made visible although it has no status to
        // read.
        if (mShown || (!mStatus && mVisible)) {
            mShown = false;
            Show(false);
        }
        return;
    }
    if (!mShown) {
        mShown = true;
        Show(true);
    }
    const ClientPatienceLevels& levels = GetClientPatienceLevels();
    const bool vip = IsVipOwner(*mOwner);
    const int points = CustomerMeterPoints(p, levels.green, levels.yellow, levels.red);
    const char* face = "redidle";
    uint32_t colour = kMeterRed;
    if (p >= levels.green) {
        face = "greenidle";
        colour = kMeterGreen;
    } else if (p >= levels.yellow) {
        face = "yellowidle";
        colour = kMeterYellow;
    }
    // The freeze replaces only colour and face; points and blinking still follow the level. A VIP
    // then gets "vip_freezeidle".
    if (GetLevelRules().IsFreezeRunning()) {
        face = "freezeidle";
        colour = kMeterFrozen;
    }
    const std::string faceClip = vip ? std::string("vip_") + face : std::string(face);
    if (mMeterPart)
        mMeterPart->SetTint(colour);
    // Compares two updates so the message goes out once per crossing: with a red mark of 20, going
    // from 25 to 15 starts the blink and from 15 to 25 ends it.
    if (mLastLevel > levels.red && p < levels.red) {
        SendEffectMessage("on_blink_hp");
        if (PlayTraceOn())
            PlayTrace(mName, "blink on");
    } else if (mLastLevel < levels.red && p > levels.red) {
        SendEffectMessage("off_blink_hp");
        if (PlayTraceOn())
            PlayTrace(mName, "blink off");
    }
    if (points != mLastPoints) {
        // Three points give "point03idle"; the single digit after the fixed 0 fits counts up to 9.
        char clip[16];
        std::snprintf(clip, sizeof clip, "point0%didle", points);
        if (mMeterPart)
            mMeterPart->PlayClip(clip, false);
        mLastPoints = points;
        if (PlayTraceOn())
            PlayTrace(mName, "points " + std::to_string(points));
    }
    if (faceClip != mLastFace) {
        if (mFacePart)
            mFacePart->PlayClip(faceClip, false);
        mLastFace = faceClip;
    }
    // Stored last, because the crossing test above needs the previous level.
    mLastLevel = p;
}
