/*
 * Drives the heroine: how she walks and stands, what she holds and what a visit to each kind of
 * target does. Interact picks a handler by the target's name and is called in two ways, with
 * testOnly to ask whether she may act and without it to act. Every acting call returns false, so
 * it ends in Refuse, which restarts the clip that fits her changed hands. SetWalkState chooses
 * that clip from the hands, and ShowHeldItems derives the clips of the held parts from the one
 * playing.
 */
#include "game/floor/KtBoss.h"

#include "engine/diag/DebugSettings.h"
#include "game/floor/BossParams.h"
#include "game/floor/FloorLog.h"
#include "game/floor/HeroineHands.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtWorker.h"
#include "game/floor/LevelRules.h"
#include "game/floor/ProductCode.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "game/shell/KtSoundInstance.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/ShellUtils.h"

#include <utility>

namespace {

// The tutorial's key for "the heroine acts on her target".
constexpr int kTutorialHeroineActs = 10;

const char* const kWash = "wash";
// These are the clips SetWalkState(0) can start. SetActive gives each its restart timing, so an
// idle clip added there belongs here too.
const char* const kIdleClips[] = {"boss_idle_empty1", "boss_idle_empty2", "boss_idle_full",
                                  "boss_idle_second", "boss_idle_full_second"};

void PlaySound(const char* name)
{
    if (KtSoundManager* sounds = GetSoundManager())
        sounds->PlaySound(name);
}

// "super_material" is listed by name because the prefix test looks only at the beginning of the
// name.
bool IsMaterial(const KtItem& target)
{
    const std::string& name = target.GetName();
    return target.NameStartsWith("material") || name == "candymachine" || name == "colamachine" ||
           name == "coffeemachine" || name == "super_material";
}

const char* MaterialSound(const std::string& name)
{
    if (name == "colamachine")
        return "soda_mashine";
    if (name == "coffeemachine")
        return "coffe_mashine";
    if (name == "candymachine")
        return "candy";
    return "boss_take_item";
}

// The dash keeps both places visible in the trace line: the brush in the first hand and nothing in
// the second gives "hands wash -".
std::string HandText(const std::string& hand)
{
    return hand.empty() ? "-" : hand;
}

} // namespace

// Without a sound manager no step sound is created, which is why its users test mStepSound first.
KtBoss::KtBoss()
{
    if (KtSoundManager* sounds = GetSoundManager())
        mStepSound = sounds->CreateInstance("boss_steps");
}

KtBoss::~KtBoss()
{
    DeleteSoundInstance(mStepSound);
}

// The defaults are static because the caller gets a reference that must outlive the call. The flag
// limits the warning to one per heroine, however often this is asked.
const BossParams& KtBoss::Params()
{
    if (mParams)
        return *mParams;
    static const BossParams defaults;
    if (!mWarnedNoParams) {
        mWarnedNoParams = true;
        FloorLog("WARNING: Heroine '%s' has no parameters; using the defaults", mName.c_str());
    }
    return defaults;
}

// BindCharacter must come before Params, since it looks up the parameters the idle clips are set
// with. The hand is emptied before SetWalkState, which chooses the idle clip from what she holds.
void KtBoss::SetActive(bool on)
{
    if (on) {
        Show(true);
        BindCharacter();
        mLastSeenMoving = false;
        const BossParams& params = Params();
        for (const char* clip : kIdleClips)
            SetIdleRestart(clip, params.idleStopFrame, params.idleRestartMin, params.idleRestartMax);
        mHand1.clear();
        PlayAnimation("");
        SetWalkState(0);
    } else if (mStepSound) {
        mStepSound->Stop();
    }
    KtMoveItem::SetActive(on);
}

// The standing clip after a walk is started here, not in Update. After the wash timer, forgetting
// the last seen movement lets Update start the walk clip again if she is moving by then.
void KtBoss::OnTimer(int id)
{
    if (id == kArrivedTimer)
        SetWalkState(0);
    else if (id == kWashTimer)
        mLastSeenMoving = false;
}

void KtBoss::OnClipFinished(KtItemPart* part, const std::string& clip)
{
    KtMoveItem::OnClipFinished(part, clip);
}

void KtBoss::Clear()
{
    KtMoveItem::Clear();
    mHand1.clear();
}

void KtBoss::PlayPartsAnimation(const std::string& clip)
{
    KtMoveItem::PlayPartsAnimation(clip);
}

