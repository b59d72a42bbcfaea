/*
 * Feeds customer arrivals to the board from two queues and picks survival arrivals by weighted
 * draws. Load fills the queues, AdvanceClock moves the clock, PeekDueEvent offers the record at a
 * queue's cursor once its time has come, and PopEvent moves past it or, in survival, generates a
 * successor. Queues and pool hold plain pointers to records in mOwned, so they must drop a record
 * when Destroy deletes it. The queued flag and the reference count together decide when a record
 * returns to the pool.
 */
#include "game/board/ClientFlow.h"

#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A weight below 0 would make the draws walk past every choice: it counts as 0.
float ReadWeight(XmlNode element)
{
    float weight = 0.0f;
    XmlGetAttrFloat(element, "prob", weight);
    if (weight < 0.0f) {
        Log("WARNING: Negative weight %g of \"%s\" counts as 0", double(weight), element.name());
        weight = 0.0f;
    }
    return weight;
}

std::string ReadText(XmlNode element, const char* name)
{
    char text[129] = "";
    XmlGetAttr(element, name, text, sizeof text);
    return text;
}

void ReadPersons(XmlNode element, std::array<std::string, 4>& persons)
{
    static const char* const kNames[] = {"person1", "person2", "person3", "person4"};
    for (size_t i = 0; i < persons.size(); ++i)
        persons[i] = ReadText(element, kNames[i]);
}

OrderSection ReadSection(XmlNode section)
{
    OrderSection read;
    read.weight = ReadWeight(section);
    for (XmlNode listNode : section.children("order_list")) {
        OrderList list;
        list.weight = ReadWeight(listNode);
        for (XmlNode optionNode : listNode.children("order")) {
            OrderOption option;
            option.name = ReadText(optionNode, "name");
            option.weight = ReadWeight(optionNode);
            list.optionSum += option.weight;
            list.options.push_back(std::move(option));
        }
        read.listSum += list.weight;
        read.lists.push_back(std::move(list));
    }
    return read;
}

// One order of the list, drawn by the options' weights; none when no option is chosen.
void AddOneOrder(ClientEvent& event, const OrderList& list)
{
    // Weights 1 and 3 give a sum of 4: a draw of 2.5 passes the first option, leaves 1.5, and 3 >
    // 1.5 picks the second. A weight of 0 is not picked while the remainder is 0 or more.
    float o = RandFloat(0.0f, list.optionSum);
    for (const OrderOption& option : list.options) {
        if (option.weight > o) {
            event.AddOrder(option.name);
            return;
        }
        o -= option.weight;
    }
}

// The first list always adds an order (while the draw is above 0); later lists add theirs while
// the running remainder stays above 0.
void AddSectionOrders(ClientEvent& event, const OrderSection& section)
{
    // With list weights 2 and 3, a draw of 1.5 adds an order from the first list and leaves -0.5,
    // which ends the loop; a draw of 4 leaves 2, so the second list adds one too.
    float r = RandFloat(0.0f, section.listSum);
    for (const OrderList& list : section.lists) {
        if (!(r > 0.0f))
            break;
        AddOneOrder(event, list);
        r -= list.weight;
    }
}

} // namespace

ClientFlow::~ClientFlow()
{
    Clear();
}

// ---- Loading ------------------------------------------------------------------------------------

void ClientFlow::Load(XmlNode level)
{
    XmlNode queue = level ? level.child("events_queue") : XmlNode();
    // Survival goes on even without a queue element, because LoadTemplates must still seed the
    // random numbers and set the targets; a career level without one just gets no arrivals.
    if (mMode == kSurvival)
        LoadTemplates(queue);
    else if (queue)
        LoadTimePoints(queue);
}

bool ClientFlow::SkinsKnown(const std::array<std::string, 4>& persons) const
{
    if (!mSkinCheck)
        return true;
    for (const std::string& person : persons) {
        if (!person.empty() && !mSkinCheck(person))
            return false;
    }
    return true;
}

