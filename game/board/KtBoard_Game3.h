#pragma once

// The concrete game board: the game's rules in the board's hooks. Until the floor's characters,
// the customers and the screens around a level exist, its hooks do the least: a level start
// shows the board and no customer can be placed.

#include "game/board/BoardLevelRules.h"
#include "game/board/KtBoard_Game.h"

class KtBoard_Game3 : public KtBoard_Game
{
public:
    // uiRoot: the root of "cfg\ui.xml", for the dialogs the board owns.
    KtBoard_Game3(const KtUiServices* services, XmlNode uiRoot);
    ~KtBoard_Game3() override;

    int GetLevel() const { return mLevelNumber; }
    bool IsSurvival() const { return mSurvival; }
    int GetStage() const { return mStage; }
    int GetMoney() const { return mMoney; }
    int GetStageTarget() const { return mFlow.GetTarget(); }

    void OnLevelStart() override;
    void OnLevelFinished() override {}
    void OnStopPlaying() override {}
    void LoadLevelData(XmlNode sceneRoot, XmlNode level) override {}
    void UnloadLevelData() override;
    // A click the tutorial allows goes to the heroine.
    void OnItemClicked(KtPickItem* item) override;
    // The heroine keeps only the target she walks to.
    void OnCancelClicks() override;
    void UpdateLevelRules() override {}
    // The floor's tables of "cfg\cfg.xml".
    void LoadConfig(XmlNode cfgRoot) override;
    void UnloadConfig() override;
    void OnMoneyChanged() override {}
    void OnStageAdvanced() override {}
    bool SpawnClient(ClientEvent& event) override { return false; }
    void OnPause() override {}
    void OnResume() override {}

private:
    BoardLevelRules mRules;
};

// The concrete board while it exists, else null.
KtBoard_Game3* GetGameBoard3();
