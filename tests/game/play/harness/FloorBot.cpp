/*
 * Drives the heroine by item clicks and steps the harness until the floor shows the result. Cook
 * is two Visits around a wait for the worker, while PlayFor repeats ServeWaiting, where
 * FloorPolicy chooses the click. Without a heroine there is no policy: Visit fails and
 * ServeWaiting merely steps.
 */
#include "tests/game/play/harness/FloorBot.h"

#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtWorker.h"
#include "tests/game/play/harness/PlayHarness.h"

namespace PlayTest {

FloorBot::FloorBot(PlayHarness& play) : mPlay(play), mBoss(dynamic_cast<KtBoss*>(GetHeroine()))
{
    if (mBoss)
        mPolicy = std::make_unique<FloorPolicy>(*mBoss);
}

FloorBot::~FloorBot() = default;

bool FloorBot::Idle() const
{
    return mBoss && mBoss->GetQueue().empty() && !mBoss->IsBusy();
}

bool FloorBot::Visit(const std::string& item)
{
    // She still counts as idle until the click reaches her queue, so waiting for Idle straight
    // away could end before she has moved.
    if (!mBoss || !mPlay.ClickItem(item) || !mPlay.StepUntil([&] { return !mBoss->GetQueue().empty(); }, 5))
        return false;
    return mPlay.StepUntil([&] { return Idle(); }, 2000);
}

bool FloorBot::WaitState(KtClient* client, int state, int limit)
{
    return client && mPlay.StepUntil([&] { return client->GetState() == state; }, limit);
}

bool FloorBot::WaitWorker(const std::string& name, int state, int limit)
{
    KtWorker* worker = FindWorker(name);
    return worker && mPlay.StepUntil([&] { return worker->GetState() == state; }, limit);
}

bool FloorBot::Cook(const std::string& table, const std::string& worker)
{
    return Visit(table) && WaitWorker(worker, KtWorker::kReady) && Visit(table);
}

bool FloorBot::ServeWaiting()
{
    KtBoard_Game3* board = mPlay.Board();
    if (mPolicy) {
        // Tick has already counted the click it proposes, so a refused one is reported back to
        // undo the count and the pending state.
        if (KtItem* target = mPolicy->Tick(board && board->CanPlay());
            target && !mPlay.ClickItem(target->GetName()))
            mPolicy->ClickFailed();
    }
    return mPlay.Step();
}

bool FloorBot::PlayFor(int updates)
{
    for (int update = 0; update < updates; ++update) {
        KtBoard_Game3* board = mPlay.Board();
        // A missing board or one that has stopped playing ends the run as a success; false means a
        // step failed.
        if (!board || !board->IsPlaying())
            return true;
        if (!ServeWaiting())
            return false;
    }
    return true;
}

int FloorBot::Served() const
{
    return mPolicy ? mPolicy->Served() : 0;
}

int FloorBot::Clicks() const
{
    return mPolicy ? mPolicy->Clicks() : 0;
}

} // namespace PlayTest
