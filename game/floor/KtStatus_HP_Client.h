#pragma once

// A customer's patience meter: 0 to 6 points coloured green, yellow or red by the shared
// patience levels (frozen blue while the freeze bonus runs), a face that follows the colour, and
// a blink below the red mark. It belongs to the customer its name's suffix names
// ("status_hp_client05" to "client05") and reads it only through the status interface; without
// that owner it stays hidden.

#include "game/floor/KtItem.h"

#include <cstdint>
#include <string>

class KIStatSrc;

// The meter colours (ARGB).
inline constexpr uint32_t kMeterGreen = 0xFF70F044;
inline constexpr uint32_t kMeterYellow = 0xFFF9EF4D;
inline constexpr uint32_t kMeterRed = 0xFFFB2626;
inline constexpr uint32_t kMeterFrozen = 0xFF47D6FF;

class KtStatus_HP_Client : public KtItem
{
public:
    void ApplyLevelSettings(XmlNode levelObject) override;
    void SetActive(bool on) override;
    void Update() override;

    KtItem* GetOwner() const { return mOwner; }
    bool IsShown() const { return mShown; }
    int GetPoints() const { return mLastPoints; }
    const std::string& GetFaceClip() const { return mLastFace; }

private:
    KtItem* mOwner = nullptr;
    KIStatSrc* mStatus = nullptr;
    KtItemPart* mMeterPart = nullptr;
    KtItemPart* mBackPart = nullptr;
    KtItemPart* mFacePart = nullptr;
    float mLastLevel = 100.0f;
    bool mShown = false;
    int mLastPoints = -1;
    std::string mLastFace;
};
