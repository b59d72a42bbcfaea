// The heroine's queue of clicks as a new player meets it on the fourth and fifth days: four
// quick runs of clicks, 0.4 s apart, on what the floor shows. Each click is either carried out
// in the order it was made, or turned away at its target; a turned-away click drops every click
// queued behind it, and the clicks made after that are carried out again. What turns a click
// away is the target's state when she gets there: a bar place with nobody at it (the guest not
// come yet, or gone), a cook still cooking, a guest who wants a dish she does not carry. A guest
// who has not ordered yet gives her the order even when she carries the dish; and a cook's dish
// joins what she holds when a waiting guest ordered the two together.
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtWorker.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

// A person's quick clicks: 0.4 s apart.
constexpr int kClickGap = 40;
// A person's reaction to what comes up on the floor.
constexpr int kReaction = 100;

// What became of one click in her queue.
constexpr const char* kDone = "done";
constexpr const char* kTurnedAway = "turned away";
constexpr const char* kDropped = "dropped";

struct Click
{
    std::string item;
    std::string outcome;
    // What her first hand holds once she has come to it (null: not looked at).
    const char* hand = nullptr;
};

class QueueDay
{
public:
    explicit QueueDay(int day)
    {
        play.Start();
        started = play.SkipSplash() && play.StartLevel(day);
        if (started)
            floor = std::make_unique<FloorBot>(play);
        started = started && floor->Boss() != nullptr;
    }

    KtBoss& Boss() const { return *floor->Boss(); }

    // Until the guest shows at its place, and a person's reaction on.
    bool SeeArrive(const char* name)
    {
        KtClient* guest = FindClientByName(name);
        return floor->WaitState(guest, KtClient::kWaiting, 15000) && play.Steps(kReaction);
    }

    // Clicks the items 0.4 s apart and follows her until she stands with nothing queued; then
    // tells for each click whether she used its target, was turned away there, or dropped it
    // because a click before it was turned away.
    std::vector<std::string> ClickAndFollow(const std::vector<Click>& clicks, std::string& log)
    {
        const size_t from = play.Trace().Lines().size();
        for (const Click& click : clicks) {
            EXPECT_TRUE(play.ClickItem(click.item)) << click.item;
            play.Steps(kClickGap);
        }
        EXPECT_TRUE(play.StepUntil([&] { return floor->Idle(); }, 3000));
        std::vector<std::string> outcomes;
        size_t head = 0;
        for (const std::string& line : play.Trace().LinesFrom(from)) {
            const size_t at = line.find(" boss ");
            if (at == std::string::npos)
                continue;
            const std::string what = line.substr(at + 6);
            if (what.starts_with("queued ") || what.starts_with("interacts ") || what.starts_with("refused ") ||
                what.starts_with("hands "))
                log += what + "; ";
            if (what.starts_with("queued ")) {
                outcomes.emplace_back();
            } else if (what.starts_with("interacts ") && head < outcomes.size()) {
                outcomes[head++] = kDone;
            } else if (what.starts_with("refused ") && head < outcomes.size()) {
                outcomes[head++] = kTurnedAway;
                while (head < outcomes.size())
                    outcomes[head++] = kDropped;
            }
        }
        return outcomes;
    }

    PlayHarness play;
    std::unique_ptr<FloorBot> floor;
    bool started = false;
};

struct QueueCase
{
    const char* id;
    const char* name;
    int day;
    // Brings the day to the moment of the quick clicks, as a player does.
    std::function<bool(QueueDay&)> reach;
    std::vector<Click> clicks;
    // What the floor shows once she stands still.
    std::function<void(QueueDay&)> after;
    // The clicks made next, each waited for, and what becomes of them.
    std::vector<Click> next;
};

std::vector<std::string> Expected(const std::vector<Click>& clicks)
{
    std::vector<std::string> outcomes;
    for (const Click& click : clicks)
        outcomes.push_back(click.outcome);
    return outcomes;
}

