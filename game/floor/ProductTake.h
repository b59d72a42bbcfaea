#pragma once

// Taking a finished product from a worker's table into two hands: a strict pass, then, only when
// it took nothing, a lenient one. Pure: it says which hand takes the product and what that hand
// then holds, so the heroine can act on it and the worker can ask the same question without
// changing anything.
//
// In each pass, with P the product:
// 1. Hand 1 takes P when it is empty, or when it combines with P (CanCombineProducts) and the
//    combination is a product some waiting customer wants (IsKnownProduct) or the pass is lenient.
// 2. Strict pass only: an empty hand 2 takes P.
// 3. Hand 2 takes P when it holds something that combines with P and the combination is known,
//    or the pass is lenient.

#include <string>

struct ProductTake
{
    // 0: neither hand takes it; 1 or 2: that hand.
    int hand = 0;
    // What that hand holds afterwards.
    std::string code;
    // The hand held a product that P joined (as opposed to an empty hand taking P).
    bool combined = false;
};

ProductTake PlanProductTake(const std::string& hand1, const std::string& hand2, const std::string& product);