void ClientFlow::LoadTimePoints(XmlNode queue)
{
    for (XmlNode point : queue.children("time_point")) {
        const char* type = point.attribute("type").value();
        int index = -1;
        if (std::strcmp(type, "client") == 0)
            index = 0;
        else if (std::strcmp(type, "family") == 0)
            index = 1;
        // A type other than these two has no queue, so the element is dropped before a record is
        // made for it.
        if (index < 0)
            continue;
        std::array<std::string, 4> persons;
        ReadPersons(point, persons);
        // A customer without its parameter record could not run: the arrival is left out, with
        // the check's error line, and the day plays without it.
        if (!SkinsKnown(persons))
            continue;
        ClientEvent* event = NewEvent();
        event->type = type;
        event->persons = std::move(persons);
        XmlGetAttrFloat(point, "time", event->time);
        // Any value but 0 is a VIP, one of 32 bits with the highest set (2^31 to 2^32-1) too.
        unsigned vip = 0;
        XmlGetAttrInt(point, "isVip", vip);
        event->vip = vip != 0;
        for (XmlNode param : point.children("param"))
            event->AddOrder(ReadText(param, "name"));
        // The flag stays set while the career schedule is loaded, so OnEventReleased leaves the
        // record and its orders alone and Rewind can serve it again.
        event->queued = true;
        mQueues[size_t(index)].push_back(event);
    }
}

void ClientFlow::LoadTemplates(XmlNode queue)
{
    if (queue) {
        // Order templates come first because the stages below keep pointers into mOrderTemplates;
        // map entries do not move when later ones are added.
        for (XmlNode templateNode : queue.child("templates").children("order_template")) {
            OrderTemplate orders;
            orders.name = ReadText(templateNode, "name");
            orders.stand = ReadSection(templateNode.child("stand"));
            if (XmlNode sit = templateNode.child("sit")) {
                orders.hasSit = true;
                orders.sit = ReadSection(sit);
            }
            // A name seen before keeps its first template.
            mOrderTemplates.emplace(orders.name, std::move(orders));
        }
        for (XmlNode stageNode : queue.child("stages").children("stage")) {
            StageTemplate stage;
            XmlGetAttrIntSigned(stageNode, "points", stage.points);
            for (XmlNode point : stageNode.children("time_point_template")) {
                EventTemplate pattern;
                pattern.type = ReadText(point, "type");
                ReadPersons(point, pattern.persons);
                if (pattern.persons[0].empty())
                    Log("WARNING: Client skin not defined!");
                if (!SkinsKnown(pattern.persons))
                    continue;
                pattern.weight = ReadWeight(point);
                XmlGetAttrFloat(point, "time_min", pattern.timeMin);
                XmlGetAttrFloat(point, "time_max", pattern.timeMax);
                const auto orders = mOrderTemplates.find(ReadText(point, "order_template"));
                pattern.orders = orders == mOrderTemplates.end() ? nullptr : &orders->second;
                // Unlike in the career queues, a type other than "family" is not dropped here but
                // goes to queue 0.
                const size_t index = pattern.type == "family" ? 1 : 0;
                stage.sums[index] += pattern.weight;
                stage.templates[index].push_back(std::move(pattern));
            }
            stage.total = stage.sums[0] + stage.sums[1];
            mStages.push_back(std::move(stage));
        }
    }
    mCurrentStage = 0;
    // The draws of a run follow from one seed, so a run can be replayed.
    SeedGameRandom(TakeTimeSeed());
    NextGameRandom();
    // Without an action the draw calls PopEvent, which generates in survival, and a count of 2
    // reaches both queues. It has to come after the seeding, or the first arrivals would not
    // follow from the seed.
    DrawRandomEvent(2, nullptr);
    mPreviousTarget = 0;
    mCurrentTarget = mStages.empty() ? 0 : mStages.front().points;
}

// ---- Delivery -----------------------------------------------------------------------------------

void ClientFlow::AdvanceClock()
{
    if (GameClock::IsEventAllowed(kTutorialKeyAllInput))
        mClock += frameTime;
}

