/*
 * Runs a conveyor of clickable tokens where three or more settled neighbours of one kind leave as
 * a chain and pay a bonus. Update slides the tokens, finds the run, reports it through mHooks and,
 * if a task still wants that kind, starts a flight that UpdateFlights carries to the task's icon
 * and LandChain counts. Tokens pushed off a full conveyor wait as bare kinds in mPendingKinds
 * until FillConveyor brings them back at the front. Buttons and effects are borrowed from two
 * pools, so the layout has to be loaded and the level parameters applied before tokens are added.
 */
#include "game/board/KtMiniGame.h"

#include "game/effects/EffectDocument.h"
#include "game/floor/LevelRules.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtTexture.h"

#include <algorithm>
#include <cstdio>

namespace {

// AddNamedChild sorts the layout's children by these prefixes, so the names in the layout must
// begin with them.
constexpr const char* kButtonPrefix = "tray";
constexpr const char* kEffectPrefix = "effect_elem";
constexpr const char* kCoinPrefix = "coin_anim";

// A random token's kind when several kinds have weight.
constexpr int kModeSeveral = 5;

// The coin burst of a coin chain: its picture's size and a token's size.
constexpr int kCoinBurstWidth = 400;
constexpr int kCoinBurstHeight = 260;
constexpr int kTokenSize = 50;

// A step longer than this is as good as a jump to the target (and keeps the conversion to int
// defined for any speed).
constexpr float kMaxStep = 4096.0f;

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

int RemovalCodeOf(int kind)
{
    switch (kind) {
    case kMiniGameCoin:
        return KtMiniGame::kRemoveChainCoin;
    case kMiniGameHappy:
        return KtMiniGame::kRemoveChainHappy;
    case kMiniGameClean:
        return KtMiniGame::kRemoveChainClean;
    case kMiniGameSpeed:
        return KtMiniGame::kRemoveChainSpeed;
    // Every kind not named above, not just the ice one, ends up with the ice code.
    default:
        return KtMiniGame::kRemoveChainIce;
    }
}

const char* FlashMessageOf(int removalCode)
{
    switch (removalCode) {
    case KtMiniGame::kRemoveChainCoin:
        return "onchaincoin";
    case KtMiniGame::kRemoveChainClean:
        return "onchaincleaning";
    case KtMiniGame::kRemoveChainIce:
        return "onchainice";
    case KtMiniGame::kRemoveChainHappy:
        return "onchainhappy";
    // The speed chain has no case of its own and gets its message here.
    default:
        return "onchainmomentready";
    }
}

int Lerp(int from, int to, float t)
{
    // The cast drops the fraction: from 100 to 45 at t = 0.5 gives 72, not 72.5. At t = 1 the
    // result is the end point.
    return int(float(from) + (float(to) - float(from)) * t);
}

// Asked with two separate keys: one holds back clicks in OnButton, the other stops the conveyor in
// Update.
bool TutorialAllows(int key)
{
    return GetLevelRules().IsTutorialEventAllowed(key);
}

} // namespace

KtMiniGame::KtMiniGame(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtDialog(candyParent, services)
{}

KtMiniGame::KtMiniGame(KtCandyWidget* candyParent, const KtUiServices* services, XmlNode uiRoot)
    : KtMiniGame(candyParent, services)
{
    LoadByName(uiRoot, "minigame");
}

KtMiniGame::~KtMiniGame()
{
    for (auto& pictures : mPictures)
        for (KtImageHandle& picture : pictures)
            picture.Release();
}

// ---- Loading ------------------------------------------------------------------------------------

void KtMiniGame::LoadFromXml(XmlNode element)
{
    // The base load has to come first, because the pool sizes below are read from what it has
    // added. Too few widgets are only logged: PlaceToken copes by letting a token wait.
    KtDialog::LoadFromXml(element);
    const size_t buttons = mButtonPool.Size();
    const size_t flashes = mEffectPool.Size();
    if (buttons < size_t(kMaxTokens) || flashes < size_t(kMaxTokens))
        Log("ERROR: dialog \"minigame\" has %zu \"tray\" buttons and %zu \"effect_elem\" elements, fewer "
            "than %d; the conveyor holds only as many tokens as both give.",
            buttons, flashes, kMaxTokens);
}

void KtMiniGame::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    KtDialog::AddNamedChild(name, child);
    if (!child)
        return;
    if (StartsWith(name, kButtonPrefix)) {
        // A "tray" child that is not a button is left out of the pool and is not tried against the
        // other prefixes.
        if (auto* button = dynamic_cast<KtButton*>(child))
            mButtonPool.Add(button);
    } else if (StartsWith(name, kEffectPrefix)) {
        mEffectPool.Add(child);
    } else if (StartsWith(name, kCoinPrefix)) {
        mCoinAnimations.push_back(child);
    }
}

