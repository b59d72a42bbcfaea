#pragma once
// The level as the screens see it: each call goes to the board it is bound to, and does nothing
// (nothing playing) while it is bound to none.
#include "game/screens/PlayedLevel.h"

class KtBoard_Game3;

namespace Kesto {
class KestoAppBase;
}

class BoardLevel final : public PlayedLevel
{
public:
    // app: whose widget manager raises the board (none: RaiseToTop does nothing).
    explicit BoardLevel(const Kesto::KestoAppBase* app = nullptr) : mApp(app) {}

    void SetBoard(KtBoard_Game3* board) { mBoard = board; }

    KtCandyWidget* GetWidget() override;
    int GetLevel() const override;
    bool IsSurvival() const override;
    bool IsPlaying() const override;
    void Pause() override;
    void Resume() override;
    void Hide() override;
    void Start(int level, bool survival) override;
    void RaiseToTop() override;
    void Restart() override;
    void StopPlaying() override;
    void KeepEndedResult() override;
    void SetAbandoned(bool abandoned) override;
    bool IsAbandoned() const override;

private:
    const Kesto::KestoAppBase* mApp;
    KtBoard_Game3* mBoard = nullptr;
};
