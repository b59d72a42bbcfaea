/*
 * Tries the hands under a strict rule, then under a looser one, and returns at the first that
 * fits.
 */
#include "game/floor/ProductTake.h"

#include "game/floor/ProductCode.h"

namespace {

bool CanJoin(const std::string& hand, const std::string& product, bool lenient)
{
    return CanCombineProducts(hand, product) && (lenient || IsKnownProduct(CombineProducts(hand, product)));
}

} // namespace

ProductTake PlanProductTake(const std::string& hand1, const std::string& hand2, const std::string& product)
{
    // With "0500" in hand 1, hand 2 empty and "1200" offered, an unwanted "1205" is not made: hand
    // 2 takes the product. The lenient pass is thus reached only with both hands full.
    for (const bool lenient : {false, true}) {
        if (hand1.empty())
            return {1, product, false};
        if (CanJoin(hand1, product, lenient))
            return {1, CombineProducts(hand1, product), true};
        if (!lenient && hand2.empty())
            return {2, product, false};
        if (!hand2.empty() && CanJoin(hand2, product, lenient))
            return {2, CombineProducts(hand2, product), true};
    }
    return {};
}