// The old part pointers are dropped first, so a part lacking in the new character leaves null and
// not a pointer from the previous binding.
const CharacterDef* KtBoss::BindCharacter()
{
    mBody = nullptr;
    for (KtItemPart*& held : mHeld)
        held = nullptr;
    const CharacterDef* character = KtMoveItem::BindCharacter();
    int next = 0;
    for (KtItemPart* part : mParts) {
        if (part->GetName() == "boss") {
            mBody = part;
        } else if (part->GetName() == "held_items") {
            // A fifth and later replace the last slot.
            mHeld[next] = part;
            if (next < kHeldSlots - 1)
                ++next;
            part->LoadFrameImages();
            part->SetVisible(false);
        }
    }
    // The slots fill in order, so a filled last slot means that all of them are filled.
    const bool allHeld = mHeld[kHeldSlots - 1] != nullptr;
    if ((!mBody || !allHeld) && !mWarnedNoParts) {
        mWarnedNoParts = true;
        FloorLog("WARNING: Heroine '%s' lacks %s; it is not drawn", mName.c_str(),
                 !mBody ? "her body part \"boss\"" : "four \"held_items\" parts");
    }
    mParams = FindBossParams(mName);
    // Called only for its one-time warning; the returned defaults are not stored, and mParams
    // stays null.
    if (!mParams)
        Params();
    return character;
}

float KtBoss::GetSpeed()
{
    float speed = KtMoveItem::GetSpeed();
    const BossParams& params = Params();
    if (GetLevelRules().HasUpgrade("boss", "speed"))
        speed += params.speedAddUpgrade;
    if (mSpeedBonusOn)
        speed += params.speedAddBonus;
    // Odd parameters cannot stop her or make her walk backwards.
    return speed > 0.0f ? speed : KtMoveItem::GetSpeed();
}

// Overlapping bonuses do not add up, the longer one wins: with 5 s left, a new bonus of 3 s leaves
// 5 s and one of 8 s sets 8 s.
void KtBoss::StartSpeedBonus(float seconds)
{
    float duration = seconds;
    if (mSpeedBonusOn && mSpeedBonusLeft > duration)
        duration = mSpeedBonusLeft;
    mSpeedBonusOn = true;
    mSpeedBonusLeft = duration;
    if (PlayTraceOn())
        PlayTrace(mName, "speed bonus " + std::to_string(duration));
}

// State 0 stands her facing "b" with the steps silent, state 1 walks her; another value is only
// stored. The clip is chosen from the hands at this moment, so after a hand changes this must run
// again, as Refuse does, for the picture to follow.
void KtBoss::SetWalkState(int state)
{
    const bool full1 = !mHand1.empty();
    const bool full2 = !mHand2.empty();
    if (state == 0) {
        if (mOrientation != "b")
            SetOrientation("b", false);
        if (mStepSound)
            mStepSound->Stop();
        const char* clip = nullptr;
        if (!full1 && !full2)
            clip = RandInt(0, 1) == 1 ? "boss_idle_empty2" : "boss_idle_empty1";
        else if (!full1)
            clip = "boss_idle_second";
        else if (!full2)
            clip = "boss_idle_full";
        else
            clip = "boss_idle_full_second";
        StartAnimation(clip, true);
    } else if (state == 1) {
        if (mStepSound)
            mStepSound->Play();
        const char* clip = !full1 ? (!full2 ? "boss_move_empty" : "boss_move_second")
                                  : (!full2 ? "boss_move_full" : "boss_move_full_second");
        StartAnimation(clip, true);
    }
    mWalkState = state;
}

void KtBoss::Update()
{
    KtMoveItem::Update();
    // While the countdown runs mLastSeenMoving is left as it is, so a walk begun meanwhile still
    // gets its clip once the countdown ends. Only the start of a movement changes the clip here.
    if (!IsCountdownRunning() && IsMoving() != mLastSeenMoving) {
        mLastSeenMoving = IsMoving();
        if (mLastSeenMoving)
            SetWalkState(1);
    }
    if (mSpeedBonusOn)
        SetTrail(true, 500.0f, 0.01f);
    else
        SetTrail(false, 0.0f, 0.0f);
    if (mSpeedBonusOn) {
        // frameTime is 0 while the board cannot play, so the bonus waits during a pause; at 0.01 s
        // a step, 2 s last about 200 playing updates.
        mSpeedBonusLeft -= frameTime;
        if (mSpeedBonusLeft <= 0.0f) {
            mSpeedBonusOn = false;
            if (PlayTraceOn())
                PlayTrace(mName, "speed bonus over");
        }
    }
}

