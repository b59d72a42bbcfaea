#include "game/board/ChainBonus.h"

#include "game/board/BonusTargets.h"
#include "game/board/KtBoard_Game3.h"
#include "game/floor/LevelBonusValues.h"
#include "game/floor/LevelRules.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/PlayTrace.h"

#include <array>

namespace {

std::array<bool, kMiniGameKindCount> gExplained{};

constexpr int kTutorialKeyChainBonus = 6;

} // namespace

int CoinBonusMoney(int strength, bool upgraded)
{
    const LevelBonusValues& values = GetLevelBonusValues();
    if (upgraded)
        return strength <= 1 ? values.coin3Upgrade : values.coin4Upgrade;
    return strength <= 1 ? values.coin3 : values.coin4;
}

bool IsBonusExplained(int kind)
{
    return kind >= 0 && kind < kMiniGameKindCount && gExplained[size_t(kind)];
}

void ForgetExplainedBonuses()
{
    gExplained = {};
}

void KtBoard_Game3::ApplyMiniGameBonus(int kind, int strength)
{
    if (kind < 0 || kind >= kMiniGameKindCount || strength < 1)
        return;
    GetLevelRules().FireTutorialEvent(kTutorialKeyChainBonus);
    if (PlayTraceOn())
        PlayTrace("board", "chain bonus " + std::to_string(kind) + " strength " + std::to_string(strength));
    KtSoundManager* sounds = GetServices().sounds;
    const auto play = [sounds](const char* sound) {
        if (sounds)
            sounds->PlaySound(sound);
    };
    const LevelBonusValues& values = GetLevelBonusValues();
    BonusTargets& targets = GetBonusTargets();
    switch (kind) {
    case kMiniGameCoin:
        AddMoney(CoinBonusMoney(strength, GetLevelRules().HasUpgrade("bonus", "money")));
        play("minigame_coin");
        break;
    case kMiniGameHappy:
        targets.SpreadPatience(float(strength) * values.clientStamina);
        play("minigame_happy");
        targets.ShowHappyBonus();
        break;
    case kMiniGameClean:
        targets.CleanAllWorkers(1, float(strength) * values.workerStamina);
        play("minigame_clean");
        targets.ShowCleaningBonus();
        break;
    case kMiniGameSpeed:
        targets.StartSpeedBonus(strength);
        play("minigame_momentready");
        break;
    case kMiniGameIce: {
        const float seconds = float(strength) * values.freezeTimeout;
        mFreezeTimeout.Start(seconds);
        play("minigame_ice");
        targets.ShowFreeze(seconds);
        break;
    }
    default:
        break;
    }
    if (!mSurvival && !gExplained[size_t(kind)]) {
        gExplained[size_t(kind)] = true;
        mTutorial.StartBonus(kind);
        targets.StartBonusTutorial(kind);
    }
}
