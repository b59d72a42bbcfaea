// Bar guests who order two dishes, as the person-paced player (PersonPlayer.h) serves them over
// many seeds: a joined dish (two dishes served as one code, "0704") or two orders in a row. A
// watcher reads the day's trace and the guests after every update and tells of each time the
// heroine reaches such a guest while holding what the guest asks for and the guest does not take
// it; such a visit does not happen: every visit with the dish in hand ends in a service. It also
// tells of clicks on a bar place that reach another object or nothing, and counts the guests who
// walk out while the heroine, clicked to them with the dish in hand, is still on her way. Visits
// with the two halves of a joined order in two hands are counted apart: the guest takes only the
// joined dish (JoinedOrderTest.cpp).
//
// The seeded check plays one seed of day 4 (joined orders at the bar) and of day 6 (bar guests
// with two orders in a row). A wider search takes ZAVETTE_TWO_DISH_DAYS (levels, "4,19,39"),
// ZAVETTE_TWO_DISH_SEEDS (seeds a day) and ZAVETTE_TWO_DISH_FIRST (the first seed), and prints
// what it saw.
#include "game/floor/ClientEvent.h"
#include "game/floor/HeroineHands.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtClient.h"
#include "tests/game/play/harness/PersonPlayer.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

// Two dishes served as one code: both halves name a product.
bool IsJoined(const std::string& code)
{
    return code.size() == 4 && code.compare(2, 2, "00") != 0;
}

// The two single dishes a joined code is made of.
std::pair<std::string, std::string> Halves(const std::string& code)
{
    return {code.substr(0, 2) + "00", code.substr(2, 2) + "00"};
}

struct GuestSeen
{
    int state = KtClient::kAbsent;
    std::string wanted;
    bool twoDishes = false;
    // The update her current order came up, and the last click on her place while the heroine
    // held that order.
    int orderSince = -1;
    int clickedWithDishAt = -1;
};

struct TwoDishCounts
{
    int days = 0;
    int guests = 0;         // two-dish guests who came, order by order
    int visits = 0;         // the heroine reached a two-dish guest waiting with an order
    int visitsWithDish = 0; // ... holding the dish she asked for
    int served = 0;         // two-dish orders served
    int splitVisits = 0;    // reached holding both halves of a joined order in two hands
    int walkouts = 0;       // two-dish guests who walked out
    int walkoutsAwaited = 0; // ... while the heroine, clicked to them with the dish, was on her way
    int misdirected = 0;    // clicks on a bar place that reached another object
    int dropped = 0;        // clicks on a bar place that reached nothing
    std::vector<std::string> findings;

    void Add(const TwoDishCounts& other)
    {
        days += other.days;
        guests += other.guests;
        visits += other.visits;
        visitsWithDish += other.visitsWithDish;
        served += other.served;
        splitVisits += other.splitVisits;
        walkouts += other.walkouts;
        walkoutsAwaited += other.walkoutsAwaited;
        misdirected += other.misdirected;
        dropped += other.dropped;
        findings.insert(findings.end(), other.findings.begin(), other.findings.end());
    }
};

// Reads the trace lines of each update in order; the guests' orders come from the guests.
class TwoDishWatcher
{
public:
    TwoDishWatcher(PlayHarness& play, std::string day) : mPlay(play), mDay(std::move(day)) {}