void KtBoss::TraceHands() const
{
    if (PlayTraceOn())
        PlayTrace(mName, "hands " + HandText(mHand1) + " " + HandText(mHand2));
}

// Points at the member itself, so the caller fills the hand by writing through it. The first hand
// is preferred; null means both are full.
std::string* KtBoss::EmptyHand()
{
    if (mHand1.empty())
        return &mHand1;
    if (mHand2.empty())
        return &mHand2;
    return nullptr;
}

// Restarting the current state picks the clip anew from the hands. When she stands with both
// empty, this may switch between the two empty idle clips.
bool KtBoss::Refuse()
{
    SetWalkState(mWalkState);
    return false;
}

// A false result does not tell a refusal from a finished action. The name tests are tried in order
// and the first match decides; a target that matches none is refused.
bool KtBoss::Interact(KtItem* target, bool testOnly)
{
    if (!target)
        return false;
    if (!testOnly)
        GetLevelRules().FireTutorialEvent(kTutorialHeroineActs);
    // Copies taken before the handler runs, so that a trace line is written only when this call
    // changed a hand.
    const std::string hand1 = mHand1;
    const std::string hand2 = mHand2;
    bool result = false;
    if (IsMaterial(*target))
        result = InteractMaterial(target, testOnly);
    else if (target->GetName() == "wash_stand")
        result = InteractWashStand(target, testOnly);
    else if (target->NameStartsWith("trash_bin"))
        result = InteractTrash(testOnly);
    else if (target->NameStartsWith("table"))
        result = InteractWorker(target, testOnly);
    else if (target->NameStartsWith("client_place") || target->NameStartsWith("client_sit_place"))
        result = InteractCustomer(target, testOnly);
    if (hand1 != mHand1 || hand2 != mHand2)
        TraceHands();
    if (result)
        return true;
    return Refuse();
}

// Full hands reset the rush even when she is only asked, because that check comes before the
// testOnly one.
bool KtBoss::InteractMaterial(KtItem* target, bool testOnly)
{
    std::string* hand = EmptyHand();
    if (!hand) {
        GetLevelRules().ResetRush();
        return false;
    }
    if (testOnly)
        return true;
    *hand = target->GetProductCode();
    GetLevelRules().OnMaterialTaken();
    PlaySound(MaterialSound(target->GetName()));
    return false;
}

bool KtBoss::InteractWashStand(KtItem* target, bool testOnly)
{
    // Reset before the hands are looked at, so a test and a refused visit end the rush too.
    GetLevelRules().ResetRush();
    std::string* hand = EmptyHand();
    if (!hand)
        return false;
    if (testOnly)
        return true;
    *hand = target->GetProductCode();
    PlaySound("take_brush");
    return false;
}

bool KtBoss::InteractTrash(bool testOnly)
{
    // One hand per visit, the second first.
    std::string* hand = !mHand2.empty() ? &mHand2 : !mHand1.empty() ? &mHand1 : nullptr;
    if (!hand)
        return false;
    if (testOnly)
        return true;
    hand->clear();
    GetLevelRules().ResetRush();
    PlaySound("make_trash");
    return false;
}

// The order of the checks decides: with the brush in either hand she cleans, even when a product
// is ready. Next comes taking a ready product, and only then giving the worker its order. An empty
// table yields null from the cast and is refused.
bool KtBoss::InteractWorker(KtItem* table, bool testOnly)
{
    KtWorker* worker = dynamic_cast<KtWorker*>(LocateOccupant(*table));
    if (!worker || !worker->IsEnabled())
        return false;
    LevelRules& rules = GetLevelRules();
    std::string* brush = mHand1 == kWash ? &mHand1 : mHand2 == kWash ? &mHand2 : nullptr;
    if (brush) {
        // The worker is cleaned in its own acting call, before hers: her test remembers whether
        // it was broken.
        if (testOnly) {
            mWorkerStateSeen = worker->GetState();
            return true;
        }
        if (mWorkerStateSeen == KtWorker::kBroken)
            StartTimer(Params().washTime, kWashTimer);
        // Back to no state seen, so that a later cleaning does not start the wash timer from this
        // visit's answer.
        mWorkerStateSeen = -1;
        rules.ResetRush();
        brush->clear();
        return false;
    }
    // The test says yes without checking that the product fits her hands; that is found out only
    // in TakeFromWorker.
    if (worker->IsProductReady()) {
        if (!testOnly)
            TakeFromWorker(*worker);
        return testOnly;
    }
    if (testOnly)
        return true;
    rules.OnMaterialTaken();
    worker->SetProductCode("0000");
    return false;
}

