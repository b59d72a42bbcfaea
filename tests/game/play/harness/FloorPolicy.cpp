#include "tests/game/play/harness/FloorPolicy.h"

#include "game/floor/ClientParams.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtPeriodItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtWorker.h"
#include "game/floor/WorkerParams.h"

#include <algorithm>
#include <map>
#include <vector>

namespace PlayTest {

namespace {

// Updates she may stand idle with both hands full before the policy empties one.
constexpr int kStuckLimit = 300;

// The single products of an order: "0706" is "0700" and "0600"; "0600" is itself.
std::vector<std::string> Components(const std::string& order)
{
    if (order.size() != 4)
        return {order};
    std::vector<std::string> parts{order.substr(0, 2) + "00"};
    if (order.compare(2, 2, "00") != 0)
        parts.push_back(order.substr(2, 2) + "00");
    return parts;
}

// The stores and machines she takes materials from (the same names her own rules know).
bool IsMaterialSource(const KtItem& item)
{
    const std::string& name = item.GetName();
    return item.NameStartsWith("material") || name == "candymachine" || name == "colamachine" ||
           name == "coffeemachine" || name == "super_material";
}

// A store or machine that offers the code now.
KtItem* FindMaterial(const std::string& code)
{
    for (const auto& [name, item] : GetPickItemRegistry()) {
        if (!item || !IsMaterialSource(*item) || !item->IsVisible() || !item->IsEnabled() ||
            item->GetProductCode() != code)
            continue;
        if (const auto* machine = dynamic_cast<const KtPeriodItem*>(item);
            machine && machine->GetState() != KtPeriodItem::kReady)
            continue;
        return item;
    }
    return nullptr;
}

bool IsMaterialCode(const std::string& code)
{
    for (const auto& [name, item] : GetPickItemRegistry())
        if (item && IsMaterialSource(*item) && item->IsEnabled() && item->GetProductCode() == code)
            return true;
    return false;
}

bool Usable(const KtWorker& worker)
{
    return worker.IsEnabled() && worker.GetParams() && worker.GetTable();
}

// A customer waiting for a dish it has ordered, at a place she can click.
bool WaitsForDish(const KtClient& client)
{
    return client.GetState() == KtClient::kWaiting && !client.GetProductCode().empty() && client.GetPlace() &&
           client.IsVisible();
}

// What a waiting order still lacks, given her hands.
struct OrderNeed
{
    const KtClient* client = nullptr;
    // Single products missing from her hands, and which of those come from stores.
    std::vector<std::string> missing;
    std::vector<std::string> materials;
    // Every store product of the order is in her hands (a cook's product may join it now).
    bool materialsHeld = true;
    bool combined = false;
};

std::vector<OrderNeed> OpenOrders(const KtBoss& boss, const std::vector<KtClient*>& clients)
{
    const std::string& hand1 = boss.GetHand1();
    const std::string& hand2 = boss.GetHand2();
    std::vector<OrderNeed> needs;
    for (const KtClient* client : clients) {
        if (!WaitsForDish(*client) || client->AcceptsProduct(hand1, hand2))
            continue;
        OrderNeed need;
        need.client = client;
        const std::vector<std::string> parts = Components(client->GetProductCode());
        need.combined = parts.size() > 1;
        for (const std::string& part : parts) {
            const bool held = hand1 == part || hand2 == part;
            const bool material = IsMaterialCode(part);
            if (!held) {
                need.missing.push_back(part);
                if (material) {
                    need.materials.push_back(part);
                    need.materialsHeld = false;
                }
            }
        }
        // Two store products never join in her hands: nothing to do for such an order.
        if (need.combined && need.materials.size() > 1)
            continue;
        needs.push_back(std::move(need));
    }
    return needs;
}

bool Contains(const std::vector<std::string>& codes, const std::string& code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Whether some present customer still has a use for what a hand holds. A cook's product alone
// is no use to an order that joins it with a store product: the store product must be in her
// hand first for the two to join.
bool Wanted(const std::string& code)
{
    if (code.empty() || code == kBrush)
        return true;
    for (const KtClient* client : GetPresentClients()) {
        const std::string& order = client->GetProductCode();
        if (order.empty())
            continue;
        if (code == "super" || order == code)
            return true;
        const std::vector<std::string> parts = Components(order);
        if (!Contains(parts, code))
            continue;
        const bool joinsStore = parts.size() > 1 && std::any_of(parts.begin(), parts.end(), IsMaterialCode);
        if (!joinsStore || IsMaterialCode(code))
            return true;
    }
    return false;
}

KtItem* FindTrashBin()
{
    for (const auto& [name, item] : GetPickItemRegistry())
        if (item && item->NameStartsWith("trash_bin") && item->IsVisible() && item->IsEnabled())
            return item;
    return nullptr;
}

// An update at which a click has still not reached her queue counts as refused.
constexpr int kClickTimeout = 5;

} // namespace

FloorPolicy::FloorPolicy(KtBoss& boss, FloorStyle style) : mBoss(boss), mStyle(style)
{}

std::vector<KtClient*> FloorPolicy::Considered() const
{
    if (!mStyle.oneAtATime) {
        // VIPs first (one who walks out ends the day, and the others' scandals drain a VIP's
        // patience far faster than its own clock), then the most urgent: the fewest seconds of
        // patience left.
        std::vector<KtClient*> clients = GetPresentClients();
        auto secondsLeft = [](const KtClient* client) {
            const ClientParams* params = client->GetParams();
            const float speed = params && params->patienceSpeed > 0.0f ? params->patienceSpeed : 1.0f;
            return client->GetPatience() / speed;
        };
        std::stable_sort(clients.begin(), clients.end(), [&](const KtClient* a, const KtClient* b) {
            if (a->IsVip() != b->IsVip())
                return a->IsVip();
            return secondsLeft(a) < secondsLeft(b);
        });
        return clients;
    }
    for (KtClient* client : GetPresentClients())
        if ((client->GetState() == KtClient::kWaiting || client->GetState() == KtClient::kThinking) &&
            client->GetPlace() && client->IsVisible())
            return {client};
    return {};
}

bool FloorPolicy::Idle() const
{
    return mBoss.GetQueue().empty() && !mBoss.IsBusy();
}

KtItem* FloorPolicy::Tick(bool canPlay)
{
    if (mClickPending) {
        ++mClickAge;
        if (!mBoss.GetQueue().empty())
            mClickSeen = true;
        if ((mClickSeen && Idle()) || (!mClickSeen && mClickAge > kClickTimeout))
            mClickPending = false;
    }
    if (mClickPending || !Idle() || !canPlay)
        return nullptr;
    KtItem* target = NextTarget();
    if (mStyle.reaction) {
        if (target != mCandidate) {
            mCandidate = target;
            mCandidateAge = 0;
            mCandidateWait = target ? mStyle.reaction() : 0;
        }
        if (!target || ++mCandidateAge < mCandidateWait)
            return nullptr;
        mCandidate = nullptr;
    }
    if (target) {
        mClickPending = true;
        mClickSeen = false;
        mClickAge = 0;
        ++mClicks;
        if (mServing)
            ++mServed;
    }
    return target;
}

void FloorPolicy::ClickFailed()
{
    mClickPending = false;
    --mClicks;
    if (mServing)
        --mServed;
}

KtItem* FloorPolicy::NextTarget()
{
    const bool handsFull = !mBoss.GetHand1().empty() && !mBoss.GetHand2().empty();
    mStuck = handsFull ? mStuck + 1 : 0;
    mServing = false;
    // A wanted cook at the table she stands at starts first: it costs no walk, and the cook
    // works while she serves.
    if (KtItem* start = RestartHereTarget())
        return start;
    if (KtItem* serve = ServeTarget()) {
        mServing = true;
        return serve;
    }
    // What nobody wants goes before anything else is picked up: a dish left in the first hand
    // would stay there for good (the bin takes the second hand first), and an order that joins a
    // store product with a cook's needs both hands empty to start.
    if (KtItem* bin = UselessTarget()) {
        mIdleHolding = 0;
        return bin;
    }
    for (KtItem* (FloorPolicy::*choose)() const :
         {&FloorPolicy::BrushTarget, &FloorPolicy::UrgentJoinTarget, &FloorPolicy::UrgentCookTarget,
          &FloorPolicy::OrderTarget, &FloorPolicy::ReadyProductTarget, &FloorPolicy::StartWorkerTarget,
          &FloorPolicy::MaterialTarget, &FloorPolicy::WashStandTarget}) {
        if (KtItem* target = (this->*choose)()) {
            mIdleHolding = 0;
            return target;
        }
    }
    return TrashTarget();
}

KtItem* FloorPolicy::RestartHereTarget() const
{
    for (const auto& [name, worker] : GetWorkerMap()) {
        if (!Usable(*worker) || worker->GetState() != KtWorker::kIdle ||
            worker->GetTable()->GetName() != mBoss.GetCurrentPoint())
            continue;
        // Every waiting order that needs the cook's product, against the copies in her hands
        // and those the cooks are making (a dish she holds serves one order, not all of them).
        const std::string& product = worker->GetParams()->product;
        int wanted = 0;
        for (const KtClient* client : Considered())
            if (WaitsForDish(*client) && Contains(Components(client->GetProductCode()), product))
                ++wanted;
        int supplied = 0;
        for (const std::string* hand : {&mBoss.GetHand1(), &mBoss.GetHand2()})
            if (!hand->empty() && Contains(Components(*hand), product))
                ++supplied;
        for (const auto& [otherName, other] : GetWorkerMap())
            if (Usable(*other) && other->GetParams()->product == product &&
                (other->GetState() == KtWorker::kWorking || other->GetState() == KtWorker::kReady))
                ++supplied;
        if (wanted > supplied)
            return worker->GetTable();
    }
    return nullptr;
}

KtItem* FloorPolicy::ServeTarget() const
{
    for (KtClient* client : Considered())
        if (WaitsForDish(*client) && client->AcceptsProduct(mBoss.GetHand1(), mBoss.GetHand2()))
            return client->GetPlace();
    return nullptr;
}

KtItem* FloorPolicy::BrushTarget() const
{
    if (mBoss.GetHand1() != kBrush && mBoss.GetHand2() != kBrush)
        return nullptr;
    // The broken cook first, else the most soiled one.
    KtWorker* best = nullptr;
    for (const auto& [name, worker] : GetWorkerMap()) {
        if (!Usable(*worker))
            continue;
        if (!best || (worker->GetState() == KtWorker::kBroken && best->GetState() != KtWorker::kBroken) ||
            (worker->GetState() == best->GetState() && worker->GetTidiness() < best->GetTidiness()))
            best = worker;
    }
    return best ? best->GetTable() : nullptr;
}

KtItem* FloorPolicy::ReadyProductTarget() const
{
    const std::vector<OrderNeed> needs = OpenOrders(mBoss, Considered());
    for (const auto& [name, worker] : GetWorkerMap()) {
        if (!Usable(*worker) || worker->GetState() != KtWorker::kReady ||
            !worker->CanHandTake(mBoss.GetHand1(), mBoss.GetHand2()))
            continue;
        for (const OrderNeed& need : needs)
            if (need.materialsHeld && Contains(need.missing, worker->GetParams()->product))
                return worker->GetTable();
    }
    return nullptr;
}

KtItem* FloorPolicy::OrderTarget() const
{
    for (KtClient* client : Considered())
        if (client->GetState() == KtClient::kWaiting && client->GetProductCode().empty() &&
            client->GetPlace() && client->IsVisible())
            return client->GetPlace();
    return nullptr;
}

KtItem* FloorPolicy::StartWorkerTarget() const
{
    // Orders lacking each cook's product against the cooks already making it.
    std::map<std::string, int> wanted;
    for (const OrderNeed& need : OpenOrders(mBoss, Considered()))
        for (const std::string& part : need.missing)
            ++wanted[part];
    std::map<std::string, int> making;
    for (const auto& [name, worker] : GetWorkerMap())
        if (Usable(*worker) &&
            (worker->GetState() == KtWorker::kWorking || worker->GetState() == KtWorker::kReady))
            ++making[worker->GetParams()->product];
    for (const auto& [name, worker] : GetWorkerMap()) {
        if (!Usable(*worker) || worker->GetState() != KtWorker::kIdle)
            continue;
        const std::string& product = worker->GetParams()->product;
        if (wanted[product] > making[product])
            return worker->GetTable();
    }
    return nullptr;
}

KtItem* FloorPolicy::UrgentJoinTarget() const
{
    // With both hands empty, the most urgent open order that joins a store product with a
    // cook's takes its store product now: once she picks up anything else, the join must wait
    // for her hands to be empty again, and such orders would starve behind simpler ones.
    if (!mBoss.GetHand1().empty() || !mBoss.GetHand2().empty())
        return nullptr;
    const std::vector<OrderNeed> needs = OpenOrders(mBoss, Considered());
    if (needs.empty() || !needs.front().combined || needs.front().materials.empty())
        return nullptr;
    return FindMaterial(needs.front().materials.front());
}

KtItem* FloorPolicy::UrgentCookTarget() const
{
    // The most urgent open order that joins a store product she holds with a cook's product
    // gets that cook's product next: taken from a cook that has it ready, else started at an
    // idle cook (nobody else's dish must fill the hand the join needs meanwhile).
    const std::vector<OrderNeed> needs = OpenOrders(mBoss, Considered());
    if (needs.empty() || !needs.front().combined || !needs.front().materialsHeld ||
        needs.front().missing.empty())
        return nullptr;
    const std::string& product = needs.front().missing.front();
    KtItem* idle = nullptr;
    bool making = false;
    for (const auto& [name, worker] : GetWorkerMap()) {
        if (!Usable(*worker) || worker->GetParams()->product != product)
            continue;
        if (worker->GetState() == KtWorker::kReady &&
            worker->CanHandTake(mBoss.GetHand1(), mBoss.GetHand2()))
            return worker->GetTable();
        if (worker->GetState() == KtWorker::kWorking || worker->GetState() == KtWorker::kReady)
            making = true;
        else if (worker->GetState() == KtWorker::kIdle && !idle)
            idle = worker->GetTable();
    }
    return making ? nullptr : idle;
}

KtItem* FloorPolicy::MaterialTarget() const
{
    const bool handsEmpty = mBoss.GetHand1().empty() && mBoss.GetHand2().empty();
    const bool handFree = mBoss.GetHand1().empty() || mBoss.GetHand2().empty();
    for (const OrderNeed& need : OpenOrders(mBoss, Considered())) {
        // A store product joins a cook's only when it is taken first, into the first hand.
        if (need.materials.empty() || !(need.combined ? handsEmpty : handFree))
            continue;
        if (KtItem* store = FindMaterial(need.materials.front()))
            return store;
    }
    return nullptr;
}

KtItem* FloorPolicy::WashStandTarget() const
{
    if (mBoss.GetHand1() == kBrush || mBoss.GetHand2() == kBrush)
        return nullptr;
    if (!mBoss.GetHand1().empty() && !mBoss.GetHand2().empty())
        return nullptr;
    for (const auto& [name, worker] : GetWorkerMap())
        if (Usable(*worker) && worker->GetState() == KtWorker::kBroken)
            return FindPickItem("wash_stand");
    return nullptr;
}

KtItem* FloorPolicy::UselessTarget() const
{
    const std::string& hand1 = mBoss.GetHand1();
    const std::string& hand2 = mBoss.GetHand2();
    if (hand1.empty() && hand2.empty())
        return nullptr;
    // The bin takes the second hand when it holds something, else the first.
    if (Wanted(hand2.empty() ? hand1 : hand2))
        return nullptr;
    return FindTrashBin();
}

KtItem* FloorPolicy::TrashTarget()
{
    const std::string& hand1 = mBoss.GetHand1();
    const std::string& hand2 = mBoss.GetHand2();
    // The bin takes the second hand first: only empty it when that is the one nobody wants, or
    // when full hands have stood in the way for too long.
    if (hand1.empty() && hand2.empty()) {
        mIdleHolding = 0;
        return nullptr;
    }
    // Nothing else to do while holding something and no cook at work: after a while it goes,
    // whoever wanted it (a dish that waits for an order that never comes blocks her hands). While
    // a cook works or has a product ready, what she holds may be waiting to join it.
    const bool cookBusy = std::any_of(GetWorkerMap().begin(), GetWorkerMap().end(), [](const auto& entry) {
        const KtWorker* worker = entry.second;
        return worker && Usable(*worker) &&
               (worker->GetState() == KtWorker::kWorking || worker->GetState() == KtWorker::kReady);
    });
    mIdleHolding = cookBusy ? 0 : mIdleHolding + 1;
    const bool useless = hand2.empty() ? !Wanted(hand1) : !Wanted(hand2);
    if (!useless && mStuck < kStuckLimit && mIdleHolding < kStuckLimit)
        return nullptr;
    mStuck = 0;
    mIdleHolding = 0;
    return FindTrashBin();
}

} // namespace PlayTest
