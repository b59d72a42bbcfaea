/*
 * Passes chain bonuses on to the floor, and swaps configured values in shared records for those of
 * one level. An override marks its record and saves the old values in it; the matching restore
 * writes them back and clears the mark. Workers are found again through the names gathered in
 * mOverriddenWorkers, while the heroine has one fixed record.
 */
#include "game/board/FloorBonusTargets.h"

#include "game/floor/BossParams.h"
#include "game/floor/CharacterDef.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtWorker.h"
#include "game/floor/WorkerParams.h"

#include <algorithm>

namespace {

// The heroine's records are named after her object.
const char* const kHeroine = "boss";

} // namespace

void FloorBonusTargets::SpreadPatience(float amount)
{
    ::SpreadPatience(1, amount, nullptr);
}

void FloorBonusTargets::CleanAllWorkers(int mode, float amount)
{
    ::CleanAllWorkers(mode, amount);
}

void FloorBonusTargets::StartSpeedBonus(int strength)
{
    // The cast also yields null for a null heroine, so without a KtBoss the bonus is dropped.
    auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
    if (!boss)
        return;
    const BossParams* params = boss->GetParams() ? boss->GetParams() : FindBossParams(kHeroine);
    if (!params)
        return;
    boss->StartSpeedBonus(strength == 1 ? params->bonusSpeedTime3 : params->bonusSpeedTime4);
}

bool FloorBonusTargets::OverrideWorker(const std::string& name, XmlNode element)
{
    WorkerParams* record = FindWorkerParams(name, nullptr);
    if (!record)
        return false;
    // With a work time of 5 overridden to 3 and then to 2, the second call skips this block and
    // the saved value stays 5. The name is also listed just once.
    if (!record->overridden) {
        record->overridden = true;
        record->savedWorkTime = record->workTime;
        record->savedTidinessUp = record->tidinessUp;
        record->savedTidinessDown = record->tidinessDown;
        mOverriddenWorkers.push_back(name);
    }
    XmlGetAttrFloat(element, "work_time", record->workTime);
    XmlGetAttrFloat(element, "tidiness_up", record->tidinessUp);
    XmlGetAttrFloat(element, "tidiness_down", record->tidinessDown);
    record->overrideStartTidiness = 100.0f;
    XmlGetAttrFloat(element, "worker_start_stamina", record->overrideStartTidiness);
    return true;
}

void FloorBonusTargets::RestoreWorkers()
{
    for (const std::string& name : mOverriddenWorkers) {
        // Looked up afresh by name, so no record pointer has to outlive the level.
        WorkerParams* record = FindWorkerParams(name, nullptr);
        if (!record || !record->overridden)
            continue;
        record->workTime = record->savedWorkTime;
        record->tidinessUp = record->savedTidinessUp;
        record->tidinessDown = record->savedTidinessDown;
        record->overridden = false;
    }
    mOverriddenWorkers.clear();
}

bool FloorBonusTargets::OverrideBossSpeed(float speed)
{
    BossParams* record = FindBossParams(kHeroine);
    CharacterDef* character = FindCharacterDef(kHeroine);
    // Both are needed, one to take the speed and one to keep the old value; if either is missing,
    // nothing is changed.
    if (!record || !character)
        return false;
    if (!record->overridden) {
        record->overridden = true;
        record->savedMoveSpeed = character->moveSpeed;
    }
    character->moveSpeed = speed;
    return true;
}

void FloorBonusTargets::RestoreBossSpeed()
{
    BossParams* record = FindBossParams(kHeroine);
    CharacterDef* character = FindCharacterDef(kHeroine);
    if (!record || !record->overridden)
        return;
    if (character)
        character->moveSpeed = record->savedMoveSpeed;
    record->overridden = false;
}