    void Check()
    {
        for (const std::string& line : mPlay.Trace().LinesFrom(mRead)) {
            ++mRead;
            Read(line);
        }
        // A served guest takes the dish from her hands without a line of the heroine's own: the
        // hands are read from her after every update.
        if (const auto* hands = dynamic_cast<const HeroineHands*>(GetHeroine())) {
            mHand1 = hands->GetHand1();
            mHand2 = hands->GetHand2();
        }
        for (const auto& [name, client] : GetClientMap()) {
            if (name.rfind("client_sit", 0) == 0 || name.rfind("client", 0) != 0)
                continue;
            GuestSeen& seen = mGuests[name];
            const int state = client->GetState();
            const std::string wanted = state == KtClient::kWaiting ? client->GetProductCode() : std::string();
            if (state == KtClient::kWaiting && !wanted.empty() && (seen.state != state || seen.wanted != wanted)) {
                const ClientEvent* event = client->GetEvent();
                seen.twoDishes = IsJoined(wanted) || (event && event->orders.size() > 1);
                seen.orderSince = mPlay.Trace().GetUpdate();
                if (seen.twoDishes)
                    ++counts.guests;
            }
            seen.state = state;
            seen.wanted = wanted;
        }
    }

    TwoDishCounts counts;

private:
    static std::string Guest(const std::string& place) { return "client" + place.substr(12); }
    static bool IsBarPlace(const std::string& name) { return name.rfind("client_place", 0) == 0; }

    bool Holds(const std::string& code) const { return !code.empty() && (mHand1 == code || mHand2 == code); }

    bool HoldsHalves(const std::string& code) const
    {
        if (!IsJoined(code))
            return false;
        const auto [a, b] = Halves(code);
        return (mHand1 == a && mHand2 == b) || (mHand1 == b && mHand2 == a);
    }

    void Finding(const std::string& update, const std::string& what)
    {
        counts.findings.push_back(mDay + " update " + update + ": " + what + " (hands " + mHand1 + " " + mHand2 + ")");
    }

    void Read(const std::string& line)
    {
        std::istringstream words(line);
        std::string update;
        std::string subject;
        std::string verb;
        words >> update >> subject >> verb;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
        if (subject == "boss" && verb == "hands") {
            std::istringstream hands(rest);
            hands >> mHand1 >> mHand2;
            if (mHand1 == "-")
                mHand1.clear();
            if (mHand2 == "-")
                mHand2.clear();
        } else if (subject == "input" && verb == "click") {
            if (IsBarPlace(mClicked)) {
                ++counts.dropped;
                Finding(update, "a click on " + mClicked + " reached nothing");
            }
            if (IsBarPlace(rest) && Holds(mGuests[Guest(rest)].wanted))
                mGuests[Guest(rest)].clickedWithDishAt = std::stoi(update);
            mClicked = rest;
        } else if (subject == "board" && verb == "click" && rest.rfind("queued ", 0) == 0) {
            // The mouse press reached the object under the pointer.
            const std::string reached = rest.substr(7);
            if (IsBarPlace(mClicked) && reached != mClicked) {
                ++counts.misdirected;
                Finding(update, "a click on " + mClicked + " reached " + reached);
            }
            mClicked.clear();
        } else if (subject == "boss" && verb == "arrived" && rest.rfind("client_place", 0) == 0) {
            const GuestSeen& guest = mGuests[Guest(rest)];
            mArrival = {};
            if (guest.state != KtClient::kWaiting || guest.wanted.empty() || !guest.twoDishes)
                return;
            ++counts.visits;
            mArrival = rest;
            mArrivalWanted = guest.wanted;
            if (Holds(guest.wanted))
                ++counts.visitsWithDish;
            if (HoldsHalves(guest.wanted))
                ++counts.splitVisits;
        } else if (subject == "boss" && verb == "refused" && rest == mArrival) {
            if (Holds(mArrivalWanted))
                Finding(update, Guest(rest) + " refused " + mArrivalWanted + " from the heroine's hands");
            mArrival.clear();
        } else if (subject.rfind("client", 0) == 0 && subject.rfind("client_sit", 0) != 0) {
            GuestSeen& guest = mGuests[subject];
            if (verb == "served" && guest.twoDishes)
                ++counts.served;
            if (verb == "penalty" && guest.twoDishes) {
                ++counts.walkouts;
                // Clicked with the dish in hand, she was still on her way.
                if (Holds(guest.wanted) && guest.clickedWithDishAt >= guest.orderSince)
                    ++counts.walkoutsAwaited;
            }
        }
    }

