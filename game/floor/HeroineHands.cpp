#include "game/floor/HeroineHands.h"

#include "game/floor/FloorLog.h"
#include "game/floor/ProductCode.h"

namespace {

// The combination may be made: it is wanted, or the pass is lenient.
bool Joinable(const std::string& hand, const std::string& product, bool lenient)
{
    return CanCombineProducts(hand, product) && (lenient || IsKnownProduct(CombineProducts(hand, product)));
}

bool TakePass(std::string& hand1, std::string& hand2, const std::string& product, bool lenient, bool joinLog)
{
    if (hand1.empty()) {
        hand1 = product;
        return true;
    }
    if (Joinable(hand1, product, lenient)) {
        if (joinLog)
            FloorLog("\nPRIMARY HAND Joining parts:'%s', '%s'", hand1.c_str(), product.c_str());
        hand1 = CombineProducts(hand1, product);
        if (joinLog)
            FloorLog("PRIMARY HAND Result:'%s'\n", hand1.c_str());
        return true;
    }
    if (!lenient && hand2.empty()) {
        hand2 = product;
        return true;
    }
    if (!hand2.empty() && Joinable(hand2, product, lenient)) {
        if (joinLog)
            FloorLog("\nSECONDARY HAND Joining parts:'%s', '%s'", hand2.c_str(), product.c_str());
        hand2 = CombineProducts(hand2, product);
        if (joinLog)
            FloorLog("SECONDARY HAND Result:'%s'\n", hand2.c_str());
        return true;
    }
    return false;
}

} // namespace

bool TakeProductIntoHands(std::string& hand1, std::string& hand2, const std::string& product, bool joinLog)
{
    return TakePass(hand1, hand2, product, false, joinLog) || TakePass(hand1, hand2, product, true, joinLog);
}
