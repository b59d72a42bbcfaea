#pragma once
// A player for whole levels in the play harness: it steers the heroine by clicks through the
// window procedure, as a person would, and waits for what the customers and cooks do. Two ways
// to use it:
//  - step by step, for traces of a scene: Visit an item, Cook at a table, WaitState of a
//    customer, WaitWorker;
//  - as a policy, for levels played to their end: PlayFor(updates) runs ServeWaiting on every
//    update, which takes the orders of waiting customers, has the right cooks make them (a
//    store's material first when an order joins one with a cook's product), carries the dishes
//    and serves them, fetches the brush for a broken cook and empties hands nobody waits for
//    (the rules are FloorPolicy's, FloorPolicy.h).
// Everything is decided from the floor's state after each 10 ms step; no wall clock, no random
// choice, so a session with the same seed plays the same way every time.

#include "tests/game/play/harness/FloorPolicy.h"

#include <memory>
#include <string>

class KtBoss;
class KtClient;

namespace PlayTest {

class PlayHarness;

class FloorBot
{
public:
    // The level must be loaded: the bot binds the heroine it finds now.
    explicit FloorBot(PlayHarness& play);
    ~FloorBot();

    // The heroine (null when the level has none).
    KtBoss* Boss() const { return mBoss; }
    // Her click queue is empty and she does nothing.
    bool Idle() const;

    // ---- Step by step -----------------------------------------------------------------------
    // Clicks the item and waits until she has done what she went there for.
    bool Visit(const std::string& item);
    bool WaitState(KtClient* client, int state, int limit = 3000);
    bool WaitWorker(const std::string& name, int state, int limit = 2000);
    // Starts the cook at the table, waits for its product and takes it.
    bool Cook(const std::string& table, const std::string& worker);

    // ---- Policy -----------------------------------------------------------------------------
    // One update of the policy: when she is idle (and her last click was taken), clicks the next
    // item worth visiting; then steps once. False when the step failed.
    bool ServeWaiting();
    // `updates` updates of ServeWaiting; stops early (true) when the level stops playing.
    bool PlayFor(int updates);
    // Dishes served by the policy so far, and clicks it made.
    int Served() const;
    int Clicks() const;

private:
    PlayHarness& mPlay;
    KtBoss* mBoss = nullptr;
    std::unique_ptr<FloorPolicy> mPolicy;
};

} // namespace PlayTest
