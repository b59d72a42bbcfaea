#pragma once

// What the status indicators read of the floor beyond their owner's status interface
// (KIStatSrc): the heroine's hands, a worker's work progress and tidiness levels, and whether a
// customer is a VIP. The heroine is the one the level made (GetHeroine), read through her hands
// (HeroineHands); without one her hands count as empty. Workers are read directly (KtWorker, the
// shared tidiness levels) unless a query is installed, and so are the customers for the VIP
// question. The freeze bonus is read from the level's rules (LevelRules::IsFreezeRunning).

#include <functional>
#include <string>

class KIStatSrc;
class KtItem;

// A worker's tidiness colour levels: green above green, yellow above yellow, else red; the
// meter blinks at or below red.
struct TidinessLevels
{
    float green = 0.0f;
    float yellow = 0.0f;
    float red = 0.0f;
};

struct StatusQueries
{
    // A worker's work progress: 1 when the work starts, 0 when it ends, -1 while none runs.
    std::function<float(const KtItem& worker)> workProgress;
    std::function<TidinessLevels(const KtItem& worker)> tidinessLevels;
    // The customer is a VIP (its meter's face shows the "vip_" clips).
    std::function<bool(const KtItem& customer)> isVip;
};

// Replaces the queries; returns the previous ones.
StatusQueries SetStatusQueries(StatusQueries queries);
const StatusQueries& GetStatusQueries();

// What the heroine holds in her first and second hand ("" for an empty hand, and both empty when
// the level has no heroine).
void CarriedProducts(std::string& first, std::string& second);
// The owner is a VIP customer (the installed query, else the customer's own flag).
bool IsVipOwner(const KtItem& owner);
// A worker's work progress (-1 for an owner that is not a worker) and its tidiness levels.
float WorkProgressOf(const KtItem& worker);
TidinessLevels TidinessLevelsOf(const KtItem& worker);

// The owner of an indicator: the item of that name when it has a status interface; null (and no
// status) otherwise.
KtItem* FindStatusOwner(const std::string& name, KIStatSrc*& status);
// The rest of an indicator's name after the prefix ("05" of "status_hp_client05"); false when
// the name does not start with it.
bool IndicatorSuffix(const std::string& name, const std::string& prefix, std::string& suffix);