void KtMiniGame::LoadLevelParams(XmlNode level)
{
    ApplyLevelParams(ReadMiniGameParams(level));
}

void KtMiniGame::ApplyLevelParams(const MiniGameParams& params)
{
    mParams = params;
    if (TextureLibrary* library = GetServices().textures) {
        static constexpr const char* kSuffixes[3] = {"", "_e", "_s"};
        for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
            for (int which = 0; which < 3; ++which) {
                KtImageHandle& picture = mPictures[size_t(kind)][size_t(which)];
                // A picture that is already there is kept, so a later level does not fetch it or
                // lock it again.
                if (picture.GetDesc())
                    continue;
                char id[32];
                // Kind 0 gives "bonus0100", "bonus0100_e" and "bonus0100_s": the number is the
                // kind plus one, followed by a fixed "00".
                std::snprintf(id, sizeof(id), "bonus%02d00%s", kind + 1, kSuffixes[which]);
                picture = library->GetHandle(id);
                // A picture fetched while the dialog is active missed the locking in Activate;
                // locking it here gives the unlock in Deactivate its match.
                if (mPicturesLocked)
                    picture.Lock();
            }
        }
    }
    // Tokens and waiting kinds left from the previous level must not run on under the new weights.
    Clear();
}

void KtMiniGame::Activate()
{
    KtDialog::Activate();
    for (auto& pictures : mPictures)
        for (KtImageHandle& picture : pictures)
            picture.Lock();
    mPicturesLocked = true;
}

void KtMiniGame::Deactivate()
{
    KtDialog::Deactivate();
    for (auto& pictures : mPictures)
        for (KtImageHandle& picture : pictures)
            picture.Unlock();
    mPicturesLocked = false;
}

// ---- Tokens -------------------------------------------------------------------------------------

int KtMiniGame::GetRandomMode() const
{
    // Returns -1 when no kind has weight, the kind itself when just one has, and kModeSeveral
    // otherwise. With a weight on kind 2 alone the answer is 2, and AddRandomToken then draws no
    // random number.
    int weighted = 0;
    int single = -1;
    for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
        if (mParams.weights[size_t(kind)] != 0.0f) {
            ++weighted;
            single = kind;
        }
    }
    if (weighted == 0)
        return -1;
    return weighted == 1 ? single : kModeSeveral;
}

void KtMiniGame::AddRandomToken()
{
    const int mode = GetRandomMode();
    if (mode < 0)
        return;
    int kind = mode;
    if (mode == kModeSeveral) {
        const size_t count = mConveyor.size();
        // The last two kinds at the back steer which kind is left out of the draw; -1 stands for a
        // place that has no token yet.
        const int last = count >= 1 ? mConveyor[count - 1].kind : -1;
        const int previous = count >= 2 ? mConveyor[count - 2].kind : -1;
        const int excluded = ExcludedTokenKind(int(count), last, previous);
        kind = PickTokenKind(mParams.weights, excluded, RandFloat(0.0f, 1.0f));
        if (kind < 0)
            return;
    }
    AddToken(kind, true, false);
}

void KtMiniGame::AddToken(int kind, bool enabled, bool atFront)
{
    // The kind is used as an index into mPictures, so anything out of range is dropped here.
    if (kind < 0 || kind >= kMiniGameKindCount)
        return;
    PlaceToken(kind, enabled, atFront);
}

// PlayChainEffects returns a button to the pool at once, even when it is about to fly. This test
// keeps such a button from being taken for a new token while UpdateFlights still moves it.
bool KtMiniGame::IsFlying(const KtButton* button) const
{
    for (const FlyingTokens& chain : mFlyingChains)
        for (const FlyingToken& token : chain.tokens)
            if (token.button == button)
                return true;
    return false;
}

