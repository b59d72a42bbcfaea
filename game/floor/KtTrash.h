#pragma once

// The trash bin: the heroine drops what she carries here (one hand per visit, her own rule); the
// bin plays "activation" while in use and goes back to "idle" when any clip ends.

#include "game/floor/KtPickItem.h"

class KtTrash : public KtPickItem
{
public:
    enum State
    {
        kIdle = 0,
        kInUse = 1,
    };

    // On: idle.
    void SetActive(bool on) override;
    // Any clip that ends returns the bin to idle.
    void OnClipFinished(KtItemPart* part, const std::string& clip) override;
    // Only the heroine ("boss") with something in a hand; acting puts the bin in use and answers
    // false.
    bool Interact(KtItem* other, bool testOnly) override;

    // 0 plays "idle", 1 "activation", another value nothing; then stores the state. Ignored while
    // another bin's call runs.
    void SetState(int state);
    int GetState() const { return mState; }

private:
    int mState = kIdle;
};
