// The concrete board's career, survival and upgrade bookkeeping: the catalogue's flags bound to
// the mode of the loaded level, the shop's offers, the survival lives and stage offers, and the
// result of a finished level.
#include "game/app/KtEngine.h"
#include "game/board/KtBoard_Game3.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/ProfileStore.h"

#include <cstring>

ProfileStore* KtBoard_Game3::Profiles() const
{
    if (mProfiles)
        return mProfiles;
    if (const KtEngine* engine = GetKtEngine())
        return &engine->GetProfiles();
    return nullptr;
}

// ---- Level load and start -----------------------------------------------------------------------

void KtBoard_Game3::LoadSurvivalStages(XmlNode level)
{
    if (mSurvival) {
        mSurvivalRun.LoadStages(level);
    } else {
        // Any other value than "func" or "vis" means no shop after this level.
        const char* upgrade = level ? level.attribute("upgrade").value() : "";
        mShopUpgradeKind = std::strcmp(upgrade, "func") == 0 ? 1 : std::strcmp(upgrade, "vis") == 0 ? 2 : 0;
    }
    ApplyBoughtUpgrades();
}

void KtBoard_Game3::ApplyBoughtUpgrades()
{
    UpgradeFlags* flags = nullptr;
    if (mSurvival) {
        flags = &mSurvivalRun.GetFlags();
    } else if (ProfileStore* profiles = Profiles()) {
        flags = &profiles->GetProfile().upgrades;
    }
    mUpgrades.Bind(flags);
    // The cafe is asked only when there is a skin to put on (an odd level number logs a warning).
    if (mUpgrades.AnyVisualBought())
        mUpgrades.ApplyBought(DetectCafe(), mLevelParams.upgradeSkin);
}

void KtBoard_Game3::StartModeState()
{
    if (!mSurvival)
        return;
    mSurvivalRun.Start();
    GetHud().SetLives(mSurvivalRun.GetLives());
    GetCareerScreens().SetLives(mSurvivalRun.GetLives());
}

// ---- Upgrades -----------------------------------------------------------------------------------

bool KtBoard_Game3::HasUpgrade(std::string_view object, std::string_view name) const
{
    return mUpgrades.HasUpgrade(object, name);
}

int KtBoard_Game3::GetUpgradeOffers(std::vector<UpgradeInfo*>& offers)
{
    if (mSurvival) {
        // A shop opened with nothing pending has kind 0 and offers nothing.
        mShopUpgradeKind = mSurvivalRun.TakePendingOffer();
        if (!mSurvivalRun.HasPendingOffer())
            GetCareerScreens().ShowUpgradeButton(false);
    }
    return mUpgrades.GetOffers(mShopUpgradeKind, DetectCafe(), offers);
}

void KtBoard_Game3::ApplyVisualUpgrade(const UpgradeInfo& entry, bool bought)
{
    mUpgrades.ApplyVisualUpgrade(entry, bought, mLevelParams.upgradeSkin, mLevelParams.defaultSkin);
}

void KtBoard_Game3::ShowUpgradeShop()
{
    if (!GetCareerScreens().ShowUpgradeShop())
        OnUpgradeShopHidden();
}

void KtBoard_Game3::OnUpgradeShopHidden()
{
    if (!mLevelAbandoned && !mSurvival)
        ShowLevelResult();
}

// ---- Survival -----------------------------------------------------------------------------------

void KtBoard_Game3::ApplySurvivalLifeLoss()
{
    if (!mSurvival)
        return;
    const int lives = mSurvivalRun.LoseLife();
    if (lives >= 0) {
        GetHud().SetLives(lives);
        GetCareerScreens().SetLives(lives);
    }
}

void KtBoard_Game3::OnStageAdvanced()
{
    if (PlayTraceOn())
        PlayTrace("board", "stage advanced " + std::to_string(mStage));
    if (!mSurvival)
        return;
    CareerScreens& screens = GetCareerScreens();
    screens.ShowGoalSplash();
    TextVariables().SetInt("day", DetectDay());
    if (mSurvivalRun.OnStageReached(mStage))
        screens.ShowUpgradeButton(true);
}

// ---- The end of a level -------------------------------------------------------------------------

void KtBoard_Game3::OnLevelFinished()
{
    if (PlayTraceOn())
        PlayTrace("board", "result of level " + std::to_string(mLevelNumber));
    // Only a level won on the newest day grants an upgrade: a VIP lost fails it whatever the money.
    if (!mSurvival && !mVipLost && IsNewestCareerLevel() && mMoney >= mLevelParams.normalGoal) {
        GetCareerScreens().RunMessage("upgrade");
        ShowUpgradeShop();
        return;
    }
    ShowLevelResult();
}

void KtBoard_Game3::ShowLevelResult()
{
    ProfileStore* profiles = Profiles();
    CareerScreens& screens = GetCareerScreens();
    if (mSurvival) {
        const int row = profiles ? RecordSurvivalResult(*profiles, mMoney) : kHiScoreRows;
        screens.ShowSurvivalResult(row);
    } else {
        CareerLevelResult result;
        result.money = mMoney;
        result.code =
            ComputeLevelResultCode(mVipLost, mMoney, mLevelParams.normalGoal, mLevelParams.expertGoal);
        result.level = mLevelNumber;
        for (int type = 0; type < kTasksPerLevel; ++type)
            result.tasksDone[size_t(type)] = mTaskQuery && mTaskQuery(type);
        if (profiles)
            screens.RecordLevelResult(*profiles, result, TextVariables());
        else
            TextVariables().SetInt("debrief_money", mMoney);
        screens.ShowDebriefing(result.code);
    }
    if (profiles)
        profiles->Save();
}
