/*
 * Passes the screens' calls on to the bound board, testing the pointer in each call because
 * SetBoard can bind or unbind one at any time between them. The board is borrowed, so it has to be
 * unbound before it is deleted: the null test cannot notice a dead board.
 */
#include "game/app/BoardLevel.h"

#include "engine/widgets/WidgetManager.h"
#include "game/board/KtBoard_Game3.h"

KtCandyWidget* BoardLevel::GetWidget()
{
    return mBoard;
}

int BoardLevel::GetLevel() const
{
    return mBoard ? mBoard->GetLevel() : 0;
}

bool BoardLevel::IsSurvival() const
{
    return mBoard && mBoard->IsSurvival();
}

bool BoardLevel::IsPlaying() const
{
    return mBoard && mBoard->IsPlaying();
}

void BoardLevel::Pause()
{
    if (mBoard)
        mBoard->Pause();
}

void BoardLevel::Resume()
{
    if (mBoard)
        mBoard->Resume();
}

void BoardLevel::Hide()
{
    if (mBoard)
        mBoard->Hide();
}

void BoardLevel::Start(int level, bool survival)
{
    if (mBoard)
        mBoard->StartLevel(level, survival);
}

void BoardLevel::RaiseToTop()
{
    // Raising needs the application too, since the manager is looked up through it at each call;
    // with no manager the stacking stays unchanged.
    if (!mBoard || !mApp)
        return;
    if (Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(mApp))
        manager->RaiseToTop(mBoard);
}

void BoardLevel::Restart()
{
    if (mBoard)
        mBoard->RestartLevel();
}

void BoardLevel::StopPlaying()
{
    if (mBoard)
        mBoard->StopPlaying();
}

void BoardLevel::KeepEndedResult()
{
    if (mBoard)
        mBoard->KeepResultOfEndedLevel();
}

void BoardLevel::SetAbandoned(bool abandoned)
{
    if (mBoard)
        mBoard->SetLevelAbandoned(abandoned);
}

bool BoardLevel::IsAbandoned() const
{
    return mBoard && mBoard->IsLevelAbandoned();
}
