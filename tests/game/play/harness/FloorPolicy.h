#pragma once
// The decisions of the harness's floor player, apart from how its clicks are made: asked once per
// update, it names the item the heroine should be sent to next, or nothing while she is still
// on her way, at work, or has nothing worth doing. It reads only the floor (customers, cooks,
// stores, her hands), so the play harness (FloorBot) and a headless benchmark share it.
//
// It looks at the VIPs first (one who walks out ends the day), then at the other customers most
// urgent first (the fewest seconds of patience left). What it sends her to, first things first:
// the idle cook at the table she stands at, when more waiting orders need its product than she
// holds and the cooks are making (no walk, and it works while she serves); a waiting customer who
// accepts what she holds; the bin for what nobody waits for (in the hand the bin takes: a dish
// nobody wants left in the first hand would block it for the rest of the day; a cook's product
// alone is no use to an order that joins it with a store product); with the brush, the broken
// (else the most soiled) cook; with empty hands, the store product of the most urgent order when
// that order joins it with a cook's; with that store product in hand, the cook's product it joins
// (taken ready, else started); a waiting customer who has not ordered yet; a ready cook whose
// product an open order lacks and her hands can take; an idle cook whose product more orders lack
// than cooks are making; a store whose material an open order lacks (for an order that joins it
// with a cook's product only while both hands are empty, so the cook's product joins the material
// in the first hand); the wash stand for a broken cook; the bin for the second hand when both
// hands have been full and idle for three seconds, or for what she has held for three seconds
// with nothing else to do and no cook at work or ready. An order of two store products is left
// alone (they never join).
//
// Its style makes it a slower player: a reaction time (a choice is clicked only once it has stood
// for that many updates, as a person reacts a moment after what they react to), and one customer
// at a time (only the first customer in arrival order who waits or thinks counts: nothing is
// cooked ahead for the customers behind her).

#include <functional>
#include <string>
#include <vector>

class KtBoss;
class KtClient;
class KtItem;

namespace PlayTest {

// What the heroine's hand holds while she carries the wash stand's brush.
inline const std::string kBrush = "wash";


// How the policy plays (the default: at once, every customer).
struct FloorStyle
{
    // Updates a choice must stand before it is clicked, drawn for each new choice (none: at once).
    std::function<int()> reaction;
    // Serve the customers one at a time in arrival order.
    bool oneAtATime = false;
};

class FloorPolicy
{
public:
    explicit FloorPolicy(KtBoss& boss, FloorStyle style = FloorStyle());

    // Once per update, before the step: the item to click now, or null. A returned item counts
    // as clicked; the policy then waits until her queue has taken it and she is idle again (or,
    // when the click never reaches her queue, five updates).
    KtItem* Tick(bool canPlay);
    // The click of the item just returned could not be made.
    void ClickFailed();

    // Her click queue is empty and she does nothing.
    bool Idle() const;
    // Clicks made on customers who accepted her hands, and all clicks made.
    int Served() const { return mServed; }
    int Clicks() const { return mClicks; }

private:
    KtItem* NextTarget();
    KtItem* RestartHereTarget() const;
    KtItem* ServeTarget() const;
    KtItem* BrushTarget() const;
    KtItem* ReadyProductTarget() const;
    KtItem* UrgentJoinTarget() const;
    KtItem* UrgentCookTarget() const;
    KtItem* OrderTarget() const;
    KtItem* MaterialTarget() const;
    KtItem* StartWorkerTarget() const;
    KtItem* WashStandTarget() const;
    KtItem* UselessTarget() const;
    KtItem* TrashTarget();
    // The customers the choices look at: every present one, or the one served now.
    std::vector<KtClient*> Considered() const;

    KtBoss& mBoss;
    FloorStyle mStyle;
    // The choice waiting for the reaction time, and how long it has stood.
    KtItem* mCandidate = nullptr;
    int mCandidateAge = 0;
    int mCandidateWait = 0;
    // The last click: updates since it was made, and whether her queue has taken it.
    bool mClickPending = false;
    bool mClickSeen = false;
    int mClickAge = 0;
    // Updates she has stood idle with both hands full, and with something in hand and nothing
    // else to do.
    int mStuck = 0;
    int mIdleHolding = 0;
    // The target chosen last is a customer to serve.
    bool mServing = false;
    int mServed = 0;
    int mClicks = 0;
};

} // namespace PlayTest
