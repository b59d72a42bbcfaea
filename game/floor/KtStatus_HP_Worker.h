#pragma once

// A worker's tidiness meter: 0 to 12 points coloured by the worker's tidiness levels (frozen
// blue while the freeze bonus runs), blinking at or below the red level. It belongs to the
// worker its name's suffix names ("status_hp_worker02" to "worker02") and reads it only through
// the status interface; without that owner it stays hidden.

#include "game/floor/KtItem.h"

class KIStatSrc;

class KtStatus_HP_Worker : public KtItem
{
public:
    void ApplyLevelSettings(XmlNode levelObject) override;
    void SetActive(bool on) override;
    void Update() override;

    KtItem* GetOwner() const { return mOwner; }
    int GetPoints() const { return mLastPoints; }

private:
    KtItem* mOwner = nullptr;
    KIStatSrc* mStatus = nullptr;
    KtItemPart* mMeterPart = nullptr;
    KtItemPart* mBackPart = nullptr;
    float mLastLevel = 0.0f;
    int mLastPoints = -1;
};