// Returns false when the token had to wait instead of being placed.
bool KtMiniGame::PlaceToken(int kind, bool enabled, bool atFront)
{
    if (mConveyor.size() > size_t(kMaxTokens - 1)) {
        // The kind must be saved before the call below erases the token. Pushing it to the front
        // of the list makes the token pushed off last the first to return.
        mPendingKinds.push_front(mConveyor.front().kind);
        PlayChainEffects(0, kRemoveHidden, false);
    }
    const auto flying = [this](const KtButton* button) { return IsFlying(button); };
    if (!mButtonPool.Peek(flying) || !mEffectPool.Peek()) {
        // Every button is still on its way out: the token waits for one among the pushed-off
        // kinds and comes back at the front when one is free.
        mPendingKinds.push_back(kind);
        if (PlayTraceOn())
            PlayTrace("minigame", "token " + std::to_string(kind) + " waits for a button");
        return false;
    }
    ConveyorToken token;
    token.kind = kind;
    token.button = mButtonPool.Take(flying);
    token.effect = mEffectPool.Take();
    const auto& pictures = mPictures[size_t(kind)];
    token.button->SetDisabled(!enabled);
    token.button->SetImageAll(pictures[0]);
    // State 1 gets its own picture after SetImageAll, which would otherwise replace it.
    token.button->SetStateImage(pictures[1], 1);
    if (KtTexture* texture = token.effect->GetTexture(0))
        texture->Reset(pictures[2]);
    if (atFront) {
        // x and the button's position have to start out equal, since Update moves the button only
        // while x differs from its target.
        token.x = 0.0f;
        token.button->Move(0, kTokenY);
        mConveyor.insert(mConveyor.begin(), token);
    } else {
        token.x = float(mWidth);
        token.button->Move(mWidth, kTokenY);
        mConveyor.push_back(token);
    }
    token.button->Show();
    return true;
}

void KtMiniGame::FillConveyor()
{
    const auto flying = [this](const KtButton* button) { return IsFlying(button); };
    // These checks match the ones in PlaceToken. Without them PlaceToken could put the kind
    // straight back on the waiting list and this loop might not end.
    while (mConveyor.size() < size_t(kMaxTokens) && !mPendingKinds.empty() && mButtonPool.Peek(flying) &&
           mEffectPool.Peek()) {
        const int kind = mPendingKinds.front();
        mPendingKinds.pop_front();
        PlaceToken(kind, true, true);
    }
}

void KtMiniGame::TriggerToken(int n)
{
    // n counts from 1 at the front of the conveyor, so 1 means index 0; a number beyond the tokens
    // present is ignored.
    if (n >= 1 && size_t(n) <= mConveyor.size())
        mConveyor[size_t(n - 1)].button->SetDisabled(false);
}

void KtMiniGame::ReleaseTokens()
{
    for (ConveyorToken& token : mConveyor)
        token.button->SetDisabled(false);
}

void KtMiniGame::Clear()
{
    // Each call erases the front token, which is what ends the loop.
    while (!mConveyor.empty())
        PlayChainEffects(0, kRemoveHidden, false);
    mPendingKinds.clear();
}

void KtMiniGame::OnButton(int id)
{
    if (!TutorialAllows(kTutorialKeyInput))
        return;
    if (mHooks.escapeMenuVisible && mHooks.escapeMenuVisible())
        return;
    for (ConveyorToken& token : mConveyor) {
        if (token.button->GetId() == id) {
            ClickToken(token.button);
            // ClickToken erases from mConveyor, which invalidates this loop's iterator, so the
            // loop must not go on.
            return;
        }
    }
}

void KtMiniGame::ClickToken(KtButton* button)
{
    for (size_t i = 0; i < mConveyor.size(); ++i) {
        if (mConveyor[i].button == button) {
            // A click removes one token without a bonus, but it can bring a run together: with
            // kinds 1, 1, 2, 1, clicking the 2 leaves three 1s once the gap closes.
            PlayChainEffects(i, kRemoveClicked, false);
            PlaySound("minigame_hit");
            return;
        }
    }
}

