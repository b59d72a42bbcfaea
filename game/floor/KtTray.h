#pragma once

// A tray: carries a product code (its "thing", up to 259 characters) and plays "activation"
// while the heroine uses it, going back to "idle" when any clip ends. What she takes from it is
// her own rule.

#include "game/floor/KtPickItem.h"

class KtTray : public KtPickItem
{
public:
    enum State
    {
        kIdle = 0,
        kInUse = 1,
    };

    // On: idle.
    void SetActive(bool on) override;
    // Any clip that ends returns the tray to idle.
    void OnClipFinished(KtItemPart* part, const std::string& clip) override;
    // Also reads "thing".
    void LoadFromXml(XmlNode object) override;
    // Only the heroine; acting puts the tray in use, fires the tutorial's event 5 and answers
    // false.
    bool Interact(KtItem* other, bool testOnly) override;

    // 0 plays "idle", 1 "activation", another value nothing; then stores the state. Ignored while
    // another tray's call runs.
    void SetState(int state);
    int GetState() const { return mState; }

private:
    int mState = kIdle;
};

// The "thing" attribute of a tray or period item: at most 259 characters.
std::string ReadThing(XmlNode object);
