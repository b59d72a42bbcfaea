#pragma once

// An object that offers its product code (its "thing") only from time to time: it waits a random
// pause (clip "idle"), becomes ready ("activation", then "ready"), and when the heroine takes
// from it plays "deactivation" and waits again. Its pause bounds come from the record of its
// name (PeriodTimeouts.h); without one it logs one "ERROR: " and sits out the level. It becomes
// ready only while visible.

#include "game/floor/KtPickItem.h"
#include "game/shell/GameClock.h"

struct PeriodTimeouts;

class KtPeriodItem : public KtPickItem
{
public:
    enum State
    {
        kWaiting = 0,
        kReady = 1,
    };

    // Also reads "thing" and finds its pause bounds.
    void LoadFromXml(XmlNode object) override;
    // Without pause bounds: one "ERROR: " and disabled.
    void ApplyLevelSettings(XmlNode levelObject) override;
    // On: waiting ("idle") with a new random pause.
    void SetActive(bool on) override;
    // A visible, waiting item whose pause ran out becomes ready.
    void Update() override;
    // "activation" is followed by "ready", "deactivation" by "idle".
    void OnClipFinished(KtItemPart* part, const std::string& clip) override;
    // Only the heroine ("boss") with an empty hand while ready; acting starts the next pause.
    bool Interact(KtItem* other, bool testOnly) override;

    // 0 after 0 "idle", 0 after 1 "deactivation" and a new pause, 1 after 0 "activation", 1 after
    // 1 "ready"; then stores the state. Ignored while another period item's call runs.
    void SetState(int state);

    int GetState() const { return mState; }
    const PeriodTimeouts* GetTimeouts() const { return mTimeouts; }
    const GameTimeout& GetTimer() const { return mTimer; }

private:
    void StartPause();

    const PeriodTimeouts* mTimeouts = nullptr;
    GameTimeout mTimer{true};
    int mState = kWaiting;
};
