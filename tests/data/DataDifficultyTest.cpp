// How forgiving each career day is, from the generated data as the game reads it: the customer
// records of cfg.xml and each level's overrides of them are loaded by the game's own code, and
// the figures follow from what a customer does with them. An untended customer loses patience at
// its record's speed from its start patience; its meter turns yellow below the green level and
// red below the yellow level. A seated group runs on its first person's record, pays per order
// the best price of its persons and costs, walking out, the largest loss of its persons.
//
// The first five days are a newcomer's: nobody turns yellow within 20 s or red within 40 s, and a
// walk-out costs at most a quarter of what an average customer pays when served. From there the
// days tighten, a little at a time: within a cafe patience never lasts noticeably longer than the
// day before nor falls by a tenth or more in a day, and a walk-out's share of a customer's pay
// never drops noticeably nor jumps; a new cafe may ease the pace again, but not back beyond where
// the cafe before it began, and each cafe ends tighter than it began.
#include "tests/data/DataLevels.h"

#include "game/board/BonusTargets.h"
#include "game/board/LevelOverrides.h"
#include "game/floor/ClientParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>
#include <utility>

namespace DataTest {
namespace {

constexpr int kNewcomerDays = 5;
constexpr double kNewcomerYellowSeconds = 20.0;
constexpr double kNewcomerRedSeconds = 40.0;
constexpr double kNewcomerWalkOutShare = 0.25;
// Day to day within a cafe: patience may last up to 3 % longer (no more), and at least 90 % as
// long; a walk-out's share of the pay may fall by a tenth of itself (the schedules' draws move
// the average pay by a few percent) and rise by 0.07 at most (a dollar more on the first days'
// small losses). A new cafe's first day is held against the first day of the cafe before.
constexpr double kLongerAtMost = 1.03;
constexpr double kShorterAtLeast = 0.9;
constexpr double kShareFallsAtMost = 0.9;
constexpr double kShareRisesAtMost = 0.07;
// Each cafe's last day against its first.
constexpr double kCafeEndsTighter = 0.95;

// Worker overrides find their records; the level's other overrides are the customers'.
class AcceptingTargets : public BonusTargets
{
public:
    bool OverrideWorker(const std::string&, XmlNode) override { return true; }
};

struct DayFigures
{
    int level = 0;
    int cafe = 0;
    // The soonest any of the day's customers, left untended, turns yellow and red (seconds).
    double yellow = std::numeric_limits<double>::infinity();
    double red = std::numeric_limits<double>::infinity();
    // The largest walk-out penalty of the day's customers (VIPs aside: one who walks out ends the
    // day), what a customer pays on average served at once, and the one's share of the other.
    int walkOut = 0;
    double pay = 0;
    double share = 0;
};

DayFigures Figures(const LevelFile& level, const pugi::xml_node cfgRoot)
{
    LoadClientsConfig(cfgRoot);
    AcceptingTargets targets;
    LoadLevelOverrides(level.Level(), targets);
    const ClientPatienceLevels& levels = GetClientPatienceLevels();
    DayFigures day;
    day.level = level.number;
    day.cafe = level.cafe;
    int arrivals = 0;
    int income = 0;
    for (pugi::xml_node point : level.Level().child("events_queue").children("time_point")) {
        std::vector<const ClientParams*> persons;
        for (const char* key : {"person1", "person2", "person3", "person4"})
            if (const char* skin = point.attribute(key).value(); *skin)
                if (const ClientParams* params = PeekClientParams(skin))
                    persons.push_back(params);
        if (persons.empty())
            continue;
        const ClientParams& first = *persons.front();
        const double start = first.overridden ? first.startPatience : 100.0;
        if (first.patienceSpeed > 0) {
            day.yellow = std::min(day.yellow, (start - levels.green) / first.patienceSpeed);
            day.red = std::min(day.red, (start - levels.yellow) / first.patienceSpeed);
        }
        int best = 0;
        int loss = 0;
        for (const ClientParams* params : persons) {
            best = std::max(best, params->greenPrice);
            loss = std::max(loss, params->loss);
        }
        int orders = 0;
        for ([[maybe_unused]] pugi::xml_node order : point.children("param"))
            ++orders;
        income += best * orders;
        ++arrivals;
        if (!point.attribute("isVip").as_bool())
            day.walkOut = std::max(day.walkOut, loss);
    }
    RestoreLevelOverrides(targets);
    day.pay = arrivals ? double(income) / arrivals : 0.0;
    day.share = day.pay > 0 ? day.walkOut / day.pay : 0.0;
    return day;
}

const std::vector<DayFigures>& Career()
{
    static const std::vector<DayFigures> days = [] {
        const Documents docs;
        std::vector<DayFigures> made;
        for (const auto& level : AllLevels())
            if (!level->survival)
                made.push_back(Figures(*level, docs.cfg.child("root")));
        UnloadClientTable();
        return made;
    }();
    return days;
}

std::string Table()
{
    std::ostringstream out;
    out << "day cafe yellow red walk-out pay share\n";
    for (const DayFigures& day : Career()) {
        char line[128];
        std::snprintf(line, sizeof line, "%3d %d %6.1f %6.1f %3d %6.1f %5.3f\n", day.level, day.cafe, day.yellow,
                      day.red, day.walkOut, day.pay, day.share);
        out << line;
    }
    return out.str();
}

// The first day of each cafe after the first; the first cafe's tightening starts after its
// tutorial day.
bool OpensCafe(const DayFigures& day, const DayFigures& before)
{
    return day.cafe != before.cafe;
}

TEST(Difficulty, NewcomerDaysForgiveSlowService)
{
    ASSERT_GE(Career().size(), size_t(kNewcomerDays));
    for (int d = 0; d < kNewcomerDays; ++d) {
        const DayFigures& day = Career()[d];
        SCOPED_TRACE("day " + std::to_string(day.level));
        EXPECT_GE(day.yellow, kNewcomerYellowSeconds);
        EXPECT_GE(day.red, kNewcomerRedSeconds);
        EXPECT_LE(day.share, kNewcomerWalkOutShare) << "a walk-out costs $" << day.walkOut << " of $" << day.pay;
    }
    std::cout << Table();
}

constexpr std::pair<const char*, double DayFigures::*> kColours[] = {{"yellow", &DayFigures::yellow},
                                                                     {"red", &DayFigures::red}};

TEST(Difficulty, PatienceShortensGraduallyOverTheCareer)
{
    const std::vector<DayFigures>& days = Career();
    std::vector<std::string> faults;
    auto fault = [&](const DayFigures& day, const std::string& what) {
        faults.push_back("day " + std::to_string(day.level) + ": " + what);
    };
    // Day 1 is the tutorial; the tightening runs from day 2.
    size_t cafeFirst = 1;
    size_t previousCafeFirst = 1;
    for (size_t d = 2; d <= days.size(); ++d) {
        const bool end = d == days.size();
        if (end || OpensCafe(days[d], days[d - 1])) {
            // The cafe that ends at d - 1 ends tighter than it began.
            for (const auto& [colour, seconds] : kColours)
                if (days[d - 1].*seconds > days[cafeFirst].*seconds * kCafeEndsTighter)
                    fault(days[d - 1], std::string(colour) + " comes about as late as on the cafe's first day");
            if (end)
                break;
            previousCafeFirst = cafeFirst;
            cafeFirst = d;
        }
        const DayFigures& day = days[d];
        const DayFigures& before = days[d - 1];
        for (const auto& [colour, seconds] : kColours) {
            if (day.*seconds < before.*seconds * kShorterAtLeast)
                fault(day, std::string(colour) + " comes a tenth sooner or more than the day before");
            if (cafeFirst == d) {
                if (day.*seconds > days[previousCafeFirst].*seconds)
                    fault(day, std::string("a new cafe turns ") + colour + " later than the cafe before began");
            } else if (day.*seconds > before.*seconds * kLongerAtMost) {
                fault(day, std::string(colour) + " comes later than the day before");
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults) << "\n" << Table();
}

TEST(Difficulty, WalkOutsCostMoreGraduallyOverTheCareer)
{
    const std::vector<DayFigures>& days = Career();
    std::vector<std::string> faults;
    auto fault = [&](const DayFigures& day, const std::string& what) {
        faults.push_back("day " + std::to_string(day.level) + ": " + what);
    };
    size_t cafeFirst = 1;
    for (size_t d = 2; d < days.size(); ++d) {
        const DayFigures& day = days[d];
        const DayFigures& before = days[d - 1];
        if (day.share > before.share + kShareRisesAtMost)
            fault(day, "a walk-out's share of the pay jumps");
        if (OpensCafe(day, before)) {
            if (day.share < days[cafeFirst].share * kShareFallsAtMost)
                fault(day, "a walk-out costs a new cafe less than the cafe before began with");
            cafeFirst = d;
        } else if (day.share < before.share * kShareFallsAtMost) {
            fault(day, "a walk-out's share of the pay falls");
        }
    }
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults) << "\n" << Table();
}

} // namespace
} // namespace DataTest
