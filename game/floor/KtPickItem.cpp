/*
 * Loads a clickable item from its XML node and answers whether a board point hits it. Loading
 * stores the names of linked and child items; ApplyLevelSettings later turns them into pointers,
 * which SetHighlighted and HitTest then follow. Since such links can form circles, both walks
 * carry a guard against re-entry: a shared list for highlighting, a flag in the item for hit
 * tests. The check marks work as a stack of two, bound on activation and dropped with the parts.
 */
#include "game/floor/KtPickItem.h"

#include "game/floor/FloorLog.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/shell/XmlStrictNumbers.h"

#include <algorithm>

namespace {

std::string ReadText(XmlNode node, const char* name, size_t size)
{
    // Zero-filled, so an attribute that writes nothing reads as an empty string; the resize then
    // cuts the text at its first null character.
    std::string buffer(size, '\0');
    XmlGetAttr(node, name, buffer.data(), size);
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// The items whose highlighting is in progress: linked items that name each other light up once.
std::vector<const KtItem*>& HighlightsInProgress()
{
    static std::vector<const KtItem*> items;
    return items;
}

bool IsHighlighting(const KtItem* item)
{
    const auto& items = HighlightsInProgress();
    return std::find(items.begin(), items.end(), item) != items.end();
}

} // namespace

KtPickItem::KtPickItem() = default;

KtPickItem::~KtPickItem()
{
    // The second attempt when DestroyParts already ran; it covers items destroyed without that
    // call.
    UnregisterPickItem(mName, this);
}

void KtPickItem::SetActive(bool on)
{
    KtItem::SetActive(on);
    if (on)
        BindCheckmarks();
}

void KtPickItem::SetHighlighted(ItemPoint mouse, bool on)
{
    KtItem::SetHighlighted(mouse, on);
    auto& inProgress = HighlightsInProgress();
    // The list holds the items along the current call chain. If A and B link each other, A enters,
    // calls B, and B finds A in the list and stops there. The pop at the end must match this push,
    // or the item could no longer be lit through a link.
    inProgress.push_back(this);
    KtItem* occupant = LocateOccupant(*this);
    if (occupant && occupant != this && !IsHighlighting(occupant))
        occupant->SetHighlighted(mouse, on);
    // Catches a name listed twice in this item's own links; the shared list can't, because a
    // linked item has already left it when its call returns.
    std::vector<const KtItem*> done;
    for (KtItem* linked : mLinkedItems) {
        if (linked == this || linked == occupant || IsHighlighting(linked) ||
            std::find(done.begin(), done.end(), linked) != done.end())
            continue;
        done.push_back(linked);
        linked->SetHighlighted(mouse, on);
    }
    inProgress.pop_back();
}

void KtPickItem::ApplyLevelSettings(XmlNode levelObject)
{
    KtItem::ApplyLevelSettings(levelObject);
    // Names that match no item are skipped without a message. The pointers are appended to what
    // the lists already hold; Clear empties them.
    for (const std::string& name : mLinkedNames)
        if (KtItem* item = FindItem(name))
            mLinkedItems.push_back(item);
    for (const std::string& name : mChildNames)
        if (KtPickItem* item = FindPickItem(name))
            mChildPickItems.push_back(item);
}

void KtPickItem::Clear()
{
    KtItem::Clear();
    mLinkedNames.clear();
    mLinkedItems.clear();
    mChildNames.clear();
    mChildPickItems.clear();
}

void KtPickItem::LoadFromXml(XmlNode object)
{
    KtItem::LoadFromXml(object);
    RegisterPickItem(mName, this);
    for (XmlNode child = object.first_child(); child; child = child.next_sibling()) {
        const std::string_view tag = child.name();
        if (tag == "select_block") {
            std::string name = ReadText(child, "pair_item", 128);
            if (!name.empty())
                mLinkedNames.push_back(std::move(name));
        } else if (tag == "picks") {
            std::string name = ReadText(child, "pick", 260);
            if (!name.empty())
                mChildNames.push_back(std::move(name));
        } else if (tag == "point") {
            AccessPoint point;
            point.owner = ReadText(child, "owner", 128);
            point.direction = ReadText(child, "direction", 128);
            XmlGetAttrIntSigned(child, "offs_x", point.offsetX);
            XmlGetAttrIntSigned(child, "offs_y", point.offsetY);
            mAccessPoints.push_back(std::move(point));
        }
    }
    // The strict check only reports a fault; the region is still built below from the points that
    // could be read.
    const std::string region = ReadText(object, "rgn", 2048);
    // A region whose reading stops (at a word that is no number, or at a number past 32 bits)
    // before values that would make another point leaves that point out: a level being loaded is
    // damaged. What the reading leaves unread otherwise (a tail, an unpaired last value after it)
    // is no loss, and points past the board's edge are taken as they are.
    if (XmlStrictNumbers::Active()) {
        if (const std::string fault = RegionTextFault(region); !fault.empty())
            XmlStrictNumbers::Report(object, XmlDescribeAttribute(object, "rgn") + " " + fault);
    }
    BuildRegion(ParseRegionPoints(region));
}

void KtPickItem::BuildRegion(std::vector<ItemPoint> points)
{
    mRegion = HitPolygon(std::move(points));
}

void KtPickItem::DestroyParts()
{
    // Done while the parts still exist, so the registry no longer offers the item when they go.
    UnregisterPickItem(mName, this);
    KtItem::DestroyParts();
    // These point at parts the base call has just destroyed; with null here ShowCheckmark and
    // HideCheckmark skip them.
    mCheckmarks[0] = mCheckmarks[1] = nullptr;
    mCheckmarkShown[0] = mCheckmarkShown[1] = false;
}

bool KtPickItem::IsPickable(bool flag) const
{
    return mEnabled && mVisible && flag;
}

bool KtPickItem::HitTest(int x, int y) const
{
    // An item already being tested answers false, which ends a circle of children. An item without
    // a region is never hit.
    if (mInHitTest || mRegion.IsEmpty() || !mRegion.Contains(x, y))
        return false;
    // A child that (through its own children) names this item again is not asked twice.
    mInHitTest = true;
    bool hit = true;
    // One child that holds the point is enough to give the click away; a disabled or hidden child
    // doesn't block its parent.
    for (const KtPickItem* child : mChildPickItems) {
        if (child->IsEnabled() && child->IsVisible() && child->HitTest(x, y)) {
            hit = false;
            break;
        }
    }
    mInHitTest = false;
    return hit;
}

void KtPickItem::BindCheckmarks()
{
    // A mark the item lacks stays null and counts as unavailable. The marks start hidden, whatever
    // was shown before activation.
    for (int i = 0; i < 2; ++i) {
        KtItemPart* mark = FindPart("checkmark", i);
        mCheckmarks[i] = mark;
        mCheckmarkShown[i] = false;
        if (mark) {
            mark->SetVisible(false);
            mark->PlayClip("idle", false);
        }
    }
}

void KtPickItem::ShowCheckmark()
{
    // Picks by the part's own visibility, while HideCheckmark goes by the shown flags set here.
    for (int i = 0; i < 2; ++i) {
        if (mCheckmarks[i] && !mCheckmarks[i]->IsVisible()) {
            mCheckmarks[i]->Show(true);
            mCheckmarkShown[i] = true;
            return;
        }
    }
    FloorLog("Warning: object <%s> is over clicked... oh... slowly, please!", mName.c_str());
}

void KtPickItem::HideCheckmark()
{
    // Goes backwards so the last mark shown is the first to go: after two clicks marks 0 and 1 are
    // on, and one call leaves mark 0.
    for (int i = 1; i >= 0; --i) {
        if (mCheckmarkShown[i]) {
            if (mCheckmarks[i])
                mCheckmarks[i]->Show(false);
            mCheckmarkShown[i] = false;
            return;
        }
    }
}

bool KtPickItem::GetAccessPoint(const std::string& owner, ItemPoint& offset, std::string& direction) const
{
    // Without a match the offset and direction keep the caller's values, so the result must be
    // checked first.
    for (const AccessPoint& point : mAccessPoints) {
        if (point.owner == owner) {
            offset = {point.offsetX, point.offsetY};
            direction = point.direction;
            return true;
        }
    }
    return false;
}