const std::vector<QueueCase>& Cases()
{
    static const std::vector<QueueCase> cases = {
        // (a) Day 4: the first bar guest has come; the second place is still empty. Nobody
        // stands there when she arrives, so she is turned away and the cook, the guest and the
        // cook again are dropped with it.
        {"EmptyBarPlace", "an empty bar place turns her away and drops the rest", 4,
         [](QueueDay& d) { return d.SeeArrive("client01"); },
         {{"client_place02", kTurnedAway},
          {"table01", kDropped},
          {"client_place01", kDropped},
          {"table01", kDropped}},
         [](QueueDay& d) {
             EXPECT_EQ(d.Boss().GetCurrentPoint(), "client_place02");
             EXPECT_EQ(FindWorker("worker01")->GetState(), KtWorker::kIdle);
             EXPECT_EQ(FindClientByName("client01")->GetProductCode(), "");
         },
         {{"client_place01", kDone}, {"table01", kDone}}},

        // (b) Day 4: she carries the sandwich of the guest at the third place when the first
        // bar guest, red and scandalising, is about to walk out. She is sent there, then to the
        // other two bar guests and the table: the guest walks out while she walks, nobody is
        // at the place when she comes, and every click behind it is dropped; she stands there
        // with the sandwich.
        {"GuestWalksOut", "a guest who walks out as she comes turns her away and drops the rest", 4,
         [](QueueDay& d) {
             if (!d.SeeArrive("client03") || !d.floor->Visit("client_place03"))
                 return false;
             KtClient* third = FindClientByName("client03");
             if (!d.floor->WaitState(third, KtClient::kWaiting) || !d.floor->Cook("table01", "worker01"))
                 return false;
             // The second guest's meter runs down; she is sent when it is all but empty.
             KtClient* first = FindClientByName("client02");
             // Its steady fall per second (a scandal of another guest takes more at once).
             float perSecond = 0.0f;
             for (int step = 0; step < 20; ++step) {
                 const float before = first->GetPatience();
                 d.play.Step();
                 const float fall = (before - first->GetPatience()) * 100.0f;
                 if (fall > 0.0f && (perSecond == 0.0f || fall < perSecond))
                     perSecond = fall;
             }
             const bool ok = perSecond > 0.0f &&
                    d.play.StepUntil([&] { return first->GetPatience() <= perSecond * 1.5f; }, 3000);
             return ok;
         },
         {{"client_place02", kTurnedAway},
          {"client_place03", kDropped},
          {"client_place01", kDropped},
          {"client_sit_place01", kDropped}},
         [](QueueDay& d) {
             EXPECT_EQ(d.Boss().GetCurrentPoint(), "client_place02");
             EXPECT_EQ(d.Boss().GetHand1(), "0600");
             EXPECT_EQ(FindClientByName("client02")->GetState(), KtClient::kAbsent);
         },
         {{"client_place03", kDone, ""}}},

        // (c) Day 5: she has the sandwich when a new guest comes to the bar; the table's group,
        // come before, has not ordered either. Both guests only give her their orders (each
        // wants a sandwich) and the cook is started: she stands at the cook holding the sandwich
        // while both wait for one. The guest takes it at her next visit.
        {"GuestNotOrderedYet", "a guest who has not ordered gives the order though she carries the dish", 5,
         [](QueueDay& d) {
             return d.SeeArrive("client_sit01") && d.floor->Cook("table01", "worker01") &&
                    d.SeeArrive("client02");
         },
         {{"client_place02", kDone}, {"client_sit_place01", kDone}, {"table01", kDone}},
         [](QueueDay& d) {
             EXPECT_EQ(d.Boss().GetCurrentPoint(), "table01");
             EXPECT_EQ(d.Boss().GetHand1(), "0600");
             EXPECT_EQ(FindWorker("worker01")->GetState(), KtWorker::kWorking);
             KtClient* guest = FindClientByName("client02");
             EXPECT_TRUE(d.floor->WaitState(guest, KtClient::kWaiting));
             EXPECT_EQ(guest->GetProductCode(), "0600");
         },
         {{"client_place02", kDone, ""}}},

        // (d) Day 5: a group sits at the middle table; a bar guest came just before. The
        // croissant, the cook started, the group's order, the cook again and the bar guest:
        // the cook is still cooking when she comes back, so she is turned away there and the bar
        // guest is dropped. Sent to the cook once its dish is ready, she takes the sandwich,
        // which joins the croissant because the group waits for the two together; sent on to
        // the bar guest, she brings the group's dish and is turned away; the group takes it.
        {"CookStillCooking", "a cook still cooking turns her away; the dish joins what a waiting guest ordered", 5,
         [](QueueDay& d) {
             if (!d.SeeArrive("client_sit02") || !d.floor->Visit("client_place01"))
                 return false;
             KtClient* guest = FindClientByName("client01");
             return d.floor->WaitState(guest, KtClient::kWaiting) && d.play.Steps(kReaction);
         },
         {{"material01", kDone},
          {"table01", kDone},
          {"client_sit_place02", kDone},
          {"table01", kTurnedAway},
          {"client_place01", kDropped}},
         [](QueueDay& d) {
             EXPECT_EQ(d.Boss().GetCurrentPoint(), "table01");
             EXPECT_EQ(d.Boss().GetHand1(), "0400");
             EXPECT_TRUE(d.floor->WaitWorker("worker01", KtWorker::kReady));
             EXPECT_EQ(FindClientByName("client_sit02")->GetProductCode(), "0604");
             EXPECT_EQ(FindClientByName("client01")->GetProductCode(), "0706");
         },
         {{"table01", kDone, "0604"}, {"client_place01", kTurnedAway, "0604"}, {"client_sit_place02", kDone, ""}}},
    };
    return cases;
}

class HeroineQueue : public testing::TestWithParam<size_t>
{};

TEST_P(HeroineQueue, EveryClickIsDoneInTurnOrDroppedBehindARefusal)
{
    const QueueCase& row = Cases()[GetParam()];
    SCOPED_TRACE(row.name);
    QueueDay day(row.day);
    ASSERT_TRUE(day.started);
    ASSERT_TRUE(row.reach(day));

    std::string log;
    EXPECT_EQ(day.ClickAndFollow(row.clicks, log), Expected(row.clicks)) << log;
    row.after(day);

    // The clicks made next, one at a time, at a person's pace.
    for (const Click& click : row.next) {
        std::string nextLog;
        EXPECT_EQ(day.ClickAndFollow({click}, nextLog), std::vector<std::string>{click.outcome})
            << click.item << ": " << nextLog;
        if (click.hand) {
            EXPECT_EQ(day.Boss().GetHand1(), click.hand) << click.item;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Queues, HeroineQueue, testing::Range<size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return Cases()[info.param].id; });

} // namespace