// Takes one token off the conveyor and returns its button and effect to the pools. The index must
// be below the conveyor's size, as only the loop checks it. "collect" matters only for the chain
// codes, where it chooses between flying and simply hiding.
void KtMiniGame::PlayChainEffects(size_t index, int removalCode, bool collect)
{
    for (size_t i = 0; i <= index && i < mConveyor.size(); ++i) {
        const KtButton* button = mConveyor[i].button;
        // The effects of the tokens ahead are brought into line as well, not just that of the one
        // leaving.
        mConveyor[i].effect->Move(button->mX - kFlashOffsetX, button->mY - kFlashOffsetY);
    }
    const ConveyorToken token = mConveyor[index];
    switch (removalCode) {
    case kRemoveHidden:
        HideWidgetAtOnce(*token.button);
        break;
    case kRemoveClicked:
        token.button->SendEffectMessage("onclick");
        break;
    default:
        token.button->SendEffectMessage("onchain");
        token.effect->SendEffectMessage(FlashMessageOf(removalCode));
        token.button->SendEffectMessage(collect ? "fly_and_hide" : "simple_hide");
        break;
    }
    mButtonPool.Return(token.button);
    mEffectPool.Return(token.effect);
    // Everything behind moves down one index, which callers that remove several tokens rely on.
    mConveyor.erase(mConveyor.begin() + std::ptrdiff_t(index));
}

// ---- Per frame ----------------------------------------------------------------------------------

void KtMiniGame::Update()
{
    KtDialog::Update();
    // Flights run before the tutorial check, so a chain already in the air still lands while the
    // conveyor is held.
    UpdateFlights(GetServices().UpdateSeconds());
    if (!TutorialAllows(kTutorialKeyConveyor))
        return;
    FillConveyor();

    // Slide every token towards its place and look for a run among the settled front tokens.
    int target = kFrontX;
    int run = 0;
    int runKind = -1;
    size_t runStart = 0;
    bool moving = false;
    const float stepLength = std::clamp(mParams.speed * frameTime, 0.0f, kMaxStep);
    const int step = int(stepLength);
    for (size_t i = 0; i < mConveyor.size(); ++i) {
        ConveyorToken& token = mConveyor[i];
        if (token.x != float(target)) {
            moving = true;
            // Clamping to the target makes x land on it exactly, so the inequality test above
            // becomes false. The other branch moves tokens right to make room for one inserted at
            // the front.
            if (token.x > float(target))
                token.x = std::max(float(target), token.x - float(step));
            else
                token.x = std::min(float(target), token.x + float(step));
            token.button->Move(int(token.x), kTokenY);
        }
        // Once a token has moved in this frame, neither it nor those behind it are counted, so a
        // chain waits until its tokens have closed up.
        if (!moving) {
            if (token.kind == runKind) {
                ++run;
            } else if (run >= 3) {
                // The run is over only when another kind follows, so longer runs count in full.
                // Settled kinds 0, 2, 2, 2, 1 stop here at the last token with run = 3 and
                // runStart = 1.
                break;
            } else {
                run = 1;
                runStart = i;
                runKind = token.kind;
            }
        }
        // The next token lines up behind where this button is now, not where it will end: a button
        // at x 100 and 50 wide gives 150.
        target = token.button->mX + token.button->mWidth;
    }

    for (KtCandyWidget* coins : mCoinAnimations)
        if (coins->mVisible && !coins->IsAnyTexturePlaying())
            coins->Hide();

    if (run < 3)
        return;
    const int n = run;
    // The bonus grows with the length of the chain: 3 tokens pass 1, 4 pass 2 and 5 pass 3.
    if (mHooks.applyBonus)
        mHooks.applyBonus(runKind, n - 2);
    // The bonus may have changed the conveyor (a tutorial that clears it): only what is still
    // there leaves.
    if (runStart + size_t(n) > mConveyor.size())
        return;
    const KtButton* first = mConveyor[runStart].button;
    if (runKind == kMiniGameCoin && !mCoinAnimations.empty()) {
        KtCandyWidget* coins = mCoinAnimations.front();
        // Moving the used widget to the back lets the next coin chain take another one while this
        // burst still plays.
        mCoinAnimations.erase(mCoinAnimations.begin());
        mCoinAnimations.push_back(coins);
        // Centres the burst over the run and lines up its bottom with the tokens'. For 3 tokens
        // starting at x 300, y 400 that is x = 300 + 75 - 200 = 175 and y = 400 - 210 = 190.
        coins->Move(first->mX + (n * kTokenSize) / 2 - kCoinBurstWidth / 2,
                    first->mY - (kCoinBurstHeight - kTokenSize));
        coins->SetVisible(true);
        coins->RewindTextures();
    }
    // Decided once, before the tokens go. A chain that no task wants hides in place, and with no
    // flight it never reaches LandChain.
    const bool collect = TaskRemaining(runKind) > 0;
    FlyingTokens flight;
    flight.kind = runKind;
    int endX = 0;
    int endY = 0;
    // Kind 0 looks for "achiev_1". With no icon the tokens end where they start, but the flight
    // still runs its time and counts.
    const KtCandyWidget* icon = collect ? FindTaskWidget("achiev_" + std::to_string(runKind + 1)) : nullptr;
    if (icon)
        PositionInDialog(*icon, endX, endY);
    for (int k = 0; k < n; ++k) {
        // The index stays at runStart because each removal brings the next token of the run there.
        KtButton* button = mConveyor[runStart].button;
        if (collect)
            flight.tokens.push_back(
                {button, button->mX, button->mY, icon ? endX : button->mX, icon ? endY : button->mY});
        PlayChainEffects(runStart, RemovalCodeOf(runKind), collect);
    }
    if (collect)
        mFlyingChains.push_back(std::move(flight));
}

