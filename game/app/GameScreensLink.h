#pragma once

// Where the career and survival bookkeeping of the concrete board meets the application's
// screens: the HUD's upgrade button and goal splash, the "upgrade" notice, the upgrade shop and
// its offers, the career map's record update, the debriefings, and the hi-scores or survival
// chooser after a survival run. The application owns one and hands it to its board.

#include "game/board/CareerScreens.h"
#include "game/screens/KtBoard_Shop.h"

#include <vector>

class KtEngine3;
struct UpgradeInfo;

class GameScreensLink final : public CareerScreens, public KtShopSource
{
public:
    explicit GameScreensLink(KtEngine3& engine) : mEngine(engine) {}

    // CareerScreens
    void ShowUpgradeButton(bool show) override;
    void ShowGoalSplash() override;
    void RunMessage(const char* key) override;
    bool ShowUpgradeShop() override;
    void RecordLevelResult(ProfileStore& store, const CareerLevelResult& result,
                           TextVarTable& textVars) override;
    void ShowDebriefing(int code) override;
    void FinishingCutsceneEnded() override;
    void ShowSurvivalResult(int row) override;
    void ShowLevelLoadFailure(bool survival, const std::string& error) override;

    // KtShopSource
    std::vector<ShopOffer> GetUpgradeOffers() override;
    void ApplyVisualUpgrade(int index, int bought) override;
    void ShowLevelResult() override;

private:
    KtEngine3& mEngine;
    // The catalogue entries of the offers last listed, in the shop's order.
    std::vector<UpgradeInfo*> mOffers;
};
