#include "game/board/KtBoard_Game3.h"

#include "game/floor/BossParams.h"
#include "game/floor/CharacterDef.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtMoveItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/floor/WorkerParams.h"

#include <atomic>

namespace {

std::atomic<KtBoard_Game3*> gBoard3{nullptr};

// The tutorial's keys: the player's clicks on the floor, and a click handed to the heroine.
constexpr int kTutorialClicks = 7;
constexpr int kTutorialClickHanded = 2;

void LoadBossTable(XmlNode cfgRoot)
{
    LoadBossParams(cfgRoot);
}

void UnloadBossTable()
{
    UnloadBossParams();
}

KtMoveItem* Heroine()
{
    return dynamic_cast<KtMoveItem*>(GetHeroine());
}

} // namespace

KtBoard_Game3* GetGameBoard3()
{
    return gBoard3.load();
}

KtBoard_Game3::KtBoard_Game3(const KtUiServices* services, XmlNode uiRoot) : KtBoard_Game(services)
{
    gBoard3.store(this);
    SetLevelRules(&mRules);
}

KtBoard_Game3::~KtBoard_Game3()
{
    // The level goes while this board's hooks still exist.
    JoinLoadingThread();
    ClearLevel();
    if (&GetLevelRules() == &mRules)
        SetLevelRules(nullptr);
    KtBoard_Game3* self = this;
    gBoard3.compare_exchange_strong(self, nullptr);
}

void KtBoard_Game3::OnLevelStart()
{
    Show();
}

void KtBoard_Game3::UnloadLevelData()
{
    DetachWorkerParams();
}

void KtBoard_Game3::OnItemClicked(KtPickItem* item)
{
    LevelRules& rules = GetLevelRules();
    if (!item || !rules.IsTutorialEventAllowed(kTutorialClicks) ||
        !rules.IsTutorialItemAllowed(item->GetName()))
        return;
    if (KtMoveItem* heroine = Heroine()) {
        heroine->QueueTarget(item);
        rules.FireTutorialEvent(kTutorialClickHanded);
    }
}

void KtBoard_Game3::OnCancelClicks()
{
    if (!GetLevelRules().IsTutorialEventAllowed(kTutorialClicks))
        return;
    if (KtMoveItem* heroine = Heroine())
        heroine->DropQueuedTargets();
}

void KtBoard_Game3::LoadConfig(XmlNode cfgRoot)
{
    LoadCharacterDefs(cfgRoot);
    LoadWorkersConfig(cfgRoot);
    LoadPeriodItems(cfgRoot);
    LoadBossTable(cfgRoot);
}

void KtBoard_Game3::UnloadConfig()
{
    UnloadCharacterDefs();
    UnloadWorkerTable();
    UnloadPeriodItemTable();
    UnloadBossTable();
}
