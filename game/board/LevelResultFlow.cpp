/*
 * Carries a finished level to its result, directly or by way of the shop. On the shop path
 * OnLevelFinished returns early, and the result waits until OnShopHidden is called.
 * ShowLevelResult then records, refreshes the map, opens a debriefing and saves, in that order.
 */
#include "game/board/LevelResultFlow.h"

#include "game/board/KtBoard_CareerMap.h"
#include "game/board/KtBoard_Debriefing.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtConfirmBoxes.h"
#include "game/board/KtEngine3.h"

int LevelResultFlow::ResultCode(bool vipLost, int money, int normalGoal, int expertGoal)
{
    // A lost VIP outranks any sum. Otherwise, with goals of 300 and 500, 500 gives kExpert, 499
    // kGoal and 299 kFailed.
    if (vipLost)
        return kVipLost;
    if (money >= expertGoal)
        return kExpert;
    if (money >= normalGoal)
        return kGoal;
    return kFailed;
}

KtBoard_Career* LevelResultFlow::CareerMap() const
{
    if (mLinks.careerMap)
        return mLinks.careerMap();
    KtEngine3* engine = GetKtEngine3();
    return engine ? engine->GetCareerMap() : nullptr;
}

void LevelResultFlow::OnLevelFinished()
{
    if (mBoard.IsSurvival()) {
        ShowLevelResult();
        return;
    }
    // Without a showShop link the shop path is not taken, since nothing would call OnShopHidden to
    // bring up the result.
    if (mBoard.IsNewestCareerLevel() && mBoard.GetMoney() >= mBoard.GetGoals().normalGoal &&
        mLinks.showShop) {
        if (mLinks.message)
            mLinks.message("upgrade");
        else
            RunMessage("upgrade");
        mLinks.showShop();
        return;
    }
    ShowLevelResult();
}

void LevelResultFlow::OnShopHidden(bool levelAbandoned)
{
    if (levelAbandoned || mBoard.IsSurvival())
        return;
    ShowLevelResult();
}

void LevelResultFlow::ShowLevelResult()
{
    if (mBoard.IsSurvival()) {
        if (mLinks.survivalResult)
            mLinks.survivalResult();
    } else {
        const int money = mBoard.GetMoney();
        const int level = mBoard.GetLevel();
        const LevelParams& goals = mBoard.GetGoals();
        const int code =
            ResultCode(mLinks.vipLost && mLinks.vipLost(), money, goals.normalGoal, goals.expertGoal);
        if (mLinks.recordResult)
            mLinks.recordResult(money, code, level);
        if (KtBoard_Career* map = CareerMap())
            map->RefreshAfterResult(money, level);
        // Relies on the order of Code: kFailed and kVipLost are the values from 2 up.
        if (KtBoard_Debriefing* debriefing =
                code >= kFailed ? mBoard.GetFailureDebriefing() : mBoard.GetDebriefing())
            debriefing->Show();
    }
    // Comes last and serves both modes, so the save follows recordResult.
    if (mLinks.save) {
        mLinks.save();
    } else if (KtEngine3* engine = GetKtEngine3()) {
        if (engine->IsProfileRead())
            engine->GetProfiles().Save();
    }
}