    PlayHarness& mPlay;
    std::string mDay;
    size_t mRead = 0;
    std::string mHand1;
    std::string mHand2;
    std::map<std::string, GuestSeen> mGuests;
    std::string mClicked;
    std::string mArrival;
    std::string mArrivalWanted;
};

// One day played by the person (as PlayPersonDay does), watched.
TwoDishCounts WatchDay(int level, uint32_t seed)
{
    PlayOptions options;
    options.seed = seed;
    options.tutorial = true;
    options.traceScreens = false;
    options.shareDecodedImages = true;
    PlayHarness play(options);
    play.Start();
    TwoDishWatcher watcher(play, "day " + std::to_string(level) + " seed " + std::to_string(seed));
    if (!play.SkipSplash() || !play.StartLevel(level)) {
        watcher.counts.findings.push_back("day " + std::to_string(level) + " did not start");
        return watcher.counts;
    }
    PersonPlayer person(play, seed);
    play.AnswerBoxes({1});
    play.AddUpdateHook([&watcher] { watcher.Check(); });
    const LevelOutcome outcome = person.Play(PersonDay().maxUpdates);
    watcher.Check();
    // ZAVETTE_PERSON_TRACE=PREFIX writes the day's trace to PREFIX-LEVEL-SEED.txt, as the person's
    // days do.
    if (const char* dump = std::getenv("ZAVETTE_PERSON_TRACE")) {
        std::ofstream out(std::string(dump) + "-" + std::to_string(level) + "-" + std::to_string(seed) + ".txt");
        for (const std::string& line : play.Trace().Lines())
            out << line << "\n";
    }
    if (!outcome.finished)
        watcher.counts.findings.push_back("day " + std::to_string(level) + " seed " + std::to_string(seed) +
                                          " did not end");
    watcher.counts.days = 1;
    return watcher.counts;
}

std::vector<int> DaysToSearch()
{
    std::vector<int> days;
    if (const char* list = std::getenv("ZAVETTE_TWO_DISH_DAYS")) {
        std::istringstream in(list);
        std::string day;
        while (std::getline(in, day, ','))
            if (!day.empty())
                days.push_back(std::stoi(day));
    }
    if (days.empty())
        days = {4, 6};
    return days;
}

TEST(TwoDishGuests, EveryVisitWithTheDishInHandIsServed)
{
    const char* seedsText = std::getenv("ZAVETTE_TWO_DISH_SEEDS");
    const uint32_t seeds = seedsText ? uint32_t(std::strtoul(seedsText, nullptr, 10)) : 1u;
    const char* firstText = std::getenv("ZAVETTE_TWO_DISH_FIRST");
    const uint32_t firstSeed = firstText ? uint32_t(std::strtoul(firstText, nullptr, 10)) : 1u;
    TwoDishCounts total;
    for (const int day : DaysToSearch()) {
        TwoDishCounts counts;
        for (uint32_t seed = firstSeed; seed < firstSeed + seeds; ++seed)
            counts.Add(WatchDay(day, seed));
        std::cout << "day " << day << ", " << counts.days << " seeds: " << counts.guests << " two-dish orders, "
                  << counts.visits << " visits, " << counts.visitsWithDish << " with the dish, " << counts.served
                  << " served, " << counts.splitVisits << " with its halves apart, " << counts.walkouts
                  << " walk-outs (" << counts.walkoutsAwaited << " while she brought the dish), " << counts.misdirected << " misdirected and " << counts.dropped << " dropped clicks\n";
        total.Add(counts);
    }
    for (const std::string& finding : total.findings)
        std::cout << finding << "\n";
    EXPECT_TRUE(total.findings.empty());
    EXPECT_GT(total.visitsWithDish, 0) << "the person never reached a two-dish guest with her dish";
    EXPECT_EQ(total.served, total.visitsWithDish);
}

} // namespace