bool ClientFlow::IsQueueDone(int queue) const
{
    return mCursor[size_t(queue)] >= mQueues[size_t(queue)].size();
}

bool ClientFlow::AllQueuesDone() const
{
    return IsQueueDone(0) && IsQueueDone(1);
}

ClientEvent* ClientFlow::PeekDueEvent(int queue)
{
    if (IsQueueDone(queue))
        return nullptr;
    ClientEvent* event = mQueues[size_t(queue)][mCursor[size_t(queue)]];
    // Only the record at the cursor is tested: with times 10 and 5 in document order, the second
    // waits until the first has been popped.
    return event->time <= mClock ? event : nullptr;
}

void ClientFlow::PopEvent(int queue)
{
    if (mMode == kSurvival) {
        GenerateEvent(queue);
        return;
    }
    if (!IsQueueDone(queue)) {
        ++mCursor[size_t(queue)];
        ++mSpawned[size_t(queue)];
    }
}

void ClientFlow::GenerateEvent(int queue)
{
    std::vector<ClientEvent*>& events = mQueues[size_t(queue)];
    if (!events.empty()) {
        // The customer who took the arrival keeps it through its reference.
        ClientEvent* placed = events.front();
        events.erase(events.begin());
        // The flag must be cleared while a customer still holds the record: the later release then
        // passes the check in OnEventReleased and pools it.
        placed->queued = false;
        if (placed->refCount <= 0)
            ToPool(placed);
    }
    ClientEvent* event = PopPendingEvent();
    if (!event)
        event = NewEvent();
    event->Reset();
    const EventTemplate* chosen = nullptr;
    if (mCurrentStage < mStages.size()) {
        const StageTemplate& stage = mStages[mCurrentStage];
        float w = RandFloat(0.0f, stage.sums[size_t(queue)]);
        for (const EventTemplate& pattern : stage.templates[size_t(queue)]) {
            if (pattern.weight > w) {
                chosen = &pattern;
                break;
            }
            w -= pattern.weight;
        }
    }
    // A draw that picks no template queues nothing; the queue generates again when it is drawn.
    if (!chosen) {
        ToPool(event);
        mCursor[size_t(queue)] = 0;
        return;
    }
    event->type = chosen->type;
    event->persons = chosen->persons;
    event->time = RandFloat(chosen->timeMin, chosen->timeMax);
    if (chosen->orders)
        AddOrders(*event, *chosen->orders);
    // The drawn delay becomes a due time on the flow clock: a delay of 7 at clock 40 is due at 47.
    event->time += mClock;
    event->queued = true;
    events.push_back(event);
    mCursor[size_t(queue)] = 0;
}

void ClientFlow::AddOrders(ClientEvent& event, const OrderTemplate& orders) const
{
    // Stand orders are drawn in either case; sit orders join when this draw passes the stand
    // weight. With weights 3 and 1, a draw of 3.5 brings in both sections and a draw of 2 the
    // stand section alone.
    const float a = RandFloat(0.0f, orders.stand.weight + (orders.hasSit ? orders.sit.weight : 0.0f));
    AddSectionOrders(event, orders.stand);
    if (orders.hasSit && a > orders.stand.weight)
        AddSectionOrders(event, orders.sit);
}

void ClientFlow::DrawRandomEvent(int count, const std::function<void(int queue)>& action)
{
    const StageTemplate* stage = mCurrentStage < mStages.size() ? &mStages[mCurrentStage] : nullptr;
    // Queue sums 3 and 1 give a total of 4: a draw of 3.5 leaves 0.5 after queue 0 and picks queue
    // 1.
    float r = RandFloat(0.0f, stage ? stage->total : 0.0f);
    Log("Event_rand = %f", double(r));
    const auto apply = [&](int queue) {
        if (action)
            action(queue);
        else
            PopEvent(queue);
    };
    // Queue 1 is the fallback when neither sum exceeds the remainder, as with no stage at all.
    int drawn = 1;
    for (int queue = 0; queue < 2; ++queue) {
        const float sum = stage ? stage->sums[size_t(queue)] : 0.0f;
        if (sum > r) {
            drawn = queue;
            break;
        }
        r -= sum;
    }
    apply(drawn);
    for (int queue = 0; queue < 2 && count > 1; ++queue) {
        if (queue == drawn)
            continue;
        apply(queue);
        --count;
    }
}

