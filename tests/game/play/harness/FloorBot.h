#pragma once
// A player for whole levels in the play harness: it steers the heroine by clicks through the
// window procedure, as a person would, and waits for what the customers and cooks do. Two ways
// to use it:
//  - step by step, for traces of a scene: Visit an item, Cook at a table, WaitState of a
//    customer, WaitWorker;
//  - as a policy, for levels played to their end: PlayFor(updates) runs ServeWaiting on every
//    update, which takes the orders of waiting customers, has the right cooks make them (a
//    store's material first when an order joins one with a cook's product), carries the dishes
//    and serves them, fetches the brush for a broken cook and empties hands nobody waits for.
//    Orders are taken before dishes are fetched, and a cook she stands at starts again at once
//    when more orders need its product than she holds and the cooks are making.
// Everything is decided from the floor's state after each 10 ms step; no wall clock, no random
// choice, so a session with the same seed plays the same way every time.

#include <string>

class KtBoss;
class KtClient;
class KtItem;
class KtWorker;

namespace PlayTest {

class PlayHarness;

class FloorBot
{
public:
    explicit FloorBot(PlayHarness& play);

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
    int Served() const { return mServed; }
    int Clicks() const { return mClicks; }

private:
    // The item the policy would click now, or null to wait.
    KtItem* NextTarget();
    KtItem* RestartHereTarget() const;
    KtItem* ServeTarget() const;
    KtItem* BrushTarget() const;
    KtItem* ReadyProductTarget() const;
    KtItem* OrderTarget() const;
    KtItem* MaterialTarget() const;
    KtItem* StartWorkerTarget() const;
    KtItem* WashStandTarget() const;
    KtItem* TrashTarget();
    bool Click(KtItem* item);

    PlayHarness& mPlay;
    KtBoss* mBoss = nullptr;
    // The last click: updates since it was made, and whether her queue has taken it.
    bool mClickPending = false;
    bool mClickSeen = false;
    int mClickAge = 0;
    // Updates she has stood idle with both hands full and nothing to do with them.
    int mStuck = 0;
    // The target chosen last is a customer to serve.
    bool mServing = false;
    int mServed = 0;
    int mClicks = 0;
};

} // namespace PlayTest
