#pragma once

// The status bubble above a customer or a worker: what the customer wants or the worker makes,
// the thinking or scandal sign, and a highlight while the heroine carries the wanted product.
// It finds its owner by its name's suffix when the level applies its settings
// ("status_bubble_client05" belongs to "client05", "status_bubble_worker02" to "worker02") and
// reads it only through the owner's status interface. Without an owner it stays hidden.

#include "game/floor/KtItem.h"

#include <string>

class KIStatSrc;

class KtStatus_Bubble : public KtItem
{
public:
    void ApplyLevelSettings(XmlNode levelObject) override;
    // On: not shown, highlighted nor shaking; hidden.
    void SetActive(bool on) override;
    void Update() override;

    KtItem* GetOwner() const { return mOwner; }
    bool IsShown() const { return mShown; }
    const std::string& GetShownWord() const { return mShownWord; }
    bool IsHighlightedProduct() const { return mProductHighlighted; }
    bool IsShaking() const { return mShaking; }

private:
    // The frame clip ("_active" appended while highlighted) and the content clip of the word.
    void Refresh(const std::string& word);
    void UpdateWorkProgress();

    KtItem* mOwner = nullptr;
    KIStatSrc* mStatus = nullptr;
    KtItemPart* mBubblePart = nullptr;
    KtItemPart* mProductionPart = nullptr;
    bool mShown = false;
    std::string mShownWord;
    bool mProductHighlighted = false;
    bool mShaking = false;
    bool mWorkerBubble = false;
};