// ---- Targets and progress -----------------------------------------------------------------------

void ClientFlow::NextTarget()
{
    if (mStages.empty() || mCurrentStage + 1 >= mStages.size()) {
        // Past the last stage the last step repeats: targets 100 and 250 give 2 * 250 - 100 = 400.
        // The old value is saved first because the next line overwrites it.
        const int old = mPreviousTarget;
        mPreviousTarget = mCurrentTarget;
        // Taken wide and kept in range, so huge targets cannot wrap.
        const long long next = 2LL * mCurrentTarget - old;
        mCurrentTarget = int(std::clamp<long long>(next, INT_MIN, INT_MAX));
        return;
    }
    ++mCurrentStage;
    mPreviousTarget = mCurrentTarget;
    mCurrentTarget = mStages[mCurrentStage].points;
}

float ClientFlow::GetSpawnedFraction() const
{
    int total = 0;
    int spawned = 0;
    for (size_t queue = 0; queue < 2; ++queue) {
        if (!mQueues[queue].empty()) {
            total += int(mQueues[queue].size());
            spawned += mSpawned[queue];
        }
    }
    // An empty schedule gives 0 instead of a division by zero; 3 of 12 arrivals handed out give
    // 0.25. Survival pops do not raise mSpawned.
    return total == 0 ? 0.0f : float(spawned) / float(total);
}

// ---- Records ------------------------------------------------------------------------------------

ClientEvent* ClientFlow::NewEvent()
{
    mOwned.push_back(std::make_unique<ClientEvent>());
    ClientEvent* event = mOwned.back().get();
    event->owner = this;
    return event;
}

ClientEvent* ClientFlow::PopPendingEvent()
{
    if (mPool.empty())
        return nullptr;
    ClientEvent* event = mPool.front();
    mPool.erase(mPool.begin());
    return event;
}

void ClientFlow::ToPool(ClientEvent* event)
{
    event->Reset();
    // A record listed twice could be handed out for two arrivals at once, so a second entry is
    // refused.
    if (std::find(mPool.begin(), mPool.end(), event) == mPool.end())
        mPool.push_back(event);
}

void ClientFlow::OnEventReleased(ClientEvent& event)
{
    // A career arrival stays in its queue for a restart of the schedule.
    if (event.queued)
        return;
    ToPool(&event);
}

void ClientFlow::Destroy(ClientEvent* event)
{
    const auto owned =
        std::find_if(mOwned.begin(), mOwned.end(),
                     [event](const std::unique_ptr<ClientEvent>& e) { return e.get() == event; });
    if (owned == mOwned.end())
        return;
    if (event->refCount > 0) {
        // Still held by a customer: the last holder's Release deletes it.
        event->owner = nullptr;
        event->queued = false;
        // Letting go of the pointer leaves an empty entry, so the erase below removes the slot
        // without deleting the held record; for a record nobody holds, the erase deletes it.
        owned->release();
    }
    mOwned.erase(owned);
}

void ClientFlow::Rewind()
{
    // Destroy changes mOwned and not mPool, so the loop's iterators stay valid; the pointers left
    // behind are dropped by the clear after it.
    for (ClientEvent* event : mPool)
        Destroy(event);
    mPool.clear();
    mClock = 0.0f;
    mCursor = {};
    mSpawned = {};
    mCurrentStage = 0;
}

void ClientFlow::Clear()
{
    mPool.clear();
    for (std::vector<ClientEvent*>& queue : mQueues)
        queue.clear();
    while (!mOwned.empty())
        Destroy(mOwned.back().get());
    mStages.clear();
    mOrderTemplates.clear();
    // The pool is empty by now, so this resets the clock, cursors, counts and stage; the targets
    // and the mode keep their values.
    Rewind();
}
