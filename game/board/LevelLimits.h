#pragma once
// The ranges a level's sums of money may take (a goal, a price, a loss): far beyond what a day
// earns (a few hundred dollars), yet so far inside 32 bits that no sum of a day can overflow.
constexpr int kMaxLevelMoney = 9999999;