// The worker's product is cleared only after it has found a place in her hands. If it fits
// neither, it stays on the table and the rush is reset.
void KtBoss::TakeFromWorker(KtItem& worker)
{
    if (TakeProductIntoHands(mHand1, mHand2, worker.GetProductCode(), DebugSettings::JoinLog())) {
        worker.SetProductCode("");
        GetLevelRules().OnMaterialTaken();
        PlaySound("boss_take_item");
    } else {
        GetLevelRules().ResetRush();
    }
}

// The occupant is cast to ProductCustomer to ask what it accepts, so an empty place or an occupant
// of another kind is refused.
bool KtBoss::InteractCustomer(KtItem* place, bool testOnly)
{
    KtItem* occupant = LocateOccupant(*place);
    const ProductCustomer* customer = dynamic_cast<const ProductCustomer*>(occupant);
    if (!customer)
        return false;
    LevelRules& rules = GetLevelRules();
    if (!occupant->IsVisible()) {
        rules.ResetRush();
        return false;
    }
    if (occupant->GetProductCode().empty()) {
        // The customer takes the order itself.
        if (testOnly)
            return true;
        rules.OnMaterialTaken();
        return false;
    }
    // The flag outlives this call on purpose: once the customer has emptied her hands, the acting
    // call can no longer get a yes here and relies on the flag below.
    if (customer->AcceptsProduct(mHand1, mHand2)) {
        mCustomerAccepted = true;
        if (testOnly)
            return true;
        rules.OnMaterialTaken();
        return false;
    }
    // The acting call after the customer took the product from her hands: her test's answer is
    // carried in the flag.
    if (mCustomerAccepted) {
        mCustomerAccepted = false;
        rules.OnMaterialTaken();
    }
    return false;
}

// Sets up the two parts that draw one hand. Both play clips named after the body's current clip,
// so this has to run after that clip has changed.
void KtBoss::ShowHand(const std::string& hand, KtItemPart* item, KtItemPart* product, bool second)
{
    if (hand.empty()) {
        item->SetVisible(false);
        product->SetVisible(false);
        return;
    }
    // With both hands full the body plays a joint clip, while each hand's parts use the one-hand
    // name: during "boss_move_full_second" the second hand's item plays "0000boss_move_second" and
    // the first hand's "0000boss_move_full".
    std::string suffix = mCurrentClip;
    if (suffix == "boss_idle_full_second")
        suffix = second ? "boss_idle_second" : "boss_idle_full";
    else if (suffix == "boss_move_full_second")
        suffix = second ? "boss_move_second" : "boss_move_full";
    item->SetSkin("");
    item->SetOrientation(mOrientation, false);
    item->SetVisible(true);
    item->PlayClip("0000" + suffix, false);
    product->SetSkin("");
    product->SetOrientation(mOrientation, false);
    product->SetVisible(true);
    product->PlayClip(SortCodePair(hand, true) + suffix, false);
    // Only the brush is drawn.
    if (hand == kWash)
        item->SetVisible(false);
}

void KtBoss::ShowHeldItems()
{
    // Without all four parts she shows nothing in her hands.
    for (KtItemPart* held : mHeld)
        if (!held)
            return;
    ShowHand(mHand1, mHeld[kHand1Item], mHeld[kHand1Product], false);
    ShowHand(mHand2, mHeld[kHand2Item], mHeld[kHand2Product], true);
    // The held parts have no place of their own in the drawing order: they go right after her
    // body in the next draw list.
    ItemBoard* board = GetItemBoard();
    if (!board || !mBody)
        return;
    // Pairs last for one rebuild of the draw list, so they are registered again on each call, and
    // the list is then marked so that they take effect.
    for (KtItemPart* held : mHeld)
        board->AttachAfter(mBody, held);
    board->MarkZOrderDirty();
}
