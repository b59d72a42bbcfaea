// The concrete board's part of the bonus rush, the mini-game and the level tasks: the board owns
// the rush counter, the task counters and the mini-game, and wires them to each other, to the
// chain bonus and to the tutorial.
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/floor/LevelRules.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/shell/GameClock.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/PlayTrace.h"

#include <string>

namespace {

// The tutorial's event that gates the conveyor and the rush tokens.
constexpr int kTutorialKeyConveyor = 6;

} // namespace

void KtBoard_Game3::InitBonusRush(XmlNode uiRoot)
{
    RushCounter::Hooks rush;
    rush.addRushToken = [this] { AddRushToken(); };
    rush.fireTutorialEvent = [](int key) { GetLevelRules().FireTutorialEvent(key); };
    mRush.SetHooks(std::move(rush));

    TaskCounters::Hooks tasks;
    tasks.taskComplete = [this] {
        if (PlayTraceOn())
            PlayTrace("board", "task complete");
        if (KtSoundManager* sounds = GetServices().sounds)
            sounds->PlaySound("task_complete");
    };
    tasks.iconsChanged = [this] {
        if (mTaskIconsRedraw)
            mTaskIconsRedraw();
    };
    mTasks.SetHooks(std::move(tasks));

    // A ui document without the dialog plays without a mini-game, as the HUD skips the
    // children its document lacks.
    if (!uiRoot || !uiRoot.find_child_by_attribute("element", "name", "minigame"))
        return;
    // The mini-game lives in the HUD when the board has one, else on the board itself; the widget
    // tree owns it either way.
    KtCandyWidget* host = GetChild("hud");
    if (!host)
        host = this;
    auto* miniGame = new KtMiniGame(host, nullptr, uiRoot);
    host->AddNamedChild("minigame", miniGame);
    AttachMiniGame(miniGame);
}

void KtBoard_Game3::AttachMiniGame(KtMiniGame* miniGame)
{
    mMiniGame = miniGame;
    if (!miniGame)
        return;
    KtMiniGame::Hooks hooks;
    hooks.applyBonus = [this](int kind, int strength) { ApplyMiniGameBonus(kind, strength); };
    hooks.taskRemaining = [this](int kind) { return mTasks.GetRemaining(kind); };
    hooks.taskLoaded = [this](int kind) { return mTasks.GetLoaded(kind); };
    hooks.countDownTask = [this](int kind) { mTasks.CountDown(kind); };
    // Tokens take no click while the pause menu is on screen.
    hooks.escapeMenuVisible = [this] { return mEscapeMenu && mEscapeMenu->mVisible; };
    miniGame->SetHooks(std::move(hooks));
}

void KtBoard_Game3::AddRushToken()
{
    if (!mMiniGame || !GetLevelRules().IsTutorialEventAllowed(kTutorialKeyConveyor))
        return;
    const int forced = mNextForcedToken ? mNextForcedToken() : -1;
    if (PlayTraceOn())
        PlayTrace("board", forced >= 0 ? "rush token " + std::to_string(forced) + " forced" : "rush token");
    if (forced >= 0)
        mMiniGame->AddToken(forced, false, false);
    else
        mMiniGame->AddRandomToken();
}

void KtBoard_Game3::AddDebugToken()
{
    if (mMiniGame)
        mMiniGame->AddRandomToken();
}

void AddBoardDebugHooks(DebugSettings::Hooks& hooks)
{
    hooks.addMiniGameToken = [] {
        if (KtBoard_Game3* board = GetGameBoard3())
            board->AddDebugToken();
    };
    hooks.restartTasks = [] {
        if (KtBoard_Game3* board = GetGameBoard3())
            board->GetTaskCounters().Restart();
    };
}

void KtBoard_Game3::LoadBonusRushLevel(XmlNode level)
{
    // Survival keeps the last career level's counters.
    if (!mSurvival)
        mTasks.Load(level);
    mMiniGameParams = ReadMiniGameParams(level);
}

void KtBoard_Game3::StartBonusRush()
{
    mTasks.ResetFlags();
    mRush.Reset();
    if (mMiniGame) {
        // The parameters were read on the loading thread; the widgets change here, on the main
        // thread.
        mMiniGame->ApplyLevelParams(mMiniGameParams);
        mMiniGame->Show();
    }
    if (mTaskIconsRedraw)
        mTaskIconsRedraw();
}

void KtBoard_Game3::UpdateBonusRush()
{
    mRush.Update(frameTime);
}
