#pragma once

// An item the player can click: a hit polygon in board pixels ("rgn"), child pick items lying on
// top of it that take their clicks first ("picks"), items that light up with it
// ("select_block"), the access points where a walker stands to use it ("point"), two check-mark
// parts that show queued clicks and a click count. Every pick item enters the global registry
// by name (ItemRegistry.h), which the board walks for hovering and clicking.

#include "game/floor/HitPolygon.h"
#include "game/floor/KtItem.h"

#include <string>
#include <vector>

// Where a walker (owner) stands to use an item, and its facing there.
struct AccessPoint
{
    std::string owner;
    std::string direction;
    int offsetX = 0;
    int offsetY = 0;
};

class KtPickItem : public KtItem
{
public:
    KtPickItem();
    // Leaves the registry when it is still registered there.
    ~KtPickItem() override;

    // On also binds the check marks.
    void SetActive(bool on) override;
    // Also the occupant of this place and every linked item, each once.
    void SetHighlighted(ItemPoint mouse, bool on) override;
    // Also resolves the linked and child names.
    void ApplyLevelSettings(XmlNode levelObject) override;
    // Also forgets the linked and child names and items.
    void Clear() override;
    void LoadFromXml(XmlNode object) override;
    // Leaves the registry first.
    void DestroyParts() override;

    virtual void IncClickCount() { ++mClickCount; }
    virtual void ResetClickCount() { mClickCount = 0; }
    // Enabled, visible and the flag.
    virtual bool IsPickable(bool flag) const;

    // Inside the polygon and not on an enabled, visible child pick item that holds the point.
    bool HitTest(int x, int y) const;
    void BindCheckmarks();
    // Shows the first hidden check mark; with none left, logs the over-click warning.
    void ShowCheckmark();
    // Hides the second shown check mark, else the first.
    void HideCheckmark();
    // The first access point of that owner.
    bool GetAccessPoint(const std::string& owner, ItemPoint& offset, std::string& direction) const;

    int GetClickCount() const { return mClickCount; }
    KtItemPart* GetCheckmark(int i) const { return mCheckmarks[i]; }
    bool IsCheckmarkShown(int i) const { return mCheckmarkShown[i]; }
    const std::vector<std::string>& GetLinkedNames() const { return mLinkedNames; }
    const std::vector<KtItem*>& GetLinkedItems() const { return mLinkedItems; }
    const std::vector<std::string>& GetChildNames() const { return mChildNames; }
    const std::vector<KtPickItem*>& GetChildPickItems() const { return mChildPickItems; }
    const std::vector<AccessPoint>& GetAccessPoints() const { return mAccessPoints; }
    const HitPolygon& GetRegion() const { return mRegion; }

private:
    void BuildRegion(std::vector<ItemPoint> points);

    KtItemPart* mCheckmarks[2] = {nullptr, nullptr};
    bool mCheckmarkShown[2] = {false, false};
    std::vector<std::string> mLinkedNames;
    std::vector<KtItem*> mLinkedItems;
    std::vector<std::string> mChildNames;
    std::vector<KtPickItem*> mChildPickItems;
    std::vector<AccessPoint> mAccessPoints;
    int mClickCount = 0;
    HitPolygon mRegion;
    mutable bool mInHitTest = false;
};
