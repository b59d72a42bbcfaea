/*
 * Carries the results of a level to the application's screens and serves the upgrade shop with
 * offers from the board. Several overrides let CareerScreens do its part first and then update the
 * screens. Each screen is fetched from the engine when needed and skipped if it is null.
 * GetUpgradeOffers and ApplyVisualUpgrade share mOffers, so the list has to be fetched before an
 * index into it means anything.
 */
#include "game/app/GameScreensLink.h"

#include "game/app/KtConfirmBoxes.h"
#include "game/app/KtEngine3.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/UpgradeCatalogue.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_SurvivalChooser.h"

void GameScreensLink::ShowUpgradeButton(bool show)
{
    CareerScreens::ShowUpgradeButton(show);
    KtBoard_Game3* board = mEngine.GetBoard();
    if (KBoard_Hud* hud = board ? board->GetHudDialog() : nullptr)
        hud->ShowUpgradeButton(show);
}

void GameScreensLink::ShowGoalSplash()
{
    if (KtBoard_Game3* board = mEngine.GetBoard())
        board->GetHud().ShowGoalSplash();
}

// The leading :: is needed: without it the member would call itself without end. The free function
// returns only once the notice is answered or the program stops, and its result is dropped.
void GameScreensLink::RunMessage(const char* key)
{
    ::RunMessage(key);
}

bool GameScreensLink::ShowUpgradeShop()
{
    // False tells the caller that no shop was opened, so nothing will follow from one.
    KtBoard_Upgrade* shop = mEngine.GetUpgradeShop();
    if (!shop)
        return false;
    shop->Show();
    return true;
}

void GameScreensLink::RecordLevelResult(ProfileStore& store, const CareerLevelResult& result,
                                        TextVarTable& textVars)
{
    CareerScreens::RecordLevelResult(store, result, textVars);
    if (KtBoard_Career* map = mEngine.GetCareerMap())
        map->RefreshAfterResult(result.money, result.level);
}

void GameScreensLink::ShowDebriefing(int code)
{
    CareerScreens::ShowDebriefing(code);
    // Codes from 2 up fetch the debriefing for true, lower ones the debriefing for false: code 1
    // gives false, code 2 gives true. FinishingCutsceneEnded continues the one for false.
    if (KtBoard_Debriefing* debriefing = mEngine.GetDebriefing(code >= 2))
        debriefing->Show();
}

void GameScreensLink::FinishingCutsceneEnded()
{
    if (KtBoard_Debriefing* debriefing = mEngine.GetDebriefing(false))
        debriefing->ContinueAfterCutscene();
}

void GameScreensLink::ShowSurvivalResult(int row)
{
    CareerScreens::ShowSurvivalResult(row);
    if (KtBoard_Game3* board = mEngine.GetBoard())
        board->Hide();
    if (KtBoard_Menu* menu = mEngine.GetMenu())
        menu->Show();
    // Rows 0 to kHiScoreRows - 1 open the hi-scores; -1 or kHiScoreRows opens the survival
    // chooser. A valid row with no hi-scores screen leaves just the menu, as the chooser is no
    // fallback for it.
    if (row >= 0 && row < kHiScoreRows) {
        if (KtBoard_HiScores* hiScores = mEngine.GetHiScores())
            hiScores->Show();
    } else if (KtBoard_Survival* chooser = mEngine.GetSurvivalChooser()) {
        chooser->Show();
    }
}

void GameScreensLink::ShowLevelLoadFailure(bool survival, const std::string& error)
{
    CareerScreens::ShowLevelLoadFailure(survival, error);
    if (KtBoard_Game3* board = mEngine.GetBoard())
        board->Hide();
    if (survival) {
        if (KtBoard_Menu* menu = mEngine.GetMenu())
            menu->Show();
        if (KtBoard_Survival* chooser = mEngine.GetSurvivalChooser())
            chooser->Show();
    } else {
        // The book opens again and turns to the career map, as its career button does.
        mEngine.ShowMenus();
        if (KtBoard_Career* map = mEngine.GetCareerMap())
            map->Show();
    }
    // Comes last, when the board is hidden and the screens to return to have been called up.
    mEngine.ReportDamagedData(error);
}

std::vector<ShopOffer> GameScreensLink::GetUpgradeOffers()
{
    // Cleared before the board is tested, so that without a board no index from an earlier listing
    // passes the range check in ApplyVisualUpgrade.
    mOffers.clear();
    std::vector<ShopOffer> offers;
    KtBoard_Game3* board = mEngine.GetBoard();
    if (!board)
        return offers;
    board->GetUpgradeOffers(mOffers);
    // One offer for each entry in the same order, so the shop's index is also the index into
    // mOffers.
    for (const UpgradeInfo* entry : mOffers)
        offers.push_back({entry->object, entry->name});
    return offers;
}

void GameScreensLink::ApplyVisualUpgrade(int index, int bought)
{
    KtBoard_Game3* board = mEngine.GetBoard();
    // With three offers listed, 0 to 2 pass, while -1 and 3 are ignored.
    if (!board || index < 0 || index >= int(mOffers.size()))
        return;
    board->ApplyVisualUpgrade(*mOffers[size_t(index)], bought != 0);
}

void GameScreensLink::ShowLevelResult()
{
    if (KtBoard_Game3* board = mEngine.GetBoard())
        board->OnUpgradeShopHidden();
}
