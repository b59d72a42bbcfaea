/*
 * Shows signed cash amounts as pop-up texts over the items they concern. SetActive prepares the
 * parts and hides them; ShowCash then takes a hidden "cash" part, places it, sets its text and
 * starts its effect. Visibility is the sole mark of a part in use.
 */
#include "game/floor/KtItemBonus.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayTrace.h"

#include <cstdio>

namespace {

constexpr size_t kMaxCashText = 259;

} // namespace

std::u16string CashText(const std::u16string& currency, int amount)
{
    // The longest int, -2147483648, needs 11 characters and the terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%+d", amount);
    std::u16string text = currency;
    for (const char* c = number; *c; ++c)
        text += char16_t(*c);
    if (text.size() > kMaxCashText)
        text.resize(kMaxCashText);
    return text;
}

void KtItemBonus::SetActive(bool on)
{
    KtItem::SetActive(on);
    if (!on)
        return;
    for (KtItemPart* part : mParts) {
        part->PlayClip("idle", false);
        part->SetText(u"$", 100, 30);
        // The base call has just shown the parts, and a visible part would count as taken.
        part->SetVisible(false);
    }
}

void KtItemBonus::ShowCash(KtItem* source, int amount)
{
    if (amount == 0 || !source)
        return;
    KtItemPart* popup = FindFreePart("cash");
    KtItemPart* anchor = source->FindPart("cash");
    if (!popup || !anchor)
        return;
    const ItemPoint point = anchor->GetPoint();
    const ItemPoint position = source->GetPosition();
    const ItemPoint offset = source->GetOffset();
    // The anchor's point is relative to its item: x 10 at position 300 with offset -5 gives 305.
    popup->SetPoint({point.x + position.x + offset.x, point.y + position.y + offset.y});
    popup->SetScalePoint(anchor->GetScalePoint());
    const std::u16string text = CashText(GetLocTable().GetString("currency"), amount);
    if (text.empty())
        return;
    popup->SetText(text, 204, 30);
    popup->SendEffectMessage(amount > 0 ? "on_cash" : "on_penalty");
    popup->SetVisible(true);
    if (PlayTraceOn())
        PlayTrace(mName, "cash " + std::to_string(amount) + " at " + source->GetName());
}

KtItemBonus* GetCashPopups()
{
    // The cast gives null for an item of another class as well as for none.
    return dynamic_cast<KtItemBonus*>(GetBonusItem());
}
