#pragma once

// What the heroine's two hands do with a finished product taken from a worker's table: a strict
// pass, which only makes combinations some waiting customer wants and may put the product in an
// empty second hand, then, when nothing was taken, a lenient pass, which makes any combination.
// The worker runs the same passes on copies of her hands to decide whether she may take.

#include <string>

// Takes the product into the hands; false (hands unchanged) when neither pass finds a place.
// With joinLog, every combination writes its "Joining parts" lines to the developer log.
bool TakeProductIntoHands(std::string& hand1, std::string& hand2, const std::string& product,
                          bool joinLog = false);
