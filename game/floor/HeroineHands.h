#pragma once

// What the heroine's two hands do with a finished product taken from a worker's table: the take
// PlanProductTake plans (a strict pass, then a lenient one), carried out on her hands.

#include <string>

// Takes the product into the hands; false (hands unchanged) when neither pass finds a place.
// With joinLog, every combination writes its "Joining parts" lines to the developer log.
bool TakeProductIntoHands(std::string& hand1, std::string& hand2, const std::string& product,
                          bool joinLog = false);
