/*
 * Applies the take that PlanProductTake plans to the two hand texts, changing at most one of them
 * per call.
 */
#include "game/floor/HeroineHands.h"

#include "game/floor/FloorLog.h"
#include "game/floor/ProductTake.h"

void HeroineHands::SetHands(const std::string& hand1, const std::string& hand2)
{
    mHand1 = hand1;
    mHand2 = hand2;
}

bool TakeProductIntoHands(std::string& hand1, std::string& hand2, const std::string& product, bool joinLog)
{
    const ProductTake take = PlanProductTake(hand1, hand2, product);
    if (take.hand == 0)
        return false;
    std::string& hand = take.hand == 1 ? hand1 : hand2;
    const char* const which = take.hand == 1 ? "PRIMARY" : "SECONDARY";
    // Logged before the assignment below, while hand still holds the old code that product is
    // combined with.
    if (take.combined && joinLog)
        FloorLog("\n%s HAND Joining parts:'%s', '%s'", which, hand.c_str(), product.c_str());
    hand = take.code;
    if (take.combined && joinLog)
        FloorLog("%s HAND Result:'%s'\n", which, hand.c_str());
    return true;
}
