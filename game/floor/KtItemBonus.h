#pragma once

// The cash pop-ups: a level object (class "item_bonus", the object named "bonus") whose "cash"
// parts are pop-up texts. When a customer pays or causes a loss, a free "cash" part moves onto
// the customer's own "cash" part, shows the signed amount with the currency sign, and its effect
// animates it ("on_cash" for a gain, "on_penalty" for a loss). The effect hides the part at its
// end, which frees it for the next pop-up; a part in use is visible.

#include "game/floor/KtItem.h"

#include <string>

class KtItemBonus : public KtItem
{
public:
    // On: every part plays "idle", gets the text "$" and is hidden (free).
    void SetActive(bool on) override;
    // Shows the amount at the source item's "cash" part. Nothing for an amount of 0, without a
    // source, without a free "cash" part, or when the source has no "cash" part.
    void ShowCash(KtItem* source, int amount);
};

// The pop-up text of an amount: the currency, then the amount with its sign ("$+15", "$-10").
std::u16string CashText(const std::u16string& currency, int amount);

// The level's cash pop-up item (the object named "bonus"), or null.
KtItemBonus* GetCashPopups();
