#pragma once

// The customer flow of a level: when customers arrive and what they order. A career level holds
// two queues of timed arrivals read from the level's "events_queue" ("client": standing
// customers, queue 0; "family": seated groups, queue 1), each served in document order. A
// survival level generates one pending arrival per queue from the templates of the current
// stage, due a random delay after the previous arrival of its queue was placed, and walks
// through the stages' money targets.
//
// The flow owns every arrival record it makes. Customers hold a record by reference from spawn
// until they leave; a record that no queue and no customer holds any more goes to the flow's
// pool, from which survival generation takes its records. Rewind and Clear never free a record
// that is still held: Clear hands such a record over to its last holder.

#include "game/floor/ClientEvent.h"
#include "game/shell/XmlHelpers.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One possible order of an order list and its weight.
struct OrderOption
{
    float weight = 0.0f;
    std::string name;
};

// Adds one order, drawn among its options by weight.
struct OrderList
{
    float weight = 0.0f;
    float optionSum = 0.0f;
    std::vector<OrderOption> options;
};

// The stand or sit part of an order template: its weight and its order lists.
struct OrderSection
{
    float weight = 0.0f;
    float listSum = 0.0f;
    std::vector<OrderList> lists;
};

// A survival order pattern ("templates/order_template").
struct OrderTemplate
{
    std::string name;
    OrderSection stand;
    bool hasSit = false;
    OrderSection sit;
};

// A survival arrival pattern ("time_point_template").
struct EventTemplate
{
    float weight = 0.0f;
    std::string type;
    std::array<std::string, 4> persons;
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    // Null when no order template has the name given: arrivals without orders.
    const OrderTemplate* orders = nullptr;
};

// A survival stage: its money target and its arrival templates per queue.
struct StageTemplate
{
    int points = 0;
    std::array<float, 2> sums{};
    float total = 0.0f;
    std::array<std::vector<EventTemplate>, 2> templates;
};

class ClientFlow final : private ClientEventOwner
{
public:
    static constexpr int kCareer = 1;
    static constexpr int kSurvival = 2;

    // Answers whether a customer skin has its parameter record (the check logs the error line
    // itself). Arrivals and templates naming a skin it rejects are left out when a level loads;
    // without a check every skin is taken.
    using SkinCheck = std::function<bool(const std::string& skin)>;

    ClientFlow() = default;
    ~ClientFlow();
    ClientFlow(const ClientFlow&) = delete;
    ClientFlow& operator=(const ClientFlow&) = delete;

    void SetSkinCheck(SkinCheck check) { mSkinCheck = std::move(check); }

    // 1 career, 2 survival; set before Load.
    void SetMode(int mode) { mMode = mode; }
    int GetMode() const { return mMode; }
    // Reads the level element's "events_queue" for the current mode. Survival reseeds the game's
    // random numbers from the time seed (GameRandom.h) and generates one arrival per queue.
    void Load(XmlNode level);

    // One board frame: the flow clock moves by the frame step unless the tutorial holds all
    // input.
    void AdvanceClock();
    // The cursor is at the queue's end.
    bool IsQueueDone(int queue) const;
    bool AllQueuesDone() const;
    // The arrival at the queue's cursor when it is due, else null.
    ClientEvent* PeekDueEvent(int queue);
    // Career: the queue's cursor moves on and its spawned count grows. Survival: the placed
    // arrival leaves the queue and the next one is generated from the current stage.
    void PopEvent(int queue);
    // Draws one queue by the current stage's weights and applies the action to it (PopEvent
    // without one); while count > 1 the other queues get the action too.
    void DrawRandomEvent(int count, const std::function<void(int queue)>& action);

    // Survival: the money target of the current stage, and the step to the next one (past the
    // last stage the targets go on in equal steps).
    int GetTarget() const { return mCurrentTarget; }
    void NextTarget();
    // Career: the share of the scheduled arrivals handed out so far.
    float GetSpawnedFraction() const;

    // The schedule starts over (level reset): the pool is emptied, the clock, cursors, counts
    // and the current stage go back to their start. The targets stay.
    void Rewind();
    // Everything the level loaded is dropped, then Rewind.
    void Clear();

    float GetClock() const { return mClock; }
    int GetQueueSize(int queue) const { return int(mQueues[size_t(queue)].size()); }
    const std::vector<ClientEvent*>& GetQueue(int queue) const { return mQueues[size_t(queue)]; }
    int GetSpawned(int queue) const { return mSpawned[size_t(queue)]; }
    const std::vector<StageTemplate>& GetStages() const { return mStages; }
    size_t GetCurrentStage() const { return mCurrentStage; }
    const std::map<std::string, OrderTemplate>& GetOrderTemplates() const { return mOrderTemplates; }
    size_t GetPoolSize() const { return mPool.size(); }
    // Records the flow owns now (queued, pooled or held by customers).
    size_t GetOwnedCount() const { return mOwned.size(); }
    // Takes the first record of the pool, or null.
    ClientEvent* PopPendingEvent();

private:
    void OnEventReleased(ClientEvent& event) override;
    void LoadTimePoints(XmlNode queue);
    void LoadTemplates(XmlNode queue);
    bool SkinsKnown(const std::array<std::string, 4>& persons) const;
    ClientEvent* NewEvent();
    void ToPool(ClientEvent* event);
    void Destroy(ClientEvent* event);
    void GenerateEvent(int queue);
    void AddOrders(ClientEvent& event, const OrderTemplate& orders) const;

    int mMode = kCareer;
    std::array<std::vector<ClientEvent*>, 2> mQueues;
    std::array<size_t, 2> mCursor{};
    std::array<int, 2> mSpawned{};
    float mClock = 0.0f;
    std::vector<StageTemplate> mStages;
    size_t mCurrentStage = 0;
    int mPreviousTarget = 0;
    int mCurrentTarget = 0;
    std::map<std::string, OrderTemplate> mOrderTemplates;
    std::vector<std::unique_ptr<ClientEvent>> mOwned;
    std::vector<ClientEvent*> mPool;
    SkinCheck mSkinCheck;
};
