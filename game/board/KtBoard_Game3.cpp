#include "game/board/KtBoard_Game3.h"

#include "game/floor/PeriodTimeouts.h"
#include "game/floor/WorkerParams.h"

#include <atomic>

namespace {

std::atomic<KtBoard_Game3*> gBoard3{nullptr};

} // namespace

KtBoard_Game3* GetGameBoard3()
{
    return gBoard3.load();
}

KtBoard_Game3::KtBoard_Game3(const KtUiServices* services, XmlNode uiRoot) : KtBoard_Game(services)
{
    gBoard3.store(this);
}

KtBoard_Game3::~KtBoard_Game3()
{
    // The level goes while this board's hooks still exist.
    JoinLoadingThread();
    ClearLevel();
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

void KtBoard_Game3::LoadConfig(XmlNode cfgRoot)
{
    LoadWorkersConfig(cfgRoot);
    LoadPeriodItems(cfgRoot);
}

void KtBoard_Game3::UnloadConfig()
{
    UnloadWorkerTable();
    UnloadPeriodItemTable();
}
