#pragma once

// The heroine's two hands, shared by her and the floor objects she visits: each holds a product
// code, the brush "wash" or nothing (the empty text). The heroine carries them; a worker, a
// customer, a trash bin or a period item finds them on the walker that visits it (a cast from
// the item) and reads them in its own test before it lets her act, and a served customer puts
// back what she holds after it took its dish.

#include <string>

class HeroineHands
{
public:
    const std::string& GetHand1() const { return mHand1; }
    const std::string& GetHand2() const { return mHand2; }
    // What she holds from now on (a served customer's leftovers; tests and tools).
    void SetHands(const std::string& hand1, const std::string& hand2);

protected:
    ~HeroineHands() = default;

    std::string mHand1;
    std::string mHand2;
};

// What the two hands do with a finished product taken from a worker's table: the take
// PlanProductTake plans (a strict pass, then a lenient one), carried out on them.
// False (hands unchanged) when neither pass finds a place. With joinLog, every combination
// writes its "Joining parts" lines to the developer log.
bool TakeProductIntoHands(std::string& hand1, std::string& hand2, const std::string& product,
                          bool joinLog = false);
