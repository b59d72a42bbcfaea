/*
 * Supplies inert item classes and floor functions under the names the board uses, so its calls
 * compile and have no effect. Queries answer with false, null or an empty map, and the using
 * declarations at the end bring the names into the global scope.
 */
#pragma once

// Until the floor's item model is linked in, what the board calls of it does nothing and the
// registries are empty. Its own namespace keeps it apart from the real classes.

#include "game/shell/XmlHelpers.h"

#include <map>
#include <string>
#include <vector>

namespace BoardItemSeam {

struct ItemPoint
{
    int x = 0;
    int y = 0;
};

class KtItem
{
public:
    void SetEnabled(bool) {}
    void SetActive(bool) {}
    void SendEffectMessage(const std::string&) {}
    // Never visible, so code that tests this first treats the item as absent from the screen.
    bool IsVisible() const { return false; }
    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};

class KtPickItem : public KtItem
{
public:
    bool HitTest(int, int) { return false; }
    void SetHighlighted(ItemPoint, bool) {}
    bool IsPickable(bool) const { return false; }
    bool IsEnabled() const { return false; }
    void IncClickCount() {}
};

inline void CreateLevelObjects(XmlNode)
{}
inline void ApplyLevelObjectSettings(XmlNode)
{}
inline void RegisterAllPartsForZOrder()
{}
inline void ActivateAllItems()
{}
inline void DeactivateAllItems()
{}
inline void UpdateAllItems()
{}
inline void ClearAllItems()
{}
inline void DestroyAllItems()
{}
// The result is null for any name, so a caller must check it before use.
inline KtItem* FindItem(const std::string&)
{
    return nullptr;
}
inline const std::map<std::string, KtPickItem*>& GetPickItemRegistry()
{
    // A function-local static, because the function returns a reference: the map must outlive the
    // call, and callers may keep iterators into it.
    static const std::map<std::string, KtPickItem*> kNone;
    return kNone;
}

} // namespace BoardItemSeam

using BoardItemSeam::ActivateAllItems;
using BoardItemSeam::ApplyLevelObjectSettings;
using BoardItemSeam::ClearAllItems;
using BoardItemSeam::CreateLevelObjects;
using BoardItemSeam::DeactivateAllItems;
using BoardItemSeam::DestroyAllItems;
using BoardItemSeam::FindItem;
using BoardItemSeam::GetPickItemRegistry;
using BoardItemSeam::ItemPoint;
using BoardItemSeam::KtItem;
using BoardItemSeam::KtPickItem;
using BoardItemSeam::RegisterAllPartsForZOrder;
using BoardItemSeam::UpdateAllItems;
