#pragma once
// The game sessions kept as recorded input: each one plays from the very start (the splash, the
// first player's name, the menus) by input alone, with the harness's players deciding from the
// game's state what to click. A session marks the moments worth checking, and sums up where it
// ended in one line, so a replay of its input can be held against the run that made it.

#include "tests/game/play/harness/PlayHarness.h"

#include <functional>
#include <string>
#include <vector>

namespace PlayTest {

class Player;

struct GameSession
{
    // The session's file name ("walkout").
    std::string name;
    // The seed and the tutorial switch the session starts with.
    PlayOptions options;
    // Plays the session; `mark` is called at each moment worth checking, with its name. Checks
    // along the way with gtest assertions (call inside ASSERT_NO_FATAL_FAILURE).
    std::function<void(Player& player, const std::function<void(const std::string&)>& mark)> play;
    // Where the session ended, read from the game's state and trace.
    std::function<std::string(Player& player)> outcome;
};

// Day 1 with its tutorial to its end, won, the shop closed with its first offer, the debriefing;
// a customer who walks out unserved after one was paid; the mini-game's chains made by clicking
// tokens away; a survival run lost to its end splash and the hi-scores; an upgrade other than the
// first chosen in the shop after a won day and kept in pref.dat.
const std::vector<GameSession>& GameSessions();

} // namespace PlayTest