void KtMiniGame::UpdateFlights(float dt)
{
    const float flyTime = Match3EffectFlyTime;
    for (size_t i = 0; i < mFlyingChains.size();) {
        FlyingTokens& chain = mFlyingChains[i];
        chain.elapsed += dt;
        // A fly time of zero would divide by zero; it gives t = 1 instead, so the chain lands on
        // its first update.
        const float t = flyTime > 0.0f ? std::min(chain.elapsed / flyTime, 1.0f) : 1.0f;
        for (const FlyingToken& token : chain.tokens)
            token.button->Move(Lerp(token.startX, token.endX, t), Lerp(token.startY, token.endY, t));
        if (chain.elapsed >= flyTime) {
            // The reference into the vector dies with the erase, so the kind is copied first. The
            // index then stays, since the next chain has moved into this place.
            const int kind = chain.kind;
            mFlyingChains.erase(mFlyingChains.begin() + std::ptrdiff_t(i));
            LandChain(kind);
        } else {
            ++i;
        }
    }
}

void KtMiniGame::LandChain(int kind)
{
    ReplayGhost(kind);
    // The task is counted down before the check below, so the chain that completes the last task
    // is the one that sets off the other ghosts.
    if (mHooks.countDownTask)
        mHooks.countDownTask(kind);
    for (int other = 0; other < kMiniGameKindCount; ++other)
        if (TaskRemaining(other) > 0)
            return;
    for (int other = 0; other < kMiniGameKindCount; ++other)
        if (other != kind && mHooks.taskLoaded && mHooks.taskLoaded(other) > 0)
            ReplayGhost(other);
}

KtCandyWidget* KtMiniGame::FindTaskWidget(const std::string& name) const
{
    const KtCandyWidget* hud = GetCandyParent();
    if (!hud)
        return nullptr;
    // The panel is searched first, then the parent itself. The spelling "achievments" must match
    // the layout.
    if (const KtCandyWidget* panel = hud->GetChild("achievments"))
        if (KtCandyWidget* found = panel->GetChild(name))
            return found;
    return hud->GetChild(name);
}

// Adds up the offsets from the widget to the root and subtracts those of this dialog, so shared
// ancestors cancel out. An icon at 20 in a panel at 600, with the dialog at 100 under the same
// parent, gives 620 - 100 = 520.
void KtMiniGame::PositionInDialog(const KtCandyWidget& widget, int& x, int& y) const
{
    x = 0;
    y = 0;
    for (const KtCandyWidget* at = &widget; at; at = at->GetCandyParent()) {
        x += at->mX;
        y += at->mY;
    }
    for (const KtCandyWidget* at = this; at; at = at->GetCandyParent()) {
        x -= at->mX;
        y -= at->mY;
    }
}

void KtMiniGame::ReplayGhost(int kind)
{
    if (KtCandyWidget* ghost = FindTaskWidget("achiev_" + std::to_string(kind + 1) + "_ghost")) {
        // Hidden first so that Show starts from a hidden widget even if the ghost is still on
        // screen from an earlier chain.
        ghost->SetVisible(false);
        ghost->Show();
    }
}

void KtMiniGame::PlaySound(const std::string& name)
{
    // A hook that is set replaces the sound manager altogether; with neither present the sound is
    // skipped.
    if (mHooks.playSound) {
        mHooks.playSound(name);
        return;
    }
    if (KtSoundManager* sounds = GetServices().sounds)
        sounds->PlaySound(name);
}

int KtMiniGame::TaskRemaining(int kind) const
{
    // Without the hook no kind has anything left to collect, so chains still pay their bonus but
    // none of them fly.
    return mHooks.taskRemaining ? mHooks.taskRemaining(kind) : 0;
}
